#include "app/ReconnectSeries.h"

namespace zandrel {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

CReconnectSeries::CReconnectSeries(QObject* parent) : QObject(parent)
{
    m_newsTimer.setSingleShot(true);
    m_countdown.setSingleShot(true);
    // Never early (a coarse timer may be): each look finds the next whole second begun.
    m_countdown.setTimerType(Qt::PreciseTimer);
    connect(&m_newsTimer, &QTimer::timeout, this, &CReconnectSeries::OnNews);
    connect(&m_countdown, &QTimer::timeout, this, &CReconnectSeries::OnCountdown);
}

void CReconnectSeries::Next(int attempt, milliseconds delay, const QString& failure)
{
    const auto now = steady_clock::now();
    const bool begins = !Active();
    m_nAttempt = attempt > 0 ? attempt : 1;
    m_strFailure = failure;
    m_dueAt = now + delay;
    if (begins) {
        m_began = now;
        m_bTold = false;
        if (failure.isEmpty())
            m_newsTimer.start(static_cast<int>(m_newsAfter.count()));
    }
    OnCountdown();
    // A failed start is news at once: the streamer expects the chat, and nothing shows it yet.
    if (begins && !failure.isEmpty())
        OnNews();
}

void CReconnectSeries::UnderWay()
{
    m_dueAt = steady_clock::now();
    m_countdown.stop();
    emit changed();
}

bool CReconnectSeries::End()
{
    const bool told = m_bTold;
    m_nAttempt = 0;
    m_strFailure.clear();
    m_bTold = false;
    m_countdown.stop();
    m_newsTimer.stop();
    return told;
}

int CReconnectSeries::SecondsLeft() const
{
    const auto left = duration_cast<milliseconds>(m_dueAt - steady_clock::now()).count();
    return left > 0 ? static_cast<int>((left + 999) / 1000) : 0;
}

milliseconds CReconnectSeries::Lasted() const
{
    return Active() ? duration_cast<milliseconds>(steady_clock::now() - m_began) : milliseconds(0);
}

void CReconnectSeries::OnCountdown()
{
    // The next look when the whole seconds left change: the count goes down a second at a time, in
    // step with the moment the try is due.
    const auto left = duration_cast<milliseconds>(m_dueAt - steady_clock::now()).count();
    const int seconds = SecondsLeft();
    if (seconds > 0)
        m_countdown.start(static_cast<int>(left - (seconds - 1) * 1000LL));
    else
        m_countdown.stop();  // the try is due; whoever makes it says when it is under way
    emit changed();
}

void CReconnectSeries::OnNews()
{
    if (!Active() || m_bTold)
        return;
    m_bTold = true;
    emit news();
}

}  // namespace zandrel
