#include "app/SessionController.h"

#include <cstdio>

#include "app/RoomFeatures.h"
#include "app/RoomNumber.h"
#include "base/TextCodec.h"
#include "overlay/BubbleDlg.h"
#include "platform/OverlayDisplay.h"
#include "room/RoomModel.h"
#include "session/ProtocolTexts.h"
#include "session/SessionStatus.h"

namespace zandrel {

CSessionController::CSessionController(CRoomModel& room, CRoomFeatures& features, CBubbleDlg& overlay,
                                       IOverlayDisplay& display, std::function<void(const QString&)> balloon)
    : m_room(room), m_features(features), m_overlay(overlay), m_display(display), m_balloon(std::move(balloon)),
      m_hWnd(RegisterWindow(*this)), m_sessionSink(room.Queue(), room.Handle(), m_hWnd), m_barrage(m_sessionSink)
{
    connect(&m_notification, &CDesktopNotification::failed, this, [](const QString& why) {
        std::fprintf(stderr, "zandrel: no desktop notification (%s); the screen tells it\n", qPrintable(why));
    });
    connect(&m_series, &CReconnectSeries::changed, this, [this] {
        if (m_series.Active())
            SetStatus(SeriesStatus());
    });
    connect(&m_series, &CReconnectSeries::news, this, &CSessionController::OnSeriesNews);
    m_lookupRetry.setSingleShot(true);
    connect(&m_lookupRetry, &QTimer::timeout, this, &CSessionController::StartLookup);
    m_overlayNoteTimer.setSingleShot(true);
    connect(&m_overlayNoteTimer, &QTimer::timeout, this, [this] {
        // The overlay was shown for the note alone: unless a session has needed it since, it goes.
        m_strFootNotice.clear();
        SetStatus(m_statusLine);
        if (!Active())
            m_overlay.hide();
    });
    connect(&m_room, &CRoomModel::linesBlocked, this, [this](int count) {
        m_nBlocked += count;
        emit statusChanged();
    });
}

CSessionController::~CSessionController()
{
    StopAll();
    UnregisterWindow(m_hWnd);
}

void CSessionController::Connect(const QString& roomText, bool retries, bool clearOnNewRoom)
{
    ZANDREL_ASSERT_UI_THREAD();
    if (m_bLookingUp)
        return;
    // Whatever the lookup brings, the old session (or the old start's retries) is over.
    m_lookupRetry.stop();
    m_barrage.UserStop();
    m_series.End();
    m_strFootNotice.clear();
    m_overlayNoteTimer.stop();
    m_failureNote.hide();  // a note of an earlier failure is no news for this room
    m_lookupBackoff.Reset();
    m_bStartRetries = retries;
    m_bJoined = false;

    // The lookup runs off this thread; the controls wait for it, the window stays alive.
    emit controlsFree(false);
    m_roomText = roomText;
    m_nRoom = RoomNumberFromText(WideToAnsi(roomText.toStdU16String()));
    // The old session is stopped: the room marks where the new room's lines begin.
    m_room.BeginRoom(m_nRoom, clearOnNewRoom);
    m_nBlocked = 0;
    m_features.SetRoom(m_nRoom);
    SetStatus(StatusLine::Of(StatusLine::State::LookingUp, m_nRoom));
    StartLookup();
}

void CSessionController::StartLookup()
{
    m_bLookingUp = true;
    if (m_series.Active())
        m_series.UnderWay();  // a start's retry: the status line says which
    const unsigned lookup = ++m_nLookup;
    // Lookup thread: the result waits in the mailbox, as everything a plain thread tells the UI
    // thread does; a controller that is gone by then drops it.
    m_lookup.Start([results = m_lookupResults.MakeSender(), lookup](const CChatServerLookupTask::Result& result) {
        results.Post(lookup, result);
    });
}

void CSessionController::RetryLookup(const QString& failure)
{
    const std::chrono::milliseconds delay = m_lookupBackoff.NextDelay(false);
    m_lookupRetry.start(delay);
    // The overlay shows, so that its foot (what failed, and when the next try is) can be read over
    // the game.
    m_overlay.show();
    m_series.Next(m_lookupBackoff.Attempt(), delay, failure);
}

void CSessionController::OnLookupDone(unsigned lookup, const CChatServerLookupTask::Result& result)
{
    ZANDREL_ASSERT_UI_THREAD();
    if (!m_bLookingUp || lookup != m_nLookup)
        return;  // a lookup abandoned by a stop
    m_bLookingUp = false;
    if (!result.ok) {
        const QString error = QString::fromStdU16String(result.errorText);
        if (m_bStartRetries) {
            RetryLookup(error);
            return;
        }
        SetStatus(StatusLine::Failure(m_nRoom, error));
        emit controlsFree(true);
        ReportFailure(error);
        return;
    }
    m_lookupBackoff.Reset();
    m_barrage.SetHost(result.host);
    m_barrage.SetPort(result.port);
    m_barrage.SetRoom(m_nRoom);
    m_barrage.SetRetryFirstConnection(m_bStartRetries);
    if (!m_barrage.Start()) {
        SetStatus(StatusLine::Idle());
        emit controlsFree(true);
    }
    // The room is remembered once the server has let the session in (see OnBarrageStatus): a
    // refused room is no room to come back to.
}

void CSessionController::StopAll()
{
    m_lookup.Cancel();
    m_bLookingUp = false;
    m_lookupRetry.stop();
    m_barrage.UserStop();
    m_series.End();
    m_strFootNotice.clear();
}

void CSessionController::Disconnect()
{
    ZANDREL_ASSERT_UI_THREAD();
    // Promptly, as closing is: then the overlay goes, with whatever the session had queued for it,
    // and the room can be changed.
    StopAll();
    m_room.Queue().Clear();
    // Nothing of the session's comes now: the repeats' runs end. (Not at every stop: where the
    // overlay still takes what the session queued, at a new room or a close, they end after that,
    // at the new room or the program's end, so that no run is logged twice.)
    m_features.EndRepeatRuns();
    m_overlay.hide();
    SetStatus(StatusLine::Idle());
    emit controlsFree(true);
}

void CSessionController::SetStatus(StatusLine status)
{
    m_statusLine = std::move(status);
    // One story in both places: while the session is away from the room, the overlay (which the
    // streamer watches) says what the status line says, in the warning colour once that is news.
    // Otherwise it may tell a failure that no notification service told.
    const bool away =
        m_statusLine.state == StatusLine::State::Reconnecting || m_statusLine.state == StatusLine::State::Retrying;
    if (away)
        m_overlay.SetStatusStrip(StatusText(m_statusLine), m_series.Told());
    else
        m_overlay.SetStatusStrip(m_strFootNotice, !m_strFootNotice.isEmpty());
    emit statusChanged();
}

StatusLine CSessionController::SeriesStatus() const
{
    if (m_series.Failure().isEmpty())
        return StatusLine::Reconnect(m_nRoom, m_series.Attempt(), m_series.SecondsLeft());
    return StatusLine::Retry(m_nRoom, m_series.Failure(), m_series.Attempt(), m_series.SecondsLeft());
}

void CSessionController::OnSeriesNews()
{
    if (m_series.Failure().isEmpty()) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_series.Lasted()).count();
        TellNews(OutageNews(m_nRoom, static_cast<int>(seconds)));
    } else {
        TellNews(StartRetryNews(m_nRoom, m_series.Failure(), m_series.SecondsLeft()));
    }
    SetStatus(m_statusLine);  // the foot takes the warning colour
}

