#include "linerules/RuleList.h"

#include <algorithm>

namespace zandrel {
namespace {

// Entries read between two looks at the caller's stop.
constexpr int kEntriesBetweenStops = 256;

// Whether an expression entry says nothing but its own characters: then it is a word, found with
// the words, whatever its case, as the expression would find it.
bool isPlainWord(const QString& entry)
{
    static const QString kSyntax = QStringLiteral("\\^$.|?*+()[]{}");
    return std::none_of(entry.begin(), entry.end(), [](QChar c) { return kSyntax.contains(c); });
}

}  // namespace

QStringList RuleEntries(const QString& text)
{
    QStringList entries;
    for (const QString& line : text.split(u'\n')) {
        const QString entry = line.trimmed();
        if (!entry.isEmpty())
            entries.push_back(entry);
    }
    return entries;
}

CSenderList::CSenderList(const QString& text)
{
    for (const QString& entry : RuleEntries(text))
        m_entries.insert(entry.toCaseFolded());
}

bool CSenderList::Matches(QStringView name, QStringView uid) const
{
    if (m_entries.isEmpty())
        return false;
    return (!name.isEmpty() && m_entries.contains(name.toString().toCaseFolded())) ||
           (!uid.isEmpty() && m_entries.contains(uid.toString()));
}

CKeywordList::CKeywordList(const QString& listName, const QString& text, bool regex, const QSet<QString>& turnedOff,
                           const std::function<bool()>& stop)
    : m_listName(listName)
{
    const QStringList lines = text.split(u'\n');
    std::vector<std::u16string> words;
    int refused = 0;  // expressions beyond kMaxExpressions
    const auto stopped = [&] {
        if (!stop || !stop())
            return false;
        m_expressions.clear();  // not to be used: it finds nothing
        return true;
    };
    for (int i = 0; i < lines.size(); ++i) {
        if (i % kEntriesBetweenStops == 0 && stopped())
            return;
        const QString entry = lines[i].trimmed();
        if (entry.isEmpty())
            continue;
        if (!regex || isPlainWord(entry)) {
            words.push_back(entry.toCaseFolded().toStdU16String());
            continue;
        }
        if (static_cast<int>(m_expressions.size()) + static_cast<int>(m_problems.size()) >= kMaxExpressions) {
            if (refused++ == 0)
                m_problems.push_back({listName, i + 1, entry, {}});
            continue;
        }
        // Each on its own, so that one expression's groups and back-references stay its own.
        CBoundedExpression expression(entry);
        if (!expression.IsValid()) {
            m_problems.push_back({listName, i + 1, entry, expression.Error()});
            continue;
        }
        m_expressions.push_back({std::move(expression), entry, i + 1});
        if (stopped())
            return;
    }
    if (refused > 0) {
        m_problems.back().reason = QStringLiteral("超出每个列表 %1 条正则表达式的上限：从这一行起的 %2 条未使用")
                                       .arg(kMaxExpressions)
                                       .arg(refused);
    }
    m_words = CKeywordAutomaton(std::move(words), stop);
    m_strikes = std::make_unique<std::atomic<std::uint8_t>[]>(m_expressions.size());
    m_turnedOff = std::make_unique<std::atomic<int>>(0);
    for (std::size_t i = 0; i < m_expressions.size(); ++i) {
        if (turnedOff.contains(TurnedOffKey(listName, m_expressions[i].entry))) {
            m_strikes[i] = kStrikes;
            ++*m_turnedOff;
        }
    }
}

bool CKeywordList::Matches(QStringView text, QStringView folded, LineSteps& steps) const
{
    if (m_words.FoundIn(folded))
        return true;
    for (std::size_t i = 0; i < m_expressions.size(); ++i) {
        if (m_strikes[i].load(std::memory_order_relaxed) >= kStrikes)
            continue;
        if (steps.left == 0)
            return false;  // the line has cost what a line may: the expressions left cannot judge it
        const std::uint32_t allowed = std::min(CBoundedExpression::kMaxSteps, steps.left);
        std::uint32_t used = 0;
        const CBoundedExpression::Outcome outcome = m_expressions[i].code.Match(text, allowed, &used);
        steps.left -= used;
        steps.spent += used;
        if (outcome == CBoundedExpression::Outcome::Match)
            return true;
        // Not a strike when it is the line's steps that ran out, not the expression's own.
        const bool lineRanOut = allowed < CBoundedExpression::kMaxSteps && used >= allowed;
        if (outcome == CBoundedExpression::Outcome::Exceeded && !lineRanOut)
            Strike(i);
    }
    return false;
}

void CKeywordList::Strike(std::size_t expression) const
{
    if (m_strikes[expression].fetch_add(1, std::memory_order_relaxed) + 1 == kStrikes)
        m_turnedOff->fetch_add(1, std::memory_order_relaxed);
}

std::vector<RuleProblem> CKeywordList::Problems() const
{
    std::vector<RuleProblem> problems = m_problems;
    for (std::size_t i = 0; i < m_expressions.size(); ++i) {
        if (m_strikes[i].load(std::memory_order_relaxed) >= kStrikes)
            problems.push_back({m_listName, m_expressions[i].line, m_expressions[i].entry, TurnedOffReason()});
    }
    std::stable_sort(problems.begin(), problems.end(),
                     [](const RuleProblem& a, const RuleProblem& b) { return a.line < b.line; });
    return problems;
}

void CKeywordList::AddTurnedOffKeys(QSet<QString>& keys) const
{
    for (std::size_t i = 0; i < m_expressions.size(); ++i) {
        if (m_strikes[i].load(std::memory_order_relaxed) >= kStrikes)
            keys.insert(TurnedOffKey(m_listName, m_expressions[i].entry));
    }
}

QString CKeywordList::TurnedOffKey(const QString& listName, const QString& expression)
{
    // An entry is one line: a line break cannot be part of either.
    return listName + u'\n' + expression;
}

QString CKeywordList::TurnedOffReason()
{
    return QStringLiteral("匹配太费时（%1 行聊天各超过 %2 步），本次运行已停用")
        .arg(kStrikes)
        .arg(CBoundedExpression::kMaxSteps);
}

}  // namespace zandrel
