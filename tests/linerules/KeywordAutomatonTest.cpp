// The keyword automaton: which texts hold a keyword, through every path of its states (a child, a
// failure link, a chain of them, a state that a suffix makes found), checked against a plain
// search on many random lists.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "linerules/KeywordAutomaton.h"
#include "support/ParamNames.h"

namespace zandrel {
namespace {

// Wraps the buffer without copying; the text must outlive the view.
QStringView view(const std::u16string& text) { return QStringView(text.data(), static_cast<qsizetype>(text.size())); }

struct AutomatonCase {
    const char* label;
    std::vector<std::u16string> keywords;
    std::u16string text;
    bool found;
};

// In "a failure link into a deeper state", after "aaaa" the automaton must fall back to the state
// for "aaa", not to the root, to find "aaab".
const std::vector<AutomatonCase> kCases = {
    {"a keyword in the middle", {u"spam"}, u"no spam here", true},
    {"a keyword at the very end", {u"end"}, u"the end", true},
    {"a keyword at the very start", {u"the"}, u"the end", true},
    {"the text is the keyword", {u"spam"}, u"spam", true},
    {"a keyword broken by a space", {u"spam"}, u"spa m", false},
    {"a keyword longer than the text", {u"longer"}, u"long", false},
    {"another keyword's start does not count", {u"abcd"}, u"xabcx", false},
    {"found through a failure link", {u"abcd", u"bc"}, u"xabce", true},
    {"a failure link into a deeper state", {u"aaab"}, u"aaaab", true},
    {"a chain of failure links", {u"abcabd", u"cabx"}, u"abcabcabx", true},
    {"a suffix keyword reached after a miss", {u"bcd", u"abcx"}, u"abcd", true},
    {"the classic overlapping set", {u"he", u"she", u"his", u"hers"}, u"ushers", true},
    {"the classic set, none of them", {u"he", u"she", u"his", u"hers"}, u"usurps", false},
    {"a keyword that another begins with", {u"ab", u"abc"}, u"xab", true},
    {"the longer one alone is not found in its start", {u"abc"}, u"xab", false},
    {"duplicates", {u"aa", u"aa"}, u"baa", true},
    {"Chinese", {u"加微信", u"代练"}, u"快加微信领福利", true},
    {"Chinese, another word's start", {u"加微信"}, u"加微博", false},
    {"a character beyond the BMP", {u"😀x"}, u"a😀x", true},
    {"the same high surrogate, another character", {u"😀"}, u"a😁", false},
    {"many children of one state, found",
     {u"xa", u"xb", u"xc", u"xd", u"xe", u"xf", u"xg", u"xh", u"xi", u"xq"},
     u"..xq..",
     true},
    {"many children of one state, none",
     {u"xa", u"xb", u"xc", u"xd", u"xe", u"xf", u"xg", u"xh", u"xi", u"xq"},
     u"..xz..",
     false},
    {"empty keywords are left out", {u"", u""}, u"anything", false},
    {"an empty text", {u"a"}, u"", false},
};

class AutomatonTable : public ::testing::TestWithParam<AutomatonCase> {};

TEST_P(AutomatonTable, Found)
{
    const AutomatonCase& c = GetParam();
    // FoundIn is true when any keyword occurs anywhere in the text.
    const CKeywordAutomaton automaton(c.keywords);
    EXPECT_EQ(automaton.FoundIn(view(c.text)), c.found);
}

INSTANTIATE_TEST_SUITE_P(Table, AutomatonTable, ::testing::ValuesIn(kCases),
                         [](const auto& instance) { return test::TestName(instance.param.label); });

// Random lists over a small alphabet, where keywords overlap in every way, against a plain search.
TEST(KeywordAutomaton, AgreesWithAPlainSearchOnRandomLists)
{
    // A fixed seed makes the 300 lists the same on every run.
    std::mt19937 random(20261211);
    const auto word = [&](int shortest, int longest) {
        std::u16string text(std::uniform_int_distribution<int>(shortest, longest)(random), u'a');
        for (char16_t& unit : text)
            unit = static_cast<char16_t>(u'a' + std::uniform_int_distribution<int>(0, 3)(random));
        return text;
    };
    int found = 0;
    for (int list = 0; list < 300; ++list) {
        std::vector<std::u16string> keywords;
        for (int i = 0; i < 12; ++i)
            keywords.push_back(word(3, 8));
        const CKeywordAutomaton automaton(keywords);
        for (int i = 0; i < 20; ++i) {
            // Text lengths of 0 to 40 include the empty text and texts shorter than every keyword.
            const std::u16string text = word(0, 40);
            bool expected = false;
            for (const std::u16string& keyword : keywords)
                expected |= text.find(keyword) != std::u16string::npos;
            found += expected;
            ASSERT_EQ(automaton.FoundIn(view(text)), expected) << "list " << list << ", text " << i;
        }
    }
    // Both answers came up often enough to mean something.
    EXPECT_GT(found, 1000);
    EXPECT_LT(found, 5000);
}

TEST(KeywordAutomaton, ABuildThatIsToldToStopFindsNothing)
{
    int asked = 0;
    // The stop callback answers true on its first call, so the build is told to stop at once.
    const CKeywordAutomaton automaton({u"spam", u"eggs"}, [&] { return ++asked > 0; });
    // The constructor must have asked at least once.
    EXPECT_GT(asked, 0);
    EXPECT_TRUE(automaton.IsEmpty());
    // A stopped build finds nothing, even where its keywords occur.
    EXPECT_FALSE(automaton.FoundIn(u"spam and eggs"));
}

}  // namespace
}  // namespace zandrel
