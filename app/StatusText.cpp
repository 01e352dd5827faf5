/*
 * Turns a StatusLine into the status line's Chinese wording, choosing the text by its state, and
 * builds the texts of the desktop's notifications for a start's failure or retry, an outage and a
 * return to the room, each naming the room.
 */
#include "app/StatusText.h"

namespace zandrel {

QString StatusText(const StatusLine& status)
{
    switch (status.state) {
    case StatusLine::State::Idle:
        return QStringLiteral("未连接");
    case StatusLine::State::LookingUp:
        return QStringLiteral("正在获取直播室服务地址...");
    case StatusLine::State::Joining:
        return QStringLiteral("正在加入直播室 %1...").arg(status.room);
    case StatusLine::State::Connected:
        return QStringLiteral("已连接直播室 %1").arg(status.room);
    case StatusLine::State::Reconnecting:
        // A count of 0 or less means the try is under way, so no countdown is shown.
        if (status.seconds <= 0)
            return QStringLiteral("正在重连…（第 %1 次）").arg(status.attempt);
        return QStringLiteral("正在重连…（第 %1 次，%2 秒后）").arg(status.attempt).arg(status.seconds);
    case StatusLine::State::Retrying:
        // The failure's text ends in its "！". (One arg call for all: a "%" in a text is no place
        // for the next.)
        if (status.seconds <= 0)
            return QStringLiteral("%1正在第 %2 次重试…").arg(status.failure, QString::number(status.attempt));
        // For example failure "X！", seconds 5, attempt 2 gives "X！5 秒后第 2 次重试".
        return QStringLiteral("%1%2 秒后第 %3 次重试")
            .arg(status.failure, QString::number(status.seconds), QString::number(status.attempt));
    case StatusLine::State::Failed:
        return status.failure;
    }
    // Reached only by a state value outside the enumerators, giving an empty line.
    return {};
}

QString RoomFailureText(int room, const QString& failure)
{
    // Both values go in one arg call, so a "%" in the failure is never taken as a place marker.
    return QStringLiteral("直播室 %1：%2").arg(QString::number(room), failure);
}

QString StartRetryNews(int room, const QString& failure, int seconds)
{
    return RoomFailureText(room, failure) + QStringLiteral("%1 秒后自动重试").arg(seconds);
}

QString OutageNews(int room, int seconds)
{
    return QStringLiteral("直播室 %1 的连接已中断 %2 秒，正在自动重连").arg(room).arg(seconds);
}

QString BackNews(int room, bool afterOutage)
{
    return (afterOutage ? QStringLiteral("已重新连接直播室 %1") : QStringLiteral("已连接直播室 %1")).arg(room);
}

}  // namespace zandrel
