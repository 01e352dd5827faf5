#pragma once

#include <chrono>

#include <QObject>
#include <QString>
#include <QTimer>

namespace zandrel {

// The main window's side of a time away from the room: a reconnect series after the connection to
// a joined room dropped, or a start that the streamer did not make at the window and that has not
// got into the room yet (its lookup or its first connection failed), trying again. It counts the
// wait for the next try down a second at a time, and tells once when the time away has become
// news for a streamer in a game: at once for a failed start, after kNewsAfter for a drop (most
// drops end sooner, by themselves). UI thread.
class CReconnectSeries : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kNewsAfter{10000};

    explicit CReconnectSeries(QObject* parent = nullptr);
    // The next try is number `attempt`, in `delay`. The first call begins the series. `failure` says
    // what failed for a start that has not got in; empty for a drop.
    void Next(int attempt, std::chrono::milliseconds delay, const QString& failure = {});
    // The try has begun: no more counting down until the next.
    void UnderWay();
    // The room is joined again, or the session has ended: the series is over, untold if it was not
    // told yet. True when it had been told as news (so that its end is news too).
    bool End();

    bool Active() const { return m_nAttempt > 0; }
    int Attempt() const { return m_nAttempt; }
    // Whole seconds to the next try, rounded up; 0 while it is due or under way.
    int SecondsLeft() const;
    // What failed, for a start that has not got in; empty for a drop.
    const QString& Failure() const { return m_strFailure; }
    // The series has been told as news, and stays so until it ends.
    bool Told() const { return m_bTold; }
    // How long the series has lasted.
    std::chrono::milliseconds Lasted() const;
    // For tests: how long a drop lasts before it is news.
    void SetNewsAfter(std::chrono::milliseconds after) { m_newsAfter = after; }

signals:
    // The attempt, or the seconds to the next try, changed.
    void changed();
    // The series has become news; once per series.
    void news();

private:
    void OnCountdown();
    void OnNews();

    int m_nAttempt = 0;
    QString m_strFailure;
    bool m_bTold = false;
    std::chrono::steady_clock::time_point m_began;
    std::chrono::steady_clock::time_point m_dueAt;
    std::chrono::milliseconds m_newsAfter = kNewsAfter;
    QTimer m_countdown;
    QTimer m_newsTimer;
};

}  // namespace zandrel
