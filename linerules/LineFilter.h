#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QSet>
#include <QStringView>

#include "linerules/LineRules.h"
#include "linerules/RuleList.h"
#include "session/BarrageMessage.h"

namespace zandrel {

// What becomes of a line under the streamer's rules.
enum class LineVerdict {
    Show,       // as it comes
    Highlight,  // shown in the highlight colour
    Hide,       // not shown: only gifts and highlights are
    Block,      // not shown, not read aloud, counted
};

// The streamer's rules, compiled once whenever they change, and judged on every line. The
// session's own lines are always shown as they are; a blocked sender or keyword beats a
// highlight. A line costs at most kLineSteps steps of expressions (both keyword lists together),
// however many there are and whatever they are: with the words and the senders, a line is judged
// in bounded time.
// Built on any thread (CLineFilterCompiler builds it on a thread of its own); then judged on one
// thread at a time, and read (Problems) on that thread.
class CLineFilter {
public:
    static inline const QString kBlockedKeywordsName = QStringLiteral("屏蔽关键词");
    static inline const QString kHighlightedKeywordsName = QStringLiteral("高亮关键词");
    static constexpr std::uint32_t kLineSteps = 10 * CBoundedExpression::kMaxSteps;

    CLineFilter() = default;
    // `turnedOff`: the expressions turned off earlier in the run (CKeywordList::TurnedOffKey).
    // `stop`, when given, is asked now and then; once it says so, the build ends early and the
    // filter is not to be used.
    explicit CLineFilter(const LineRuleSettings& settings, const QSet<QString>& turnedOff = {},
                         const std::function<bool()>& stop = {});

    // `steps`, when given, gets the steps the line's expressions took.
    LineVerdict Judge(LineKind kind, QStringView name, QStringView uid, QStringView text,
                      std::uint32_t* steps = nullptr) const;
    // True when every line is shown as it comes, so that the overlay can skip judging.
    bool PassesAll() const { return m_passesAll; }
    // The entries that cannot be used, in both keyword lists, and the expressions turned off.
    std::vector<RuleProblem> Problems() const;
    // How many expressions are turned off (it grows while lines are judged), and their keys.
    int TurnedOffCount() const;
    QSet<QString> TurnedOffKeys() const;

private:
    CSenderList m_blockedSenders;
    CKeywordList m_blockedKeywords;
    CSenderList m_highlightedSenders;
    CKeywordList m_highlightedKeywords;
    bool m_onlyGiftsAndHighlights = false;
    bool m_passesAll = true;
};

}  // namespace zandrel
