// The lists page's problems: a streamer's entries shown as text (never as markup), cut to a
// readable length, the first few one by one and the rest counted, so that a list of a hundred
// thousand bad entries neither floods the box nor takes the UI thread to lay out.

#include <gtest/gtest.h>

#include <vector>

#include "app/settings/ListsPage.h"
#include "linerules/LineFilter.h"

namespace zandrel {
namespace {

TEST(ListsPage, ProblemsAreTextTheFirstFewShownAndTheRestCounted)
{
    CListsPage page(AppSettings{});
    std::vector<RuleProblem> problems;
    const QString entry = QStringLiteral("<b>big</b><img src=x>") + QString(200, u'y');
    for (int line = 1; line <= 1200; ++line)
        problems.push_back({CLineFilter::kBlockedKeywordsName, line, entry, QStringLiteral("原因")});
    page.ShowRuleProblems(problems);
    EXPECT_TRUE(page.Problems().isVisibleTo(&page));
    EXPECT_EQ(page.Problems().textFormat(), Qt::PlainText);
    const QStringList lines = page.Problems().text().split(u'\n');
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(CListsPage::kShownProblems + 1));
    EXPECT_EQ(lines[0], QStringLiteral("屏蔽关键词 第 1 行“") + entry.left(CListsPage::kShownEntryLength) +
                            QStringLiteral("…”无法使用：原因"));
    EXPECT_TRUE(lines[CListsPage::kShownProblems - 1].startsWith(
        QStringLiteral("屏蔽关键词 第 %1 行").arg(CListsPage::kShownProblems)));
    EXPECT_EQ(lines.back(), QStringLiteral("另有 %1 处无法使用").arg(1200 - CListsPage::kShownProblems));
    // A short entry whole; none at all hides the line.
    page.ShowRuleProblems({{CLineFilter::kHighlightedKeywordsName, 3, QStringLiteral("(%1"), QStringLiteral("%2")}});
    EXPECT_EQ(page.Problems().text(), QStringLiteral("高亮关键词 第 3 行“(%1”无法使用：%2"));
    page.ShowRuleProblems({});
    EXPECT_FALSE(page.Problems().isVisibleTo(&page));
}

}  // namespace
}  // namespace zandrel
