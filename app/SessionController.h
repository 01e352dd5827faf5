#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QObject>
#include <QString>
#include <QTimer>

#include "app/ReconnectSeries.h"
#include "app/StatusText.h"
#include "base/PostedResult.h"
#include "base/WindowMessage.h"
#include "lookup/ChatServerLookupTask.h"
#include "overlay/FailureNote.h"
#include "platform/DesktopNotification.h"
#include "session/Barrage.h"
#include "session/ReconnectBackoff.h"
#include "session/WindowSessionSink.h"

namespace zandrel {

class CBubbleDlg;
class CRoomFeatures;
class CRoomModel;
class IOverlayDisplay;

// The connect command and all that follows it, without a window of its own: the chat-server lookup
// (on a thread of its own), the session and its sink, a start's retries and the countdown of a time
// away from the room, the status of it all, and failures told where a streamer in a full-screen
// game sees them (a desktop notification, or the overlay's foot, a note in its place, the tray's
// balloon). A start that the streamer did not make at the window (auto-connect, `--connect N`)
// does not end at a failed lookup or first connection: it tries again, as an outage does. The main
// window asks, and shows what this reports; so do the tray and another start's commands, through
// it. UI thread; the session reaches it with WM_BARRAGE_STATUS and WM_BARRAGE_FAIL, the lookup
// by a posted result.
class CSessionController : public QObject, public IMessageReceiver {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("提示");

    // The session's lines go into `room`'s queue, and `overlay` (shown by `display`) shows them;
    // all three, and `features`, outlive this. `balloon` shows a text in the tray's balloon.
    CSessionController(CRoomModel& room, CRoomFeatures& features, CBubbleDlg& overlay, IOverlayDisplay& display,
                       std::function<void(const QString&)> balloon);
    ~CSessionController() override;
    CSessionController(const CSessionController&) = delete;
    CSessionController& operator=(const CSessionController&) = delete;

    // The connect command for the room whose digits are `roomText`. `retries`: from a start that
    // joins by itself. `clearOnNewRoom`: the overlay starts empty instead of marking the new room.
    // Nothing while a lookup is under way (an Enter while the controls wait for it).
    void Connect(const QString& roomText, bool retries, bool clearOnNewRoom);
    // 断开: whatever runs ends at once, the overlay goes with what the session had queued for it.
    void Disconnect();
    // Ends whatever runs: a lookup in progress, a start's retries and the session.
    void StopAll();
    // A lookup, a lookup's retry or a session is under way: 断开 ends it.
    bool Active() const { return m_bLookingUp || m_lookupRetry.isActive() || m_barrage.IsRunning(); }
    bool LookingUp() const { return m_bLookingUp; }
    const StatusLine& Status() const { return m_statusLine; }
    // Lines the block list kept out since the last connect command.
    long long BlockedSinceConnect() const { return m_nBlocked; }

    LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    CBarrage& Session() { return m_barrage; }
    CReconnectSeries& Series() { return m_series; }
    const CFailureNote& Note() const { return m_failureNote; }
    CDesktopNotification& Notification() { return m_notification; }
    // For tests: how failures and news reach the desktop instead of a desktop notification (whose
    // fallback is the screen's: TellOnScreen). An empty hook gives the notification back.
    void SetNotifyHook(std::function<void(const QString&)> hook) { m_notify = std::move(hook); }

signals:
    // Status() or BlockedSinceConnect() changed.
    void statusChanged();
    // The room field and 连接 take input again (true), or wait while a lookup or a session runs.
    void controlsFree(bool free);
    // A failure that the streamer answers: told on the desktop already, the window's box says it.
    void failed(const QString& text);
    // The server let the session into the room of `roomText`: a room to come back to.
    void joined(const QString& roomText);

private:
    LRESULT OnBarrageFail(WPARAM wParam);
    LRESULT OnBarrageStatus(WPARAM wParam, LPARAM lParam);
    void StartLookup();
    void OnLookupDone(unsigned lookup, const CChatServerLookupTask::Result& result);
    // A start's lookup failed: the next one after the back-off's wait.
    void RetryLookup(const QString& failure);
    // The status, and the overlay's foot while the session is away from the room.
    void SetStatus(StatusLine status);
    // The reconnect series' attempt and time left (counted down each second), or what failed.
    StatusLine SeriesStatus() const;
    // The time away from the room has become news: a notification, and the warning colour.
    void OnSeriesNews();
    // A failure: told where a streamer in a full-screen game sees it, then in the window's box.
    void ReportFailure(const QString& text);
    // News of the session for the desktop's notifications (the tray's balloon where none answers).
    void TellNews(const QString& text);
    void Notify(const QString& text, std::function<void()> fallback);
    // A failure where no notification service answered: the overlay's foot where the overlay
    // shows, otherwise a note in its place (on a layer shell, the overlay itself for the note's
    // time); the tray's balloon too.
    void TellOnScreen(const QString& text);

    CRoomModel& m_room;
    CRoomFeatures& m_features;
    CBubbleDlg& m_overlay;
    IOverlayDisplay& m_display;
    std::function<void(const QString&)> m_balloon;
    // This controller as the session's failures and states reach it (registered first, so that the
    // session's sink can name it).
    HWND m_hWnd;
    // The session's news: the room's queue, and window messages to this controller.
    CWindowSessionSink m_sessionSink;
    CBarrage m_barrage;
    StatusLine m_statusLine;
    CDesktopNotification m_notification{QDBusConnection::sessionBus()};
    std::function<void(const QString&)> m_notify;
    // The connect command's lookup, and which one is awaited (later results of an abandoned one are
    // ignored).
    CChatServerLookupTask m_lookup;
    bool m_bLookingUp = false;
    unsigned m_nLookup = 0;
    // Where the lookup thread leaves its result for the UI thread; an older lookup's late result
    // never replaces a newer one's.
    CPostedResult<CChatServerLookupTask::Result> m_lookupResults{
        [this](std::uint64_t lookup, const CChatServerLookupTask::Result& result) {
            OnLookupDone(static_cast<unsigned>(lookup), result);
        }};
    QString m_roomText;  // the connect command's room, as the field gave it
    int m_nRoom = 0;
    // The connect command came from a start that joins by itself: failures of the lookup and the
    // first connection are tried again, and the rest name the room.
    bool m_bStartRetries = false;
    bool m_bJoined = false;  // the session has been in the room since the connect command
    // A start's lookups, tried again with the session's back-off rule (this one the UI thread's).
    CReconnectBackoff m_lookupBackoff;
    QTimer m_lookupRetry;
    // A time away from the room: a reconnect series, or a start's retries.
    CReconnectSeries m_series;
    // A failure told on the overlay's foot, until the next connect or 断开.
    QString m_strFootNotice;
    CFailureNote m_failureNote;
    QTimer m_overlayNoteTimer;  // on a layer shell: the overlay shown as the note, for the note's time
    long long m_nBlocked = 0;
};

}  // namespace zandrel
