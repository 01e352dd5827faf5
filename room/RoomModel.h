#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include "base/WindowMessage.h"
#include "linerules/LineFilterCompiler.h"
#include "linerules/RepeatMerger.h"
#include "room/LineStore.h"
#include "room/PassedLine.h"
#include "room/RoomRules.h"
#include "session/BarrageMessage.h"
#include "session/OverlayQueue.h"

namespace zandrel {

// What one batch of lines did to the store, for a view to lay out in one edit.
struct StoredLines {
    std::size_t added = 0;  // the newest `added` stored lines are new
    bool trimmed = false;   // the store dropped its oldest lines first: a view shows it all again
    // Lines stored before that repeats merged into: their counts grew. (The new lines carry theirs.)
    std::vector<std::uint64_t> grown;
};

// The room's lines, under every view of them. It takes the session's commands from their queue on
// the UI thread, converts each line once (emoticon tags, UTF-16, cut as the overlay shows it), judges
// it by the streamer's rules (compiled off the UI thread), merges repeats, keeps what the overlay
// shows in its store (CLineStore), marks where a new room's lines begin, and counts blocked lines.
// Whoever shows or hears the lines follows its signals, on the UI thread, in the order things
// happen: the overlay lays out what was stored; read-aloud and the chat log take the lines that got
// past the block list. The overlay's own commands (show, hide, raise) pass through it in their place
// among the lines. Qt Core only: a build without widgets feeds it and applies the rules alike.
// UI thread only.
class CRoomModel : public QObject, public IMessageReceiver {
    Q_OBJECT
public:
    static constexpr qint64 kDrainBudgetMs = 8;      // how long one drain of the session's queue may take
    static constexpr std::size_t kDrainChunk = 128;  // commands applied together

    // What the followers of linesPassed need: nothing (no copies are made), the lines as shown, or
    // also the whole text the server sent.
    enum class PassOn { Nothing, ShownText, WholeText };

    CRoomModel();
    ~CRoomModel() override;
    CRoomModel(const CRoomModel&) = delete;
    CRoomModel& operator=(const CRoomModel&) = delete;

    // The session's commands for the room, in order: whoever sends pushes to Queue() for Handle();
    // the first command into an empty queue posts WM_BARRAGE_DRAIN here, which takes them in
    // chunks within a budget per turn of the event loop.
    HWND Handle() const { return m_hWnd; }
    COverlayQueue& Queue() { return m_queue; }
    LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Carries out the session's commands in order: lines in a row as one batch, the overlay's own
    // commands (showRequested...) in their place among them.
    void ApplyCommands(std::vector<OverlayCommand> commands);
    // Takes lines as the session's commands bring them.
    void AddLine(BarrageMessage rec);
    void AddLines(std::vector<BarrageMessage> recs);

    // The lines the overlay shows, oldest first (at most CLineStore::kLimit + 1).
    const std::vector<ShownLine>& Lines() const { return m_store.Lines(); }
    const CLineStore& Store() const { return m_store; }

    // The streamer's rules for lines (block, highlight, only gifts, merged repeats). They are
    // compiled off the UI thread, with the stored lines judged again there; they apply once that
    // is done (rulesChanged): the stored lines go or change (storeReplaced), and later lines are
    // judged by them. Until then the rules before them judge; before the first rules are in
    // force, the session's commands wait in the queue.
    void SetRules(const RoomRuleSettings& rules);
    // The rules in force.
    const CLineFilter& Filter() const { return *m_filter; }
    // Rules were set that are not in force yet.
    bool RulesPending() const { return m_compiler.IsBusy(); }
    // For tests: where the rules are compiled (CLineFilterCompiler::SetTestHook).
    CLineFilterCompiler& RulesCompiler() { return m_compiler; }

    // What linesPassed carries; nothing by default.
    void SetPassOn(PassOn passOn) { m_passOn = passOn; }
    PassOn PassingOn() const { return m_passOn; }

    // Empties the store, and what repeats would merge into.
    void Clear();
    // A new session is to join `room`: what the old one left in the queue is taken now, and when
    // the new one's first line comes, a separator line "—— 直播室 N ——" goes before it (or, with
    // `clear`, the old lines go). Nothing is marked in an empty store. Call once the old session
    // is stopped, before the new one starts.
    void BeginRoom(int room, bool clear);
    static QString SeparatorText(int room);
    // For tests: the clock that stamps lines.
    void SetClock(std::function<std::time_t()> clock) { m_clock = std::move(clock); }

signals:
    // A drain of the queue begins: what it applies may change the view several times.
    void drainStarting();
    // The session's commands for the overlay, in their place among the lines.
    void showRequested();
    void hideRequested();
    void raiseRequested();
    // A batch of lines changed the store (see StoredLines).
    void linesStored(const StoredLines& stored);
    // The store was emptied (Clear, or a new room's first line with `clear`).
    void cleared();
    // New rules came into force and the stored lines changed by them: the store holds others now.
    void storeReplaced();
    // The first line of the room begun with BeginRoom came.
    void roomStarted(int room);
    // The lines of a batch that got past the block list, with their verdicts, merged repeats
    // marked; only while SetPassOn asks for them.
    void linesPassed(const std::vector<PassedLine>& lines);
    // Lines the block list kept out: how many in the batch just taken.
    void linesBlocked(int count);
    // The rules in force changed: new ones were compiled and apply now, or an expression was
    // turned off. Their problems (Filter().Problems()) may have changed.
    void rulesChanged();
    // An expression kept exceeding its bound on the room's lines and is turned off for the rest of
    // the run (it stays off in later compiles of the same expression); told once per expression.
    void expressionTurnedOff(const RoomRuleProblem& problem);

private:
    void ScheduleDrain();
    void DrainQueue();
    // The separator, or the clear, before the new room's first line; true when the store was trimmed.
    bool StartNewRoom(StoredLines& stored);
    // Compiled rules come into force: the stored lines go or change by their verdicts.
    void OnRulesCompiled(CompiledFilter compiled);
    // Tells of expressions that the rules in force turned off since the last look (each once in
    // the run); true when there were any.
    bool TellTurnedOffExpressions();

    COverlayQueue m_queue;
    CLineStore m_store;
    QTimer m_drainTimer;
    std::function<std::time_t()> m_clock;
    RoomRuleSettings m_rules;           // in force
    RoomRuleSettings m_requestedRules;  // the last set; in force once compiled
    std::shared_ptr<const CLineFilter> m_filter;
    // The expressions turned off in this run (CKeywordList::TurnedOffKey), and how many the rules
    // in force had turned off at the last look.
    QSet<QString> m_turnedOff;
    int m_nTurnedOffSeen = 0;
    // The first line of the stored lines that the compile under way judges.
    std::uint64_t m_nJudgedFromSerial = 0;
    bool m_bRulesCompiledOnce = false;
    bool m_bWaitForFirstRules = false;  // the queue waits: the first rules set are not in force yet
    // What the last chunk of the drain cost, per command; unknown at first, so one command.
    qint64 m_nsPerCommand = kDrainBudgetMs * 1'000'000;
    CRepeatMerger m_merger;
    PassOn m_passOn = PassOn::Nothing;
    // The room whose first line is yet to come, after BeginRoom.
    std::optional<int> m_newRoom;
    bool m_bClearForNewRoom = false;
    HWND m_hWnd;
    // Last, so that it goes first: its compile thread stops before the rest of the model goes.
    CLineFilterCompiler m_compiler;
};

}  // namespace zandrel
