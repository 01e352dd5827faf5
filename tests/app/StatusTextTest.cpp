// What the status line says for each state of the session.

#include <gtest/gtest.h>

#include <utility>

#include "app/StatusText.h"

namespace zandrel {
namespace {

struct StatusCase {
    StatusLine status;
    QString text;
};

TEST(StatusText, EachStateInTheProgramsWording)
{
    using State = StatusLine::State;
    // In these cases a zero delay drops the seconds: Reconnect(123, 1, 0) names only the attempt,
    // and Retry(…, 3, 0) says the retry is under way. The LookingUp text leaves out the room, and
    // Connected prints -5 as it is.
    const StatusCase cases[] = {
        {StatusLine::Idle(), QStringLiteral("未连接")},
        {StatusLine::Of(State::LookingUp, 123), QStringLiteral("正在获取直播室服务地址...")},
        {StatusLine::Of(State::Joining, 123), QStringLiteral("正在加入直播室 123...")},
        {StatusLine::Of(State::Connected, -5), QStringLiteral("已连接直播室 -5")},
        {StatusLine::Reconnect(123, 1, 0), QStringLiteral("正在重连…（第 1 次）")},
        {StatusLine::Reconnect(123, 4, 8), QStringLiteral("正在重连…（第 4 次，8 秒后）")},
        {StatusLine::Failure(123, QStringLiteral("连接请求被拒绝！")), QStringLiteral("连接请求被拒绝！")},
        {StatusLine::Retry(123, QStringLiteral("无法获取直播室服务地址！"), 2, 5),
         QStringLiteral("无法获取直播室服务地址！5 秒后第 2 次重试")},
        {StatusLine::Retry(123, QStringLiteral("连接房间失败！"), 3, 0),
         QStringLiteral("连接房间失败！正在第 3 次重试…")},
        // A "%" in a failure's text is text, not a place for the numbers after it.
        {StatusLine::Retry(123, QStringLiteral("%1%2！"), 4, 6), QStringLiteral("%1%2！6 秒后第 4 次重试")},
    };
    for (const StatusCase& c : cases) {
        // Each failure is labelled with its expected text, so a mismatch shows which case it came
        // from.
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(StatusText(c.status), c.text);
    }
}

// What the desktop's notifications say of the session.
TEST(StatusText, NewsInTheProgramsWording)
{
    // Each pair holds the produced text first and the expected text second. BackNews(…, true)
    // words a reconnection, and false words a first connection. Every notification here names its
    // room.
    const std::pair<QString, QString> cases[] = {
        {RoomFailureText(902, QStringLiteral("连接请求被拒绝！")), QStringLiteral("直播室 902：连接请求被拒绝！")},
        {StartRetryNews(123, QStringLiteral("无法获取直播室服务地址！"), 1),
         QStringLiteral("直播室 123：无法获取直播室服务地址！1 秒后自动重试")},
        {OutageNews(123, 10), QStringLiteral("直播室 123 的连接已中断 10 秒，正在自动重连")},
        {BackNews(123, true), QStringLiteral("已重新连接直播室 123")},
        {BackNews(123, false), QStringLiteral("已连接直播室 123")},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace zandrel
