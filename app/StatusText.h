#pragma once

#include <QString>

namespace zandrel {

// What the main window's status line says the session does. The session reports its part with
// WM_BARRAGE_STATUS (see session/SessionStatus.h); the lookup, failures and stops are the main
// window's own.
struct StatusLine {
    // Retrying: a start that the streamer did not make at the window (auto-connect, `--connect N`)
    // has not got into the room yet, and tries again.
    enum class State { Idle, LookingUp, Joining, Connected, Reconnecting, Retrying, Failed };
    State state = State::Idle;
    int room = 0;
    int attempt = 0;  // Reconnecting, Retrying: which try in a row
    int seconds = 0;  // Reconnecting, Retrying: how long until it starts; 0 while it is under way
    QString failure;  // Failed: the text of the box; Retrying: what failed

    static StatusLine Idle() { return {}; }
    static StatusLine Of(State state, int room) { return {state, room, 0, 0, {}}; }
    static StatusLine Reconnect(int room, int attempt, int seconds)
    {
        return {State::Reconnecting, room, attempt, seconds, {}};
    }
    static StatusLine Retry(int room, QString failure, int attempt, int seconds)
    {
        return {State::Retrying, room, attempt, seconds, std::move(failure)};
    }
    static StatusLine Failure(int room, QString text) { return {State::Failed, room, 0, 0, std::move(text)}; }
};

// The line in the program's Chinese wording.
QString StatusText(const StatusLine& status);

// What the desktop's notifications say of the session, in the same wording. A failure that ends
// a start the streamer did not make at the window names the room, since the window that would
// show it may not be in sight.
QString RoomFailureText(int room, const QString& failure);
// A start has failed and tries again (attempt 1 in `seconds`).
QString StartRetryNews(int room, const QString& failure, int seconds);
// The connection to a joined room has been away for `seconds` and the session keeps trying.
QString OutageNews(int room, int seconds);
// The room is joined again after an outage, or at last after a failed start.
QString BackNews(int room, bool afterOutage);

}  // namespace zandrel