void CSessionController::ReportFailure(const QString& text)
{
    // The notification first: the box waits for the streamer's answer.
    Notify(text, [this, text] { TellOnScreen(text); });
    emit failed(text);
}

void CSessionController::TellNews(const QString& text)
{
    // While the session is away from the room the overlay shows, and its foot says it already.
    Notify(text, [this, text] { m_balloon(text); });
}

void CSessionController::Notify(const QString& text, std::function<void()> fallback)
{
    if (m_notify)
        m_notify(text);
    else
        m_notification.Show(kCaption, text, std::move(fallback));
}

void CSessionController::TellOnScreen(const QString& text)
{
    ZANDREL_ASSERT_UI_THREAD();
    // No notification service answered, and a fullscreen game hides the box and the tray's
    // balloon: what the streamer looks at over the game says it.
    m_balloon(text);
    if (m_overlay.isVisible()) {
        m_strFootNotice = text;
        SetStatus(m_statusLine);
        return;
    }
    if (m_display.Kind() == OverlayDisplayKind::LayerShell) {
        // No window of ours shows above a fullscreen game there but the overlay's layer surface:
        // the overlay itself is the note, for the note's time.
        m_strFootNotice = text;
        SetStatus(m_statusLine);
        m_overlay.show();
        m_overlayNoteTimer.start(CFailureNote::kShownMs);
        return;
    }
    m_failureNote.Tell(text, m_overlay.frameGeometry());
}

