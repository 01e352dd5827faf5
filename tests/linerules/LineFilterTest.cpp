/*
 * Builds LineRuleSettings, compiles them into a CLineFilter and checks the verdict Judge gives one
 * line, plus what Problems reports about entries that cannot be used. A table of simple cases runs
 * through one parameterized test. Separate tests cover large imported lists, expressions that
 * exhaust their step bound and are turned off after kStrikes lines, the shared step budget of one
 * line, and the cap on how many expressions a list may hold.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "linerules/LineFilter.h"
#include "support/ParamNames.h"

// The rules under a streamer's imported lists and hostile expressions: a list of any length blocks
// at a cost that does not grow with it, and an expression's cost per line is bounded.

namespace zandrel {
namespace {

// One table row: `rules` edits default settings, the line is given as kind, name, uid and text,
// and `label` becomes the gtest name through test::TestName.
struct FilterCase {
    const char* label;
    std::function<void(LineRuleSettings&)> rules;
    LineKind kind;
    QString name, uid, text;
    LineVerdict expected;
};

using V = LineVerdict;
constexpr LineKind kChat = LineKind::Chat;
constexpr LineKind kGift = LineKind::Gift;
constexpr LineKind kOwn = LineKind::Own;

const std::vector<FilterCase> kCases = {
    {"no rules show everything", [](auto&) {}, kChat, "ann", "1", "hello", V::Show},
    {"blocked name", [](auto& r) { r.blockedSenders = "bob\nann"; }, kChat, "ann", "1", "hello", V::Block},
    {"blocked name whatever its case", [](auto& r) { r.blockedSenders = "ANN"; }, kChat, "Ann", "", "hi", V::Block},
    {"blocked name with spaces around the entry", [](auto& r) { r.blockedSenders = "  ann \r\n"; }, kChat, "ann", "",
     "hi", V::Block},
    {"a name is matched whole, not in part", [](auto& r) { r.blockedSenders = "an"; }, kChat, "ann", "", "hi", V::Show},
    {"blocked uid", [](auto& r) { r.blockedSenders = "4242"; }, kChat, "ann", "4242", "hi", V::Block},
    {"another sender is shown", [](auto& r) { r.blockedSenders = "bob"; }, kChat, "ann", "1", "hi", V::Show},
    {"an empty name never matches an empty entry", [](auto& r) { r.blockedSenders = "\n\n"; }, kChat, "", "", "hi",
     V::Show},
    {"blocked keyword anywhere in the text", [](auto& r) { r.blockedKeywords = "广告"; }, kChat, "ann", "",
     "加我看广告啦", V::Block},
    {"blocked keyword whatever its case", [](auto& r) { r.blockedKeywords = "SPAM"; }, kChat, "a", "", "no spam!",
     V::Block},
    {"a plain keyword's special characters are plain", [](auto& r) { r.blockedKeywords = "a.b"; }, kChat, "a", "",
     "axb", V::Show},
    {"plain keyword with special characters matches itself", [](auto& r) { r.blockedKeywords = "(+_+)"; }, kChat, "a",
     "", "look (+_+) here", V::Block},
    {"keywords do not look at the name", [](auto& r) { r.blockedKeywords = "ann"; }, kChat, "ann", "", "hi", V::Show},
    {"regular expression keyword",
     [](auto& r) {
         // Three or more digits in a row, so the "12345" in "call 12345" matches.
         r.blockedKeywords = R"(\d{3,})";
         r.keywordsAreRegex = true;
     },
     kChat, "a", "", "call 12345", V::Block},
    {"regular expression that does not match",
     [](auto& r) {
         // The anchors demand that the whole text be digits, which "call 12345" is not.
         r.blockedKeywords = R"(^\d+$)";
         r.keywordsAreRegex = true;
     },
     kChat, "a", "", "call 12345", V::Show},
    {"an invalid expression is left out, the others work",
     [](auto& r) {
         // The first entry, "(", is an unclosed group and is left out; the second, "bad", still
         // finds "so bad", so one broken entry does not disable its list.
         r.blockedKeywords = "(\nbad";
         r.keywordsAreRegex = true;
     },
     kChat, "a", "", "so bad", V::Block},
    {"back-references stay within their own expression",
     [](auto& r) {
         // Two entries, each with its own group 1: "aa" blocks only if the second entry's \1
         // refers to its own (a) rather than to the first entry's (x).
         r.blockedKeywords = "(x)\\1\n(a)\\1";
         r.keywordsAreRegex = true;
     },
     kChat, "a", "", "aa", V::Block},
    {"highlighted name", [](auto& r) { r.highlightedSenders = "ann"; }, kChat, "ann", "", "hi", V::Highlight},
    {"highlighted uid", [](auto& r) { r.highlightedSenders = "77"; }, kChat, "x", "77", "hi", V::Highlight},
    {"highlighted keyword", [](auto& r) { r.highlightedKeywords = "主播"; }, kChat, "x", "", "主播好", V::Highlight},
    {"a block beats a highlight",
     [](auto& r) {
         // The sender is highlighted and the text is blocked; the expected Block shows that
         // blocking takes precedence.
         r.highlightedSenders = "ann";
         r.blockedKeywords = "hi";
     },
     kChat, "ann", "", "hi", V::Block},
    {"a blocked sender's gift is blocked", [](auto& r) { r.blockedSenders = "ann"; }, kGift, "ann", "", "gift",
     V::Block},
    {"only gifts: chat is hidden", [](auto& r) { r.onlyGiftsAndHighlights = true; }, kChat, "a", "", "hi", V::Hide},
    {"only gifts: a gift is shown", [](auto& r) { r.onlyGiftsAndHighlights = true; }, kGift, "a", "", "g", V::Show},
    {"only gifts: a highlight is shown",
     [](auto& r) {
         // A highlighted chat line survives onlyGiftsAndHighlights, which hides plain chat.
         r.onlyGiftsAndHighlights = true;
         r.highlightedKeywords = "hi";
     },
     kChat, "a", "", "hi", V::Highlight},
    {"only gifts: the session's own lines are shown", [](auto& r) { r.onlyGiftsAndHighlights = true; }, kOwn,
     "系统信息", "", "成功连接直播室", V::Show},
    {"the session's own lines are never blocked", [](auto& r) { r.blockedKeywords = "连接"; }, kOwn, "系统信息", "",
     "成功连接直播室", V::Show},
};

class LineFilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(LineFilterTable, Verdict)
{
    const FilterCase& c = GetParam();
    LineRuleSettings rules;
    c.rules(rules);
    const CLineFilter filter(rules);
    EXPECT_EQ(filter.Judge(c.kind, c.name, c.uid, c.text), c.expected);
    // Only the "no rules" row equals default settings, so PassesAll is checked for that row alone.
    if (rules == LineRuleSettings{}) {
        EXPECT_TRUE(filter.PassesAll());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LineFilterTable, ::testing::ValuesIn(kCases),
                         [](const auto& instance) { return test::TestName(instance.param.label); });

TEST(LineFilter, ExpressionsThatCannotBeUsedAreReportedByListAndLine)
{
    LineRuleSettings rules;
    rules.keywordsAreRegex = true;
    rules.blockedKeywords = "ok\n\n[unclosed";
    rules.highlightedKeywords = "*star\nfine";
    const std::vector<RuleProblem> problems = CLineFilter(rules).Problems();
    // Two problems are expected, blocked-keyword problems first and then highlighted-keyword
    // problems; "ok" and "fine" are valid and add none.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].list, CLineFilter::kBlockedKeywordsName);
    EXPECT_EQ(problems[0].line, 3);
    EXPECT_EQ(problems[0].entry, "[unclosed");
    EXPECT_FALSE(problems[0].reason.isEmpty());
    EXPECT_EQ(problems[1].list, CLineFilter::kHighlightedKeywordsName);
    EXPECT_EQ(problems[1].line, 1);
    // The same entries as plain text are fine.
    rules.keywordsAreRegex = false;
    // As plain words, "[unclosed" and "*star" are only text and report nothing.
    EXPECT_TRUE(CLineFilter(rules).Problems().empty());
}

TEST(LineFilter, AThousandEntryListJudgesEachEntry)
{
    LineRuleSettings rules;
    for (int i = 0; i < 1000; ++i) {
        rules.blockedSenders += QStringLiteral("user%1\n").arg(i);
        // The trailing "x" keeps one entry from being found inside another: "word1x" is not a
        // substring of "word10x".
        rules.blockedKeywords += QStringLiteral("word%1x\n").arg(i);
    }
    const CLineFilter filter(rules);
    // Samples entries 0, 111, …, 999: ten of them, across the whole list.
    for (int i = 0; i < 1000; i += 111) {
        EXPECT_EQ(filter.Judge(kChat, QStringLiteral("user%1").arg(i), {}, QStringLiteral("hi")), V::Block) << i;
        EXPECT_EQ(filter.Judge(kChat, QStringLiteral("x"), {}, QStringLiteral("a word%1x b").arg(i)), V::Block) << i;
    }
    // Entry numbers run from 0 to 999, so "user1000" (names match whole) and "word1000x" (it
    // contains no "wordNx" for any N up to 999) both pass.
    EXPECT_EQ(filter.Judge(kChat, QStringLiteral("user1000"), {}, QStringLiteral("word1000x")), V::Show);
}

// A community word list as streamers import it: `count` words, some in capitals.
QString importedList(int count)
{
    QString list;
    for (int i = 0; i < count; ++i)
        list += (i % 3 == 2 ? QStringLiteral("SpamWord%1x\n") : QStringLiteral("推广词%1号\n")).arg(i);
    return list;
}

TEST(LineFilter, AHundredThousandPlainKeywordsBlock)
{
    for (const bool regex : {false, true}) {
        SCOPED_TRACE(regex ? "entries read as expressions" : "plain entries");
        LineRuleSettings rules;
        rules.blockedKeywords = importedList(100000);
        // Under both readings, the list must report no problem and give the same verdicts.
        rules.keywordsAreRegex = regex;  // each entry is a plain word: it is found the same way
        const CLineFilter filter(rules);
        EXPECT_TRUE(filter.Problems().empty());
        // The 99,999th entry, in another case; the first, and the last.
        EXPECT_EQ(filter.Judge(kChat, u"a", {}, u"buy SPAMWORD99998X now"), V::Block);
        EXPECT_EQ(filter.Judge(kChat, u"a", {}, u"快来看推广词0号"), V::Block);
        EXPECT_EQ(filter.Judge(kChat, u"a", {}, u"快来看推广词99999号"), V::Block);
        // Words that are not in it.
        EXPECT_EQ(filter.Judge(kChat, u"a", {}, u"buy spamword100001x now"), V::Show);
        // "spamword99998 x" is split by a space, and a bare "推广词" lacks the number and "号".
        EXPECT_EQ(filter.Judge(kChat, u"a", {}, u"spamword99998 x, 推广词"), V::Show);
        EXPECT_EQ(filter.Judge(kChat, u"a", {}, u"主播好"), V::Show);
    }
}

// About 40 KB, where one alternation of all the words was already refused as too large.
TEST(LineFilter, APlainListOfThreeThousandFiveHundredEntriesBlocksAndHasNoProblem)
{
    LineRuleSettings rules;
    rules.blockedKeywords = importedList(3500);
    // The list must exceed 40,000 UTF-8 bytes, or the test would not reach the size it is meant
    // for.
    ASSERT_GT(rules.blockedKeywords.toUtf8().size(), 40000);
    rules.highlightedKeywords = importedList(3500);
    const CLineFilter filter(rules);
    EXPECT_TRUE(filter.Problems().empty());
    // 3498 % 3 == 0 gives the Chinese form, and 3497 % 3 == 2 gives "SpamWord3497x", matched here
    // regardless of case.
    EXPECT_EQ(filter.Judge(kChat, u"a", {}, u"推广词3498号"), V::Block);
    EXPECT_EQ(filter.Judge(kChat, u"a", {}, u"spamword3497X"), V::Block);
    EXPECT_EQ(filter.Judge(kChat, u"a", {}, u"hi"), V::Show);
}

// A thousand 'a's, the body of most of the lines in kHostile.
const QString kAs(1000, u'a');

struct HostileCase {
    const char* label;
    QString expression;
    QString line;
};

// Each expression nearly matches its line but fails at the end (a '!' or a 'b' where the pattern
// wants '$', 'y' or 'c'), so a backtracking matcher tries a great many ways before it gives up.
const std::vector<HostileCase> kHostile = {
    {"alternatives of one and two", "(a|aa)+$", kAs + u'!'},
    {"nested pluses", "(a+)+$", kAs + u'!'},
    {"nested pluses of x", "(x+x+)+y", QString(1000, u'x') + QStringLiteral("!y")},
    {"nested stars", "(a*)*b", kAs + QStringLiteral("cb")},
    {"a bounded loop at every start", "(a|aa){1,14}c", kAs + QStringLiteral("bc")},
};

class HostileExpressionInAList : public ::testing::TestWithParam<HostileCase> {};

// A blocked expression that exceeds its steps on the flood's lines: each line is judged within the
// bound (and passes, as far as that expression goes), the list's other entries still block, and
// after kStrikes lines the expression is turned off and named, and costs nothing more.
TEST_P(HostileExpressionInAList, IsJudgedWithinItsBoundThenTurnedOffAndNamed)
{
    const HostileCase& c = GetParam();
    LineRuleSettings rules;
    rules.keywordsAreRegex = true;
    rules.blockedKeywords = QStringLiteral("spam\n") + c.expression + QStringLiteral("\n\\d{5}");
    const CLineFilter filter(rules);
    ASSERT_TRUE(filter.Problems().empty());
    const auto turnedOff = [&] {
        const std::vector<RuleProblem> problems = filter.Problems();
        return problems.size() == 1 && problems[0].line == 2 && problems[0].entry == c.expression &&
               problems[0].reason == CKeywordList::TurnedOffReason();
    };
    // For kStrikes lines, the expression runs to its bound without finishing, so the line passes
    // as far as that expression is concerned, and it is not yet reported.
    for (int line = 1; line <= CKeywordList::kStrikes; ++line) {
        EXPECT_FALSE(turnedOff()) << "before line " << line;
        std::uint32_t steps = 0;
        EXPECT_EQ(filter.Judge(kChat, u"a", {}, c.line, &steps), V::Show) << "line " << line;
        EXPECT_GT(steps, CBoundedExpression::kMaxSteps / 2) << "line " << line;  // it took its bound
        EXPECT_LE(steps, CBoundedExpression::kMaxSteps + 1000) << "line " << line;
    }
    EXPECT_TRUE(turnedOff());
    EXPECT_EQ(filter.TurnedOffCount(), 1);
    std::uint32_t steps = 0;
    // Once turned off, the expression is skipped and the line costs fewer than 1000 steps.
    EXPECT_EQ(filter.Judge(kChat, u"a", {}, c.line, &steps), V::Show);
    EXPECT_LT(steps, 1000u);
    // The list's other entries still work: "spam" at the end of the line and five digits each
    // block.
    EXPECT_EQ(filter.Judge(kChat, u"a", {}, c.line + QStringLiteral(" spam"), &steps), V::Block);
    EXPECT_EQ(filter.Judge(kChat, u"a", {}, u"call 12345", &steps), V::Block);
    // The next compile of the same expression in this run starts with it off.
    const CLineFilter again(rules, filter.TurnedOffKeys());
    EXPECT_EQ(again.TurnedOffCount(), 1);
    EXPECT_EQ(again.Problems().size(), 1u);
    again.Judge(kChat, u"a", {}, c.line, &steps);
    EXPECT_LT(steps, 1000u);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileExpressionInAList, ::testing::ValuesIn(kHostile),
                         [](const auto& instance) { return test::TestName(instance.param.label); });

// Many hostile expressions cost a line no more than kLineSteps all together: the ones the line's
// steps do not reach leave it unjudged (no strike), until the others are turned off.
TEST(LineFilter, ALinesExpressionsCostAtMostTheLinesSteps)
{
    constexpr int kHostileCount = 30;
    LineRuleSettings rules;
    rules.keywordsAreRegex = true;
    for (int i = 0; i < kHostileCount; ++i)
        rules.blockedKeywords += QStringLiteral("(a|aa)+$(?#%1)\n").arg(i);  // each its own entry
    rules.blockedKeywords += QStringLiteral("a!$");                          // the last entry matches the flood's lines
    const CLineFilter filter(rules);
    const QString line = kAs + u'!';
    int shown = 0;
    for (int i = 0; i < 20; ++i) {
        std::uint32_t steps = 0;
        const LineVerdict verdict = filter.Judge(kChat, u"a", {}, line, &steps);
        // However many expressions are pending, the total for one line never passes kLineSteps.
        EXPECT_LE(steps, CLineFilter::kLineSteps) << "line " << i;
        if (verdict == V::Block)
            break;
        ++shown;
    }
    // The line's steps reach ten expressions' bounds: each line strikes ten, and the last entry
    // blocks once they are all off.
    constexpr int kReached = CLineFilter::kLineSteps / CBoundedExpression::kMaxSteps;
    // With the ten that the existing comment names, 30 / 10 = 3 groups, each taking kStrikes shown
    // lines before it is off; after that, "a!$" blocks.
    EXPECT_EQ(shown, kHostileCount / kReached * CKeywordList::kStrikes);
    EXPECT_EQ(filter.TurnedOffCount(), kHostileCount);
}

TEST(LineFilter, ExpressionsBeyondTheCapAreNamedOnceWithTheirCount)
{
    LineRuleSettings rules;
    rules.keywordsAreRegex = true;
    // 200 more expression entries than the cap allows, each on its own line.
    for (int i = 0; i < CKeywordList::kMaxExpressions + 200; ++i)
        rules.blockedKeywords += QStringLiteral("^w%1\\d$\n").arg(i);
    // A plain word after all the expressions is not counted against the cap and still blocks.
    rules.blockedKeywords += QStringLiteral("plainword");  // words do not count
    const CLineFilter filter(rules);
    const std::vector<RuleProblem> problems = filter.Problems();
    ASSERT_EQ(problems.size(), 1u);
    // The one problem names the first entry past the cap, line kMaxExpressions + 1, and its reason
    // gives the counts.
    EXPECT_EQ(problems[0].line, CKeywordList::kMaxExpressions + 1);
    EXPECT_TRUE(problems[0].reason.contains(QStringLiteral("1000"))) << problems[0].reason.toStdString();
    EXPECT_TRUE(problems[0].reason.contains(QStringLiteral("200"))) << problems[0].reason.toStdString();
    // "w" + (kMaxExpressions - 1) + "7" matches the last entry inside the cap; the next number's
    // entry is past the cap, so that line is shown.
    EXPECT_EQ(filter.Judge(kChat, u"a", {}, QStringLiteral("w%1").arg(CKeywordList::kMaxExpressions - 1) + u'7'),
              V::Block);
    EXPECT_EQ(filter.Judge(kChat, u"a", {}, QStringLiteral("w%1").arg(CKeywordList::kMaxExpressions) + u'7'), V::Show);
    EXPECT_EQ(filter.Judge(kChat, u"a", {}, u"a PLAINWORD"), V::Block);
}

}  // namespace
}  // namespace zandrel
