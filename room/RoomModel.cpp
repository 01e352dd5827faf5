// The room's line path: tag replacement and the display cut, the streamer's rules (block,
// highlight, only gifts, merged repeats), the time stamp, the line store with its trim, the room
// separator; and the drain of the session's queue that feeds it.

#include "room/RoomModel.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QStringView>

#include "base/TextCodec.h"
#include "room/DisplayCut.h"
#include "room/ImgTags.h"

namespace zandrel {
namespace {

constexpr std::size_t kShownUidLength = 64;

std::u16string timeStamp(std::time_t now)
{
    std::tm local{};
    char text[128];
    if (!localtime_r(&now, &local) || std::strftime(text, sizeof text, "%H:%M:%S\n", &local) == 0)
        return {};
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

QStringView view(const std::u16string& text) { return QStringView(text.data(), static_cast<qsizetype>(text.size())); }

// Identical lines: the same kind, sender and text.
std::u16string repeatKey(const ShownLine& line)
{
    std::u16string key;
    key.reserve(line.name.size() + line.text.size() + 2);
    key += static_cast<char16_t>(u'0' + static_cast<int>(line.kind));
    key += line.name;
    key += u'\0';
    key += line.text;
    return key;
}

}  // namespace

CRoomModel::CRoomModel()
    : m_clock([] { return std::time(nullptr); }), m_filter(std::make_shared<const CLineFilter>()),
      m_hWnd(RegisterWindow(*this)),
      m_compiler([this](CompiledFilter compiled) { OnRulesCompiled(std::move(compiled)); })
{
    m_drainTimer.setSingleShot(true);
    connect(&m_drainTimer, &QTimer::timeout, this, [this] { DrainQueue(); });
}

CRoomModel::~CRoomModel() { UnregisterWindow(m_hWnd); }

LRESULT CRoomModel::OnWindowMessage(UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    ZANDREL_ASSERT_UI_THREAD();
    if (message != WM_BARRAGE_DRAIN)
        return 0;
    ScheduleDrain();
    return 1;
}

void CRoomModel::ScheduleDrain()
{
    // The next turn of the event loop: whatever input waits is handled first.
    if (!m_drainTimer.isActive())
        m_drainTimer.start(0);
}

void CRoomModel::DrainQueue()
{
    if (m_bWaitForFirstRules)
        return;  // the compiled rules drain when they come
    emit drainStarting();
    // Within a budget of half a frame, so that input and painting keep their share of the thread;
    // the rest waits for the next turn, and the worker waits once the queue is full. Each chunk is
    // as long as the time left allows at what the last one cost per command (the views' layout
    // included: they follow on this thread), from one command to kDrainChunk: the streamer's
    // expressions can make lines dear, up to their bound each.
    constexpr qint64 kBudgetNs = kDrainBudgetMs * 1'000'000;
    QElapsedTimer budget;
    budget.start();
    bool more = true;
    while (more && budget.nsecsElapsed() < kBudgetNs) {
        const qint64 start = budget.nsecsElapsed();
        const qint64 affordable = (kBudgetNs - start) / std::max<qint64>(m_nsPerCommand, 1);
        std::vector<OverlayCommand> commands =
            m_queue.Take(static_cast<std::size_t>(std::clamp<qint64>(affordable, 1, kDrainChunk)), more);
        const auto taken = static_cast<qint64>(commands.size());
        ApplyCommands(std::move(commands));
        if (taken > 0)
            m_nsPerCommand = (budget.nsecsElapsed() - start) / taken;
    }
    if (more)
        ScheduleDrain();
}

void CRoomModel::ApplyCommands(std::vector<OverlayCommand> commands)
{
    ZANDREL_ASSERT_UI_THREAD();
    // Lines in a row are taken as one batch; the other commands keep their place among them.
    std::vector<BarrageMessage> lines;
    for (OverlayCommand& command : commands) {
        if (command.kind == OverlayCommand::Kind::Line) {
            lines.push_back(std::move(command.line));
            continue;
        }
        AddLines(std::move(lines));
        lines.clear();
        switch (command.kind) {
        case OverlayCommand::Kind::Show:
            emit showRequested();
            break;
        case OverlayCommand::Kind::Hide:
            emit hideRequested();
            break;
        case OverlayCommand::Kind::Raise:
            emit raiseRequested();
            break;
        case OverlayCommand::Kind::Line:
            break;
        }
    }
    AddLines(std::move(lines));
}

void CRoomModel::AddLine(BarrageMessage rec)
{
    std::vector<BarrageMessage> one;
    one.push_back(std::move(rec));
    AddLines(std::move(one));
}

bool CRoomModel::StartNewRoom(StoredLines& stored)
{
    // The new session's first line (its join): the old room's lines end here.
    const int room = *m_newRoom;
    m_newRoom.reset();
    bool trimmed = false;
    if (m_bClearForNewRoom) {
        Clear();
    } else if (!m_store.Lines().empty()) {
        ShownLine separator;
        separator.text = SeparatorText(room).toStdU16String();
        separator.kind = LineKind::Own;  // the program's own: no rule blocks or hides it
        separator.separator = true;
        separator.shownAt = m_clock();
        trimmed = m_store.Add(std::move(separator));
        ++stored.added;
    }
    emit roomStarted(room);
    return trimmed;
}

void CRoomModel::AddLines(std::vector<BarrageMessage> recs)
{
    ZANDREL_ASSERT_UI_THREAD();
    if (recs.empty())
        return;
    // The store first, line by line as the rule goes: more than the store's limit trims it to the
    // newest, and the line that triggers the trim is kept. Each line is converted here, once: tags
    // replaced in the code page, then UTF-16, cut as the overlay shows it. The streamer's rules
    // judge it as it is shown; the log, when it follows, hears the whole text as it came.
    StoredLines stored;
    int blocked = 0;
    std::vector<PassedLine> passed;
    const bool passOn = m_passOn != PassOn::Nothing;
    if (m_newRoom)
        stored.trimmed |= StartNewRoom(stored);
    const bool passWhole = m_passOn == PassOn::WholeText;
    for (BarrageMessage& rec : recs) {
        // The whole text stays as it came until the line is known to pass: a blocked line's is
        // never converted.
        const std::string text = passWhole ? ReplaceImgTags(rec.m_strText) : ReplaceImgTags(std::move(rec.m_strText));
        if (text.empty())
            continue;
        ShownLine line{CutForDisplay(rec.m_strName, kShownNameLength),
                       CutForDisplay(text, kShownTextLength),
                       {},
                       CutForDisplay(rec.m_strUid, kShownUidLength),
                       rec.m_kind};
        KeepInOneParagraph(line.name);
        KeepInOneParagraph(line.text);
        const RoomVerdict verdict = m_filter->PassesAll()
                                        ? RoomVerdict::Show
                                        : m_filter->Judge(line.kind, view(line.name), view(line.uid), view(line.text));
        if (verdict == RoomVerdict::Block) {
            ++blocked;
            continue;
        }
        std::u16string whole = passWhole ? AnsiToWide(rec.m_strText) : std::u16string();
        const std::time_t now = m_clock();
        line.shownAt = now;
        line.highlighted = verdict == RoomVerdict::Highlight;
        if (verdict == RoomVerdict::Hide) {
            if (passOn)
                passed.push_back({std::move(line), verdict, false, 0, {}, 1, std::move(whole)});
            continue;
        }
        if (m_rules.mergeRepeats && line.kind != LineKind::Own) {
            if (const auto into = m_merger.Merge(repeatKey(line), m_store.NextSerial(), now, m_rules.mergeSeconds,
                                                 m_store.FirstSerial())) {
                ShownLine& earlier = m_store.At(*into);
                ++earlier.count;
                stored.grown.push_back(*into);
                if (passOn)
                    passed.push_back(
                        {std::move(line), verdict, true, *into, earlier.shownAt, earlier.count, std::move(whole)});
                continue;
            }
        }
        line.time = timeStamp(now);
        if (passOn)
            passed.push_back({line, verdict, false, 0, {}, 1, std::move(whole)});
        stored.trimmed |= m_store.Add(std::move(line));
        ++stored.added;
    }
    if (stored.added > 0 || !stored.grown.empty()) {
        // Counts of lines stored before this batch only; the new ones carry theirs.
        const std::uint64_t firstNew = m_store.NextSerial() - stored.added;
        std::erase_if(stored.grown, [firstNew](std::uint64_t serial) { return serial >= firstNew; });
        emit linesStored(stored);
    }
    if (blocked > 0)
        emit linesBlocked(blocked);
    if (!passed.empty())
        emit linesPassed(passed);
    if (TellTurnedOffExpressions())
        emit rulesChanged();
}

QString CRoomModel::SeparatorText(int room) { return QStringLiteral("—— 直播室 %1 ——").arg(room); }

void CRoomModel::BeginRoom(int room, bool clear)
{
    ZANDREL_ASSERT_UI_THREAD();
    // The old session is stopped: what it queued is all it will send, and it belongs before the mark.
    bool more = true;
    while (more)
        ApplyCommands(m_queue.Take(COverlayQueue::kDefaultCapacity, more));
    m_newRoom = room;
    m_bClearForNewRoom = clear;
}

void CRoomModel::Clear()
{
    ZANDREL_ASSERT_UI_THREAD();
    m_store.Replace({});
    m_merger.Clear();
    emit cleared();
}

void CRoomModel::SetRules(const RoomRuleSettings& rules)
{
    ZANDREL_ASSERT_UI_THREAD();
    if (rules == m_requestedRules)
        return;
    m_requestedRules = rules;
    // The stored lines go with the rules, to be judged where they are compiled.
    FilterRequest request{rules, m_turnedOff, {}};
    request.lines.reserve(m_store.Lines().size());
    for (const ShownLine& line : m_store.Lines())
        request.lines.push_back({line.kind, line.name, line.uid, line.text});
    m_nJudgedFromSerial = m_store.FirstSerial();
    m_bWaitForFirstRules = !m_bRulesCompiledOnce;
    m_compiler.Compile(std::move(request));
}

void CRoomModel::OnRulesCompiled(CompiledFilter compiled)
{
    ZANDREL_ASSERT_UI_THREAD();
    m_filter = std::move(compiled.filter);
    m_rules = std::move(compiled.rules);
    // The stored lines under the new rules: those now blocked or hidden go, the highlights follow
    // the lists. The compile judged those that were stored when it was asked for; lines stored
    // since (their serials are higher: a clear or a trim never gives a serial twice) are judged
    // now. Merged counts stay; later repeats start lines of their own.
    std::vector<ShownLine> kept;
    bool changed = false;
    const std::vector<ShownLine>& lines = m_store.Lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ShownLine line = lines[i];
        const std::uint64_t serial = m_store.FirstSerial() + i;
        const bool judged = serial >= m_nJudgedFromSerial && serial - m_nJudgedFromSerial < compiled.verdicts.size();
        const RoomVerdict verdict = judged
                                        ? compiled.verdicts[serial - m_nJudgedFromSerial]
                                        : m_filter->Judge(line.kind, view(line.name), view(line.uid), view(line.text));
        if (verdict == RoomVerdict::Block || verdict == RoomVerdict::Hide) {
            changed = true;
            continue;
        }
        changed |= line.highlighted != (verdict == RoomVerdict::Highlight);
        line.highlighted = verdict == RoomVerdict::Highlight;
        kept.push_back(std::move(line));
    }
    // Most changes (a keystroke in a list) leave the stored lines as they are: then the views stay.
    if (changed) {
        m_store.Replace(std::move(kept));
        emit storeReplaced();
    }
    m_merger.Clear();
    // New expressions may make lines dear: the next drain feels its way, one command first.
    m_nsPerCommand = kDrainBudgetMs * 1'000'000;
    // What the compile turned off while it judged is told now; the rest as lines come.
    m_nTurnedOffSeen = 0;
    TellTurnedOffExpressions();
    emit rulesChanged();
    m_bRulesCompiledOnce = true;
    if (m_bWaitForFirstRules) {
        m_bWaitForFirstRules = false;
        ScheduleDrain();
    }
}

bool CRoomModel::TellTurnedOffExpressions()
{
    if (m_filter->TurnedOffCount() == m_nTurnedOffSeen)
        return false;
    m_nTurnedOffSeen = m_filter->TurnedOffCount();
    bool told = false;
    for (const RuleProblem& problem : m_filter->Problems()) {
        const QString key = CKeywordList::TurnedOffKey(problem.list, problem.entry);
        if (problem.reason != CKeywordList::TurnedOffReason() || m_turnedOff.contains(key))
            continue;
        m_turnedOff.insert(key);
        emit expressionTurnedOff(problem);
        told = true;
    }
    return told;
}

}  // namespace zandrel
