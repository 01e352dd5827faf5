/*
 * Compiles the four rule lists once and judges each line against them in a fixed order: an own
 * line, or a filter with no rules, is shown; then blocked sender, blocked keywords, highlighted
 * sender or keywords, and the gifts-only rule. Both keyword lists draw on one step budget per
 * line. Turned-off expressions are counted per list and reported together.
 */
#include "linerules/LineFilter.h"

namespace zandrel {

// m_passesAll is declared last, so it is initialized after the lists it reads.
CLineFilter::CLineFilter(const LineRuleSettings& settings, const QSet<QString>& turnedOff,
                         const std::function<bool()>& stop)
    : m_blockedSenders(settings.blockedSenders),
      m_blockedKeywords(kBlockedKeywordsName, settings.blockedKeywords, settings.keywordsAreRegex, turnedOff, stop),
      m_highlightedSenders(settings.highlightedSenders),
      m_highlightedKeywords(kHighlightedKeywordsName, settings.highlightedKeywords, settings.keywordsAreRegex,
                            turnedOff, stop),
      m_onlyGiftsAndHighlights(settings.onlyGiftsAndHighlights),
      m_passesAll(m_blockedSenders.IsEmpty() && m_blockedKeywords.IsEmpty() && m_highlightedSenders.IsEmpty() &&
                  m_highlightedKeywords.IsEmpty() && !m_onlyGiftsAndHighlights)
{}

LineVerdict CLineFilter::Judge(LineKind kind, QStringView name, QStringView uid, QStringView text,
                               std::uint32_t* steps) const
{
    // One budget for both lists: if blocked expressions spend 450,000 of the 500,000, highlighted
    // ones get at most 50,000.
    LineSteps lineSteps{kLineSteps};
    const auto verdict = [&] {
        if (kind == LineKind::Own || m_passesAll)
            return LineVerdict::Show;
        if (m_blockedSenders.Matches(name, uid))
            return LineVerdict::Block;
        // Folded once for both lists' words.
        const QString folded = m_blockedKeywords.HasWords() || m_highlightedKeywords.HasWords()
                                   ? text.toString().toCaseFolded()
                                   : QString();
        // Blocked keywords are tried before any highlight, so a line matching both is blocked.
        if (m_blockedKeywords.Matches(text, folded, lineSteps))
            return LineVerdict::Block;
        if (m_highlightedSenders.Matches(name, uid) || m_highlightedKeywords.Matches(text, folded, lineSteps))
            return LineVerdict::Highlight;
        if (m_onlyGiftsAndHighlights && kind != LineKind::Gift)
            return LineVerdict::Hide;
        return LineVerdict::Show;
    }();
    // Stays 0 when the line returned before any expression ran.
    if (steps)
        *steps = lineSteps.spent;
    return verdict;
}

std::vector<RuleProblem> CLineFilter::Problems() const
{
    // Blocked-list problems come first, then highlighted ones; each part is sorted by line.
    std::vector<RuleProblem> problems = m_blockedKeywords.Problems();
    const std::vector<RuleProblem> highlighted = m_highlightedKeywords.Problems();
    problems.insert(problems.end(), highlighted.begin(), highlighted.end());
    return problems;
}

int CLineFilter::TurnedOffCount() const
{
    return m_blockedKeywords.TurnedOffCount() + m_highlightedKeywords.TurnedOffCount();
}

QSet<QString> CLineFilter::TurnedOffKeys() const
{
    QSet<QString> keys;
    // Keys carry the list name, so one expression in both lists gives two keys.
    m_blockedKeywords.AddTurnedOffKeys(keys);
    m_highlightedKeywords.AddTurnedOffKeys(keys);
    return keys;
}

}  // namespace zandrel
