#include "linerules/KeywordAutomaton.h"

#include <algorithm>

namespace zandrel {
namespace {

// How many states are built between two looks at the caller's stop.
constexpr std::uint32_t kStatesBetweenStops = 4096;

// Children lists shorter than this are scanned; longer ones searched by halves.
constexpr std::uint32_t kScannedChildren = 8;

}  // namespace

CKeywordAutomaton::CKeywordAutomaton(std::vector<std::u16string> keywords, const std::function<bool()>& stop)
{
    std::erase_if(keywords, [](const std::u16string& keyword) { return keyword.empty(); });
    std::sort(keywords.begin(), keywords.end());
    keywords.erase(std::unique(keywords.begin(), keywords.end()), keywords.end());
    if (keywords.empty())
        return;

    // The trie, breadth first: each state stands for the sorted keywords that begin with its text
    // (a range of `keywords`), and its children are the groups of that range by their next unit.
    // Since a state's suffix is shallower than the state, its failure link is known when the
    // state is made.
    struct Range {
        std::uint32_t first, last;
    };
    std::vector<Range> ranges{{0, static_cast<std::uint32_t>(keywords.size())}};
    m_label.push_back(0);
    m_fail.push_back(0);
    m_found.push_back(0);
    std::size_t depth = 0;
    std::uint32_t levelEnd = 1;  // the first state of the next depth
    for (std::uint32_t state = 0; state < m_label.size(); ++state) {
        if (state % kStatesBetweenStops == 0 && stop && stop()) {
            *this = CKeywordAutomaton();
            return;
        }
        if (state == levelEnd) {
            ++depth;
            levelEnd = static_cast<std::uint32_t>(m_label.size());
        }
        m_firstChild.push_back(static_cast<std::uint32_t>(m_label.size()));
        if (m_found[state])
            continue;  // a text that gets here holds a keyword: what follows does not matter
        // Every keyword of the range is longer than `depth`: one as long as the state's text would
        // have made it a found state.
        for (std::uint32_t first = ranges[state].first; first < ranges[state].last;) {
            const char16_t unit = keywords[first][depth];
            std::uint32_t last = first + 1;
            while (last < ranges[state].last && keywords[last][depth] == unit)
                ++last;
            std::uint32_t fail = 0;
            if (state != 0) {
                for (std::uint32_t suffix = m_fail[state];; suffix = m_fail[suffix]) {
                    if ((fail = Child(suffix, unit)) != 0 || suffix == 0)
                        break;
                }
            }
            // The shortest keyword of the group sorts first.
            const bool ends = keywords[first].size() == depth + 1;
            m_label.push_back(unit);
            m_fail.push_back(fail);
            m_found.push_back(ends || m_found[fail] ? 1 : 0);
            ranges.push_back({first, last});
            first = last;
        }
    }
    m_firstChild.push_back(static_cast<std::uint32_t>(m_label.size()));

    m_rootUnits.assign(65536 / 64, 0);
    for (std::uint32_t child = m_firstChild[0]; child < m_firstChild[1]; ++child)
        m_rootUnits[m_label[child] / 64] |= std::uint64_t{1} << (m_label[child] % 64);
    m_label.shrink_to_fit();
    m_fail.shrink_to_fit();
    m_found.shrink_to_fit();
    m_firstChild.shrink_to_fit();
}

std::uint32_t CKeywordAutomaton::Child(std::uint32_t state, char16_t unit) const
{
    const std::uint32_t first = m_firstChild[state];
    const std::uint32_t last = m_firstChild[state + 1];
    if (last - first < kScannedChildren) {
        for (std::uint32_t child = first; child < last; ++child)
            if (m_label[child] == unit)
                return child;
        return 0;
    }
    const auto begin = m_label.begin();
    const auto found = std::lower_bound(begin + first, begin + last, unit);
    return found != begin + last && *found == unit ? static_cast<std::uint32_t>(found - begin) : 0;
}

bool CKeywordAutomaton::FoundIn(QStringView text) const
{
    if (IsEmpty())
        return false;
    std::uint32_t state = 0;
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        std::uint32_t next = 0;
        while (state != 0 && (next = Child(state, unit)) == 0)
            state = m_fail[state];
        if (state == 0)
            next = (m_rootUnits[unit / 64] >> (unit % 64)) & 1 ? Child(0, unit) : 0;
        state = next;
        if (m_found[state])
            return true;
    }
    return false;
}

std::size_t CKeywordAutomaton::Bytes() const
{
    return m_firstChild.capacity() * sizeof(std::uint32_t) + m_label.capacity() * sizeof(char16_t) +
           m_fail.capacity() * sizeof(std::uint32_t) + m_found.capacity() +
           m_rootUnits.capacity() * sizeof(std::uint64_t);
}

}  // namespace zandrel