LRESULT CSessionController::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    ZANDREL_ASSERT_UI_THREAD();
    switch (message) {
    case WM_BARRAGE_FAIL:
        return OnBarrageFail(wParam);
    case WM_BARRAGE_STATUS:
        return OnBarrageStatus(wParam, lParam);
    default:
        return 0;
    }
}

LRESULT CSessionController::OnBarrageStatus(WPARAM wParam, LPARAM lParam)
{
    // A session that has been stopped since it posted this is old news.
    if (!m_barrage.IsRunning() || m_barrage.Failed())
        return 0;
    switch (static_cast<SessionStatus>(wParam)) {
    case SessionStatus::Joining:
        // A join that is one of a reconnect series (or of a start's retries) is that try under way.
        if (m_series.Active())
            m_series.UnderWay();
        else
            SetStatus(StatusLine::Of(StatusLine::State::Joining, m_nRoom));
        break;
    case SessionStatus::Connected: {
        const bool afterOutage = m_series.Failure().isEmpty();
        const bool told = m_series.End();
        m_bJoined = true;
        SetStatus(StatusLine::Of(StatusLine::State::Connected, m_nRoom));
        if (told)
            TellNews(BackNews(m_nRoom, afterOutage));  // the streamer was told it was away
        emit joined(m_roomText);
        break;
    }
    case SessionStatus::Reconnecting: {
        // Before the room was first joined, this is a start's first connection that failed (a
        // start that retries it): what failed is told with the countdown, over the game.
        const bool startRetries = m_bStartRetries && !m_bJoined;
        if (startRetries)
            m_overlay.show();
        m_series.Next(ReconnectAttempt(lParam), std::chrono::milliseconds(ReconnectDelayMs(lParam)),
                      startRetries ? QString::fromStdU16String(texts::kConnectFailed) : QString());
        break;
    }
    }
    return 0;
}

LRESULT CSessionController::OnBarrageFail(WPARAM wParam)
{
    // A report from a session that has been stopped and started again since is old news.
    if (wParam != 1 || !m_barrage.Failed())
        return 0;
    const QString reason = QString::fromStdU16String(m_sessionSink.FailureReason());
    // A start that joined by itself may have no window in sight: its failure names the room.
    const QString error = m_bStartRetries ? RoomFailureText(m_nRoom, reason) : reason;
    m_series.End();
    SetStatus(StatusLine::Failure(m_nRoom, error));
    m_barrage.UserStop();
    m_features.EndRepeatRuns();
    emit controlsFree(true);
    ReportFailure(error);
    return 0;
}

}  // namespace zandrel
