#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QStringView>

namespace zandrel {

// Whether a text holds any of a set of keywords, in one pass over the text that costs the same for
// ten keywords as for a hundred thousand (an Aho-Corasick automaton over UTF-16 units). The
// keywords are found as they are given: a caller that wants any case folds both sides alike.
// Immutable once built, so any thread may ask it.
class CKeywordAutomaton {
public:
    CKeywordAutomaton() = default;
    // Empty keywords are left out. `stop`, when given, is asked now and then while the automaton is
    // built; once it says so, the build ends and the automaton finds nothing.
    explicit CKeywordAutomaton(std::vector<std::u16string> keywords, const std::function<bool()>& stop = {});

    bool IsEmpty() const { return m_label.size() <= 1; }
    bool FoundIn(QStringView text) const;
    // What it holds: its states, and their bytes.
    std::size_t States() const { return m_label.size(); }
    std::size_t Bytes() const;

private:
    // The child of `state` along `unit`, or 0 (the root) when it has none.
    std::uint32_t Child(std::uint32_t state, char16_t unit) const;

    // States are numbered breadth first, so the children of a state are consecutive and sorted by
    // their unit: those of state s are m_firstChild[s] to m_firstChild[s + 1] - 1.
    std::vector<std::uint32_t> m_firstChild;
    std::vector<char16_t> m_label;      // the unit on the edge into each state (none for the root)
    std::vector<std::uint32_t> m_fail;  // the longest proper suffix of a state's text that is a state
    // A keyword ends at this state's text or at one of its suffixes. Such a state has no children:
    // a text that reaches it is found already.
    std::vector<std::uint8_t> m_found;
    // Which units begin a keyword: most units of a text lead nowhere from the root.
    std::vector<std::uint64_t> m_rootUnits;
};

}  // namespace zandrel
