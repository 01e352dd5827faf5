// The main window's side of a time away from the room: the countdown to the next try, and the
// moment it becomes news.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <QTest>

#include "app/ReconnectSeries.h"

namespace zandrel {
namespace {

using namespace std::chrono_literals;

struct NewsCase {
    const char* what;
    QString failure;
    std::chrono::milliseconds newsAfter;
    bool endsFirst;  // the room is joined again before the news time
};

// A failed start is news at once; a drop once it has lasted the news time, and never when it ends
// sooner; and each series is news once, however many tries it takes.
TEST(ReconnectSeries, IsNewsOnceAtTheRightMoment)
{
    const NewsCase cases[] = {
        {"a failed start", QStringLiteral("无法获取直播室服务地址！"), 3600s, false},
        {"a drop that lasts", QString(), 300ms, false},
        {"a drop that ends first", QString(), 1500ms, true},
    };
    for (const NewsCase& c : cases) {
        SCOPED_TRACE(c.what);
        CReconnectSeries series;
        series.SetNewsAfter(c.newsAfter);
        int news = 0;
        QObject::connect(&series, &CReconnectSeries::news, [&] { ++news; });
        series.Next(1, 5000ms, c.failure);
        EXPECT_EQ(news, c.failure.isEmpty() ? 0 : 1) << "a failed start is news at once, a drop is not";
        EXPECT_TRUE(series.Active());
        EXPECT_EQ(series.Failure(), c.failure);
        if (c.endsFirst) {
            QTest::qWait(300);  // the event loop runs, well before the news time
            EXPECT_EQ(news, 0) << "a drop was news before its time";
            EXPECT_FALSE(series.End());
            QTest::qWait(1500);  // past the news time
            EXPECT_EQ(news, 0);
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return news > 0; }, 5000));
        EXPECT_TRUE(series.Told());
        series.Next(2, 100ms, c.failure);
        series.Next(3, 100ms, c.failure);
        QTest::qWait(400);
        EXPECT_EQ(news, 1);
        EXPECT_TRUE(series.End());  // its end is news too
        EXPECT_FALSE(series.Active());
        EXPECT_FALSE(series.Told());
    }
}

// The seconds to the next try go down one at a time, and a try under way has none.
TEST(ReconnectSeries, CountsDownASecondAtATime)
{
    CReconnectSeries series;
    std::vector<int> seen;
    QObject::connect(&series, &CReconnectSeries::changed, [&] { seen.push_back(series.SecondsLeft()); });
    series.Next(4, 2500ms);
    EXPECT_EQ(series.Attempt(), 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty() && seen.back() == 0; }, 10000));
    // (A timer that a loaded machine fires late may skip a second, never go back.)
    EXPECT_EQ(seen.front(), 3);
    EXPECT_NE(std::find(seen.begin(), seen.end(), 2), seen.end()) << "not counted down a second at a time";
    EXPECT_TRUE(std::is_sorted(seen.rbegin(), seen.rend()) &&
                std::adjacent_find(seen.begin(), seen.end()) == seen.end())
        << "not counted down";
    series.Next(5, 3000ms);
    EXPECT_EQ(series.SecondsLeft(), 3);
    series.UnderWay();
    EXPECT_EQ(series.SecondsLeft(), 0);
    EXPECT_EQ(series.Attempt(), 5);
}

}  // namespace
}  // namespace zandrel
