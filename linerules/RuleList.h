#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "linerules/BoundedExpression.h"
#include "linerules/KeywordAutomaton.h"

namespace zandrel {

// An entry of a list that cannot be used, as the settings box shows it: which line, and why.
struct RuleProblem {
    QString list;  // the list's name, as the box shows it
    int line = 0;  // from 1
    QString entry;
    QString reason;

    friend bool operator==(const RuleProblem&, const RuleProblem&) = default;
};

// The entries of a list: one a line, spaces around them dropped, empty lines skipped.
QStringList RuleEntries(const QString& text);

// Senders by name or uid. A name matches whatever its case; a uid matches exactly.
class CSenderList {
public:
    CSenderList() = default;
    explicit CSenderList(const QString& text);
    bool Matches(QStringView name, QStringView uid) const;
    bool IsEmpty() const { return m_entries.isEmpty(); }

private:
    QSet<QString> m_entries;  // case-folded
};

// The steps of expressions that one line may still cost, shared by the lists that judge it.
struct LineSteps {
    std::uint32_t left = 0;
    std::uint32_t spent = 0;
};

// Keywords, found anywhere in a text whatever its case: plain words, or regular expressions.
// Words (and, among expressions, entries that are plain words) are found by one automaton, at a
// cost that does not grow with their number. Each expression is matched on its own, so that its
// groups and back-references stay its own, at a bounded cost (CBoundedExpression); at most
// kMaxExpressions of them per list. An expression that exceeds its steps on kStrikes lines is
// turned off for the rest of the run. Entries that cannot be used, and those turned off, are
// reported (Problems()); the others still work.
// Built once, on any thread; then judged on one thread at a time (the strikes are atomics, so the
// thread may change between judgings).
class CKeywordList {
public:
    static constexpr int kMaxExpressions = 1000;
    static constexpr int kStrikes = 3;

    CKeywordList() = default;
    // `turnedOff` holds the expressions turned off earlier in the run (TurnedOffKey), which start
    // turned off. `stop`, when given, is asked now and then; once it says so, the build ends early
    // with a list that is not to be used.
    CKeywordList(const QString& listName, const QString& text, bool regex, const QSet<QString>& turnedOff = {},
                 const std::function<bool()>& stop = {});

    // Whether `text` holds a keyword; `folded` is `text` case folded (needed only HasWords()).
    // Expressions spend the line's steps from `steps`: once they are spent, the expressions left
    // do not judge the line.
    bool Matches(QStringView text, QStringView folded, LineSteps& steps) const;
    bool IsEmpty() const { return m_words.IsEmpty() && m_expressions.empty(); }
    bool HasWords() const { return !m_words.IsEmpty(); }
    std::vector<RuleProblem> Problems() const;
    // The expressions turned off so far, and their keys.
    int TurnedOffCount() const { return m_turnedOff ? m_turnedOff->load() : 0; }
    void AddTurnedOffKeys(QSet<QString>& keys) const;
    static QString TurnedOffKey(const QString& listName, const QString& expression);
    // Why an expression is turned off, as the box shows it.
    static QString TurnedOffReason();

private:
    struct Expression {
        CBoundedExpression code;
        QString entry;
        int line;
    };
    void Strike(std::size_t expression) const;

    QString m_listName;
    CKeywordAutomaton m_words;  // case folded
    std::vector<Expression> m_expressions;
    // Lines on which each expression exceeded its steps; kStrikes or more: turned off.
    std::unique_ptr<std::atomic<std::uint8_t>[]> m_strikes;
    std::unique_ptr<std::atomic<int>> m_turnedOff;
    std::vector<RuleProblem> m_problems;  // entries that cannot be used, by line
};

}  // namespace zandrel
