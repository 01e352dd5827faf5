#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QObject>
#include <QSet>

#include "base/PostedResult.h"
#include "linerules/LineFilter.h"
#include "linerules/LineRules.h"

namespace zandrel {

// A line that new rules are to judge as soon as they are built: one the overlay shows.
struct LineToJudge {
    LineKind kind = LineKind::Chat;
    std::u16string name;
    std::u16string uid;
    std::u16string text;
};

// What a compile is asked for: the rules, the expressions turned off earlier in the run, and the
// lines to judge with them.
struct FilterRequest {
    LineRuleSettings rules;
    QSet<QString> turnedOff;
    std::vector<LineToJudge> lines;
};

// What it hands over: the filter for those rules, and its verdict on each of those lines.
struct CompiledFilter {
    std::shared_ptr<const CLineFilter> filter;
    LineRuleSettings rules;
    std::vector<LineVerdict> verdicts;
};

// Builds the streamer's rules off the UI thread, once per change: compiling a hundred thousand
// entries, and judging the shown lines with them, takes longer than a frame. A burst of changes
// compiles the last: a compile that a newer one supersedes stops where it is, and is never
// handed over, even when it was finished first. The result reaches the UI thread as a posted
// result (CPostedResult) that calls `ready`; until then, whoever holds the rules before keeps judging with them.
// Threads: construction, Compile, IsBusy and `ready` on the UI thread (the thread that made it);
// the compiles on a thread of its own, started with the first.
class CLineFilterCompiler : public QObject {
    Q_OBJECT
public:
    // How long going away waits for a compile under way to see that it is to stop; a compile is
    // asked often enough that this is never reached, and if it were, the compile is left to end
    // alone (it touches nothing of this object).
    static constexpr int kStopWaitMs = 2000;

    explicit CLineFilterCompiler(std::function<void(CompiledFilter)> ready, QObject* parent = nullptr);
    ~CLineFilterCompiler() override;
    CLineFilterCompiler(const CLineFilterCompiler&) = delete;
    CLineFilterCompiler& operator=(const CLineFilterCompiler&) = delete;

    // Compiles `request`, superseding every compile asked for before.
    void Compile(FilterRequest request);
    // A compile has been asked for and not yet handed over.
    bool IsBusy() const { return m_nLanded != m_nAsked; }
    // For tests: called on the compile thread with each compile's number (from 1, one per Compile)
    // once it is built, before it is handed over; and again once it is handed over, if it is.
    enum class Stage { Built, HandedOver };
    void SetTestHook(std::function<void(std::uint64_t, Stage)> hook);

private:
    struct Shared;
    static void Run(const std::shared_ptr<Shared>& shared);
    void Land(std::uint64_t number, CompiledFilter compiled);

    std::function<void(CompiledFilter)> m_ready;
    CPostedResult<CompiledFilter> m_results;  // before m_shared, which holds its sender
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    std::uint64_t m_nAsked = 0;
    std::uint64_t m_nLanded = 0;
};

}  // namespace zandrel
