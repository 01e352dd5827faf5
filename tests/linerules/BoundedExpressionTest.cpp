// A streamer's expression at a bounded cost: expressions that backtrack without end on a flood's
// line end as exceeded within their steps (a count, the same on every machine), and expressions
// that need few steps find what they should.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linerules/BoundedExpression.h"
#include "support/ParamNames.h"

namespace zandrel {
namespace {

using Outcome = CBoundedExpression::Outcome;

const QString kAs(1000, u'a');

struct ExpressionCase {
    const char* label;
    QString expression;
    QString text;
    Outcome outcome;
};

// The flood's lines of 1,000 'a's, ended so that each expression fails only after trying every way.
const std::vector<ExpressionCase> kHostile = {
    {"alternatives of one and two", "(a|aa)+$", kAs + u'!', Outcome::Exceeded},
    {"nested pluses", "(a+)+$", kAs + u'!', Outcome::Exceeded},
    {"nested pluses of x", "(x+x+)+y", QString(1000, u'x') + QStringLiteral("!y"), Outcome::Exceeded},
    {"nested stars", "(a*)*b", kAs + QStringLiteral("cb"), Outcome::Exceeded},
    {"three levels", "((a+)*)*b", kAs + QStringLiteral("cb"), Outcome::Exceeded},
    {"two pluses in a loop", "(?:a+a+)+b", kAs + QStringLiteral("cb"), Outcome::Exceeded},
    // Each start costs less than the library's own limit, which starts again at every start: only
    // a count over the whole match bounds it (8 s a line without one).
    {"a bounded loop at every start", "(a|aa){1,14}c", kAs + QStringLiteral("bc"), Outcome::Exceeded},
    {"a back-reference", "(.*)\\1(?:!x|!y)", kAs + QStringLiteral("!z"), Outcome::Exceeded},
    {"a look-ahead in a loop", "(?:(?=.*x)a)+(?:!x|!y)", kAs + QStringLiteral("!z"), Outcome::Exceeded},
};

const std::vector<ExpressionCase> kFew = {
    {"the flood's line itself matches at once", "(a|aa)+$", kAs, Outcome::Match},
    {"digits", "\\d{3,}", QStringLiteral("call 12345"), Outcome::Match},
    {"any case", "SPAM", QStringLiteral("no spam!"), Outcome::Match},
    {"Chinese", "加.{0,3}群", QStringLiteral("快加我们的群"), Outcome::Match},
    {"no match on a long line", ".*foo.*bar", QString(1000, u'f'), Outcome::NoMatch},
    {"a lone surrogate does not stop the match", "b", QStringLiteral("a") + QChar(0xD800) + u'b', Outcome::Match},
    {"a lone surrogate is no character", "a.b", QStringLiteral("a") + QChar(0xD800) + u'b', Outcome::NoMatch},
    {"an empty text", "x*", QString(), Outcome::Match},
};

class HostileExpressions : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(HostileExpressions, EndAsExceededWithinTheirSteps)
{
    const ExpressionCase& c = GetParam();
    const CBoundedExpression expression(c.expression);
    ASSERT_TRUE(expression.IsValid()) << expression.Error().toStdString();
    std::uint32_t steps = 0;
    EXPECT_EQ(expression.Match(c.text, CBoundedExpression::kMaxSteps, &steps), Outcome::Exceeded);
    EXPECT_LE(steps, CBoundedExpression::kMaxSteps);
    EXPECT_GT(steps, CBoundedExpression::kMaxSteps / 2);  // it was stopped by the bound, not before
    // Any smaller bound holds as well.
    EXPECT_EQ(expression.Match(c.text, 1000, &steps), Outcome::Exceeded);
    EXPECT_LE(steps, 1000u);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileExpressions, ::testing::ValuesIn(kHostile),
                         [](const auto& instance) { return test::TestName(instance.param.label); });

class CheapExpressions : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(CheapExpressions, FindWhatTheyShouldInFewSteps)
{
    const ExpressionCase& c = GetParam();
    const CBoundedExpression expression(c.expression);
    ASSERT_TRUE(expression.IsValid()) << expression.Error().toStdString();
    std::uint32_t steps = 0;
    EXPECT_EQ(expression.Match(c.text, CBoundedExpression::kMaxSteps, &steps), c.outcome);
    EXPECT_LT(steps, CBoundedExpression::kMaxSteps / 10);
}

INSTANTIATE_TEST_SUITE_P(Table, CheapExpressions, ::testing::ValuesIn(kFew),
                         [](const auto& instance) { return test::TestName(instance.param.label); });

struct RefusedCase {
    const char* label;
    QString expression;
    QString reason;  // part of the error
};

TEST(BoundedExpression, ExpressionsThatCannotBeUsedSayWhy)
{
    const RefusedCase cases[] = {
        {"unclosed", "(abc", "第 5 个字符处"},
        {"too long", QString(CBoundedExpression::kMaxLength + 1, u'a'), "太长"},
        {"too large once compiled", "(?:a{1,1000}){1,1000}", "太大"},
        {"a single code unit, which can split a character", "a\\Cb", "\\C"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.label);
        const CBoundedExpression expression(c.expression);
        EXPECT_FALSE(expression.IsValid());
        EXPECT_TRUE(expression.Error().contains(c.reason)) << expression.Error().toStdString();
        EXPECT_EQ(expression.Match(QStringLiteral("abc")), Outcome::NoMatch);
    }
    // Just inside the bounds.
    EXPECT_TRUE(CBoundedExpression(QString(CBoundedExpression::kMaxLength, u'a')).IsValid());
    EXPECT_TRUE(CBoundedExpression(QStringLiteral("(?:a{1,10}){1,10}")).IsValid());
}

}  // namespace
}  // namespace zandrel
