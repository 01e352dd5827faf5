#include "app/ZandrelDlg.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QMenu>
#include <QShortcut>
#include <QStandardPaths>
#include <QToolTip>
#include <QWindow>

#include "app/AboutDlg.h"
#include "app/MessageBox.h"
#include "app/RoomField.h"
#include "app/RoomNumber.h"
#include "app/settings/SettingsDlg.h"
#include "app/TrayIcon.h"
#include "base/LogText.h"
#include "base/TextCodec.h"
#include "lookup/ChatServerLookup.h"
#include "overlay/DialogUnits.h"
#include "session/ProtocolTexts.h"
#include "session/SessionStatus.h"

namespace zandrel {
namespace {

// The font whose character cell (ascent plus descent) comes nearest to `cellHeight` pixels: the
// room field asks for text of that height, line spacing included, and a font's em size is smaller
// than its cell.
QFont fontWithCellHeight(QFont font, int cellHeight)
{
    int best = cellHeight;
    int bestError = INT_MAX;
    for (int pixels = cellHeight / 2; pixels <= cellHeight; ++pixels) {
        font.setPixelSize(pixels);
        const int error = std::abs(QFontMetrics(font).height() - cellHeight);
        if (error < bestError) {
            best = pixels;
            bestError = error;
        }
    }
    font.setPixelSize(best);
    return font;
}

// Whether a window takes the keyboard when it shows. Qt hands WA_ShowWithoutActivating to the
// window system as a property of the native window, set when that window is made; the main window's
// is made before its first showing, so the property is set here as well.
void SetShowWithoutActivating(QWidget& window, bool on)
{
    window.setAttribute(Qt::WA_ShowWithoutActivating, on);
    window.winId();
    if (QWindow* handle = window.windowHandle())
        handle->setProperty("_q_showWithoutActivating", on);
}

}  // namespace

QString CZandrelDlg::ChatLogFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/logs");
}

CZandrelDlg::CZandrelDlg(QWidget* parent, CSpeechReader::EngineFactory makeEngine)
    : QDialog(parent), m_features(ChatLogFolder(), std::move(makeEngine)), m_bubbleDlg(m_room),
      m_hWnd(RegisterWindow(*this)), m_sessionSink(m_room.Queue(), m_room.Handle(), m_hWnd), m_barrage(m_sessionSink),
      m_editRoom(this), m_btnConnect(QStringLiteral("连接"), this), m_btnDisconnect(kDisconnectText, this),
      m_status(this)
{
    // Above the settings box while it is open: it holds the input, and a box of this window's
    // could not be answered meanwhile.
    m_showMessage = [this](const QString& text) {
        ShowMessageBox(m_settingsDlg ? static_cast<QWidget&>(*m_settingsDlg) : *this, kCaption, text);
    };
    connect(&m_notification, &CDesktopNotification::failed, this, [](const QString& why) {
        std::fprintf(stderr, "zandrel: no desktop notification (%s); the screen tells it\n", qPrintable(why));
    });
    connect(&m_series, &CReconnectSeries::changed, this, [this] {
        if (m_series.Active())
            SetStatus(SeriesStatus());
    });
    connect(&m_series, &CReconnectSeries::news, this, &CZandrelDlg::OnSeriesNews);
    m_lookupRetry.setSingleShot(true);
    connect(&m_lookupRetry, &QTimer::timeout, this, &CZandrelDlg::StartLookup);
    m_overlayNoteTimer.setSingleShot(true);
    connect(&m_overlayNoteTimer, &QTimer::timeout, this, [this] {
        // The overlay was shown for the note alone: unless a session has needed it since, it goes.
        m_strFootNotice.clear();
        SetStatus(m_statusLine);
        if (!SessionActive())
            m_bubbleDlg.hide();
    });
    connect(&m_folderOpener, &CFolderOpener::failed, this, [this](const QString& folder) {
        ShowMessage(kLogFolderNotOpenedText.arg(QDir::toNativeSeparators(folder)));
    });
    OnInitDialog();
}

CZandrelDlg::~CZandrelDlg()
{
    // A focused field that is being destroyed still reports losing the focus: by then it is no
    // QLineEdit any more, so it must not reach the placeholder logic.
    m_editRoom.removeEventFilter(this);
    StopAll();
    m_hotkey.Unregister();
    UnregisterWindow(m_hWnd);
}

void CZandrelDlg::OnInitDialog()
{
    setWindowTitle(QStringLiteral("Zandrel"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(DialogSize(367, 198));

    m_btnConnect.setGeometry(DialogRect(220, 88, 50, 23));
    m_editRoom.setGeometry(DialogRect(96, 88, 115, 23));
    m_editRoom.setValidator(new CRoomNumberValidator(&m_editRoom));
    // Shown by the field itself while it is empty and has the keyboard, as it has at start.
    m_editRoom.setPlaceholderText(kPlaceholder);
    // A keystroke or paste that the field refuses leaves it as it was; a tip says why.
    connect(&m_editRoom, &QLineEdit::inputRejected, this, [this] {
        QToolTip::showText(m_editRoom.mapToGlobal(QPoint(0, m_editRoom.height())), kRoomNumberRule, &m_editRoom);
    });
    setTabOrder(&m_btnConnect, &m_editRoom);
    connect(&m_btnConnect, &QPushButton::clicked, this, &CZandrelDlg::OnConnect);
    // Shown only while a session runs or a lookup is under way; the first look is the design's.
    m_btnDisconnect.setGeometry(DialogRect(276, 88, 50, 23));
    m_btnDisconnect.setAutoDefault(false);
    m_btnDisconnect.hide();
    connect(&m_btnDisconnect, &QPushButton::clicked, this, &CZandrelDlg::OnDisconnect);
    m_status.setGeometry(DialogRect(96, 118, 230, 24));
    m_status.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_status.setWordWrap(true);
    SetStatus(StatusLine::Idle());

    auto* about = new QShortcut(QKeySequence::HelpContents, this);
    connect(about, &QShortcut::activated, this, &CZandrelDlg::OnAbout);
    auto* settings = new QShortcut(QKeySequence(QStringLiteral("Ctrl+,")), this);
    connect(settings, &QShortcut::activated, this, &CZandrelDlg::OnSettings);

    // Before the overlay first shows: on a layer shell it never shows as a window.
    m_overlayDisplay = ChooseOverlayDisplay(m_bubbleDlg, m_bubbleDlg.CtrlDlg(), CurrentOverlayDisplayEnvironment());
    if (m_overlayDisplay->Name() != QLatin1String("windows"))
        std::fprintf(stderr, "zandrel: the overlay is shown on a %s\n", qPrintable(m_overlayDisplay->Name()));

    m_fontRoom = fontWithCellHeight(m_editRoom.font(), kRoomFontCellHeight);
    m_editRoom.setFont(m_fontRoom);

    // What was remembered: the room last joined, and the overlay's look, place and hotkey.
    m_settings = LoadSettingsFile(SettingsFilePath(), &m_settingsNotice);
    m_bPlaceholder = m_settings.lastRoom.isEmpty();
    m_editRoom.setText(m_bPlaceholder ? kPlaceholder : m_settings.lastRoom);
    UpdateRoomColour();
    m_features.RemoveOldLogs(m_settings.keepLogDays);
    m_features.Follow(m_room);
    connect(&m_room, &CRoomModel::linesBlocked, this, [this](int count) {
        m_nBlocked += count;
        SetStatus(m_statusLine);
    });
    connect(&m_features, &CRoomFeatures::logProblem, this, [this] { SetStatus(m_statusLine); });
    // The rules are compiled off the UI thread: the settings box learns their problems when they
    // come into force, and when one of the streamer's expressions is turned off in the room.
    connect(&m_room, &CRoomModel::rulesChanged, this, &CZandrelDlg::ShowRuleProblems);
    connect(&m_room, &CRoomModel::expressionTurnedOff, this, [](const RuleProblem& problem) {
        std::fprintf(stderr,
                     "zandrel: %s, line %d: the expression takes too long on the room's lines and is turned "
                     "off for this run\n",
                     LogTextFromUtf8(problem.list.toStdString()).c_str(), problem.line);
    });
    connect(&m_features, &CRoomFeatures::speechNotice, this, [this] { SetStatus(m_statusLine); });
    connect(&m_features, &CRoomFeatures::speechStatus, this,
            [this](const QString& problem, const SpeechVoices& voices) {
                if (m_settingsDlg)
                    m_settingsDlg->Speech().SetEngineStatus(problem, voices);
                if (!problem.isEmpty())
                    std::fprintf(stderr, "zandrel: read-aloud: %s\n", LogTextFromUtf8(problem.toStdString()).c_str());
            });
    ApplySettings(m_settings);
    if (m_settings.overlayPosition)
        m_bubbleDlg.RestorePosition(*m_settings.overlayPosition);
    // The desktop's portal keeps its binding while a key field records: its presses are ignored then.
    const auto toggleLock = [this] {
        if (!m_bGlobalKeysOff)
            m_bubbleDlg.CtrlDlg().ToggleLock();
    };
    connect(&m_hotkey, &CGlobalHotkey::activated, this, toggleLock);
    connect(&m_shortcutPortal, &CGlobalShortcutPortal::activated, this, toggleLock);
    connect(&m_shortcutPortal, &CGlobalShortcutPortal::bound, this, [this] {
        std::fprintf(stderr, "zandrel: the desktop's shortcut portal binds the lock key %s\n",
                     qPrintable(m_settings.hotkey));
        RegisterHotkey();
    });
    connect(&m_shortcutPortal, &CGlobalShortcutPortal::failed, this, [](const QString& why) {
        std::fprintf(stderr, "zandrel: the desktop's shortcut portal did not bind the lock key: %s\n", qPrintable(why));
    });
    RegisterHotkey();
    m_shortcutPortal.Bind(QKeySequence(m_settings.hotkey, QKeySequence::PortableText));
    m_tray = std::make_unique<CTrayIcon>(CTrayIcon::Actions{
        [this] { return m_bubbleDlg.CtrlDlg().IsLocked(); },
        [this] { m_bubbleDlg.CtrlDlg().ToggleLock(); },
        [this] { return m_bubbleDlg.isVisible(); },
        [this] { m_bubbleDlg.setVisible(!m_bubbleDlg.isVisible()); },
        [this] { OnSettings(); },
        [this] { close(); },
        [this] { return m_features.IsSpeechReady(); },
        [this] { return m_features.IsSpeechPaused(); },
        [this] { m_features.ToggleSpeechPaused(); },
        [this] { OpenLogFolder(); },
        [this] { return isVisible(); },
        [this] { ShowMainWindow(); },
        [this] { hide(); },
        [this] { return SessionActive(); },
        [this] { OnConnect(); },
        [this] { OnDisconnect(); },
    });
    m_editRoom.installEventFilter(this);
    // The field holds the keyboard when the window opens, so that a room number typed at once and
    // Enter connect (the field shows its placeholder until then); a remembered room is selected,
    // so that typing replaces it.
    m_editRoom.setFocus(Qt::OtherFocusReason);
    if (!m_bPlaceholder)
        m_editRoom.selectAll();
}

bool CZandrelDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_editRoom) {
        if (event->type() == QEvent::FocusIn)
            OnRoomFocusIn();
        else if (event->type() == QEvent::FocusOut)
            OnRoomFocusOut();
    }
    return QDialog::eventFilter(watched, event);
}

void CZandrelDlg::OnRoomFocusIn()
{
    if (m_editRoom.text() == kPlaceholder)
        m_editRoom.clear();
    m_bPlaceholder = false;
    UpdateRoomColour();
}

void CZandrelDlg::OnRoomFocusOut()
{
    if (m_editRoom.text().isEmpty()) {
        m_editRoom.setText(kPlaceholder);
        m_bPlaceholder = true;
    } else {
        m_bPlaceholder = false;
    }
    UpdateRoomColour();
}

void CZandrelDlg::UpdateRoomColour()
{
    // The enabled field's text only: a disabled field keeps the style's grey.
    QPalette colours = m_editRoom.palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Text, m_bPlaceholder ? m_clrPlaceholder : m_clrText);
        colours.setColor(group, QPalette::PlaceholderText, m_clrPlaceholder);
    }
    m_editRoom.setPalette(colours);
}

void CZandrelDlg::ShowMessage(const QString& text)
{
    if (m_showMessage)
        m_showMessage(text);
}

void CZandrelDlg::ReportFailure(const QString& text)
{
    // The notification first: the box waits for the streamer's answer.
    Notify(text, [this, text] { TellOnScreen(text); });
    ShowMessage(text);
}

void CZandrelDlg::TellNews(const QString& text)
{
    // While the session is away from the room the overlay shows, and its foot says it already.
    Notify(text, [this, text] { m_tray->ShowMessage(kCaption, text); });
}

void CZandrelDlg::Notify(const QString& text, std::function<void()> fallback)
{
    if (m_notify)
        m_notify(text);
    else
        m_notification.Show(kCaption, text, std::move(fallback));
}

void CZandrelDlg::TellOnScreen(const QString& text)
{
    ZANDREL_ASSERT_UI_THREAD();
    // No notification service answered, and a fullscreen game hides the box and the tray's
    // balloon: what the streamer looks at over the game says it.
    m_tray->ShowMessage(kCaption, text);
    if (m_bubbleDlg.isVisible()) {
        m_strFootNotice = text;
        SetStatus(m_statusLine);
        return;
    }
    if (m_overlayDisplay->Kind() == OverlayDisplayKind::LayerShell) {
        // No window of ours shows above a fullscreen game there but the overlay's layer surface:
        // the overlay itself is the note, for the note's time.
        m_strFootNotice = text;
        SetStatus(m_statusLine);
        m_bubbleDlg.show();
        m_overlayNoteTimer.start(CFailureNote::kShownMs);
        return;
    }
    m_failureNote.Tell(text, m_bubbleDlg.frameGeometry());
}

bool CZandrelDlg::AutoConnect()
{
    if (!WillAutoConnect())
        return false;
    m_editRoom.setText(m_settings.lastRoom);
    m_bPlaceholder = false;
    UpdateRoomColour();
    BeginConnect(true);
    return true;
}

void CZandrelDlg::ShowAtStart(bool joining)
{
    if (!joining && !m_settings.startInTray) {
        show();  // with the keyboard in the room field
        return;
    }
    // The streamer is in a game, or will be: the overlay tells what the session does, and the main
    // window waits in the tray, where its icon's click shows it.
    if (m_tray->IsShown())
        return;
    SetShowWithoutActivating(*this, true);
    // Shown, then minimised: on X11 a window that is minimised before its first showing maps as a
    // normal one (the state reaches the window's hints only once they exist). The window manager
    // takes the two requests in order; the keyboard stays where it is either way.
    show();
    showMinimized();
}

void CZandrelDlg::ShowMainWindow()
{
    SetShowWithoutActivating(*this, false);  // a start may have left it minimised so
    showNormal();
    raise();
    activateWindow();
}

void CZandrelDlg::OnConnect()
{
    ZANDREL_ASSERT_UI_THREAD();
    BeginConnect(false);
}

void CZandrelDlg::BeginConnect(bool retries)
{
    if (m_bLookingUp)
        return;  // Enter while the controls wait for the lookup
    const QString room = m_editRoom.text();
    if (room.isEmpty() || room == kPlaceholder) {
        ShowMessage(kEmptyRoomText);
        m_editRoom.setFocus(Qt::OtherFocusReason);
        return;
    }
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

    // The lookup runs off this thread; the controls wait for it disabled, the window stays alive.
    EnableControls(false);
    m_nRoom = RoomNumberFromText(WideToAnsi(room.toStdU16String()));
    // The old session is stopped: the room marks where the new room's lines begin.
    m_room.BeginRoom(m_nRoom, m_settings.clearOnNewRoom);
    m_nBlocked = 0;
    m_features.SetRoom(m_nRoom);
    SetStatus(StatusLine::Of(StatusLine::State::LookingUp, m_nRoom));
    StartLookup();
}

void CZandrelDlg::StartLookup()
{
    m_bLookingUp = true;
    if (m_series.Active())
        m_series.UnderWay();  // a start's retry: the status line says which
    const unsigned lookup = ++m_nLookup;
    m_lookup.Start([outcome = m_lookupOutcome, window = m_hWnd, lookup](const CChatServerLookupTask::Result& result) {
        // Lookup thread: the result waits with the window, which hears of it by a posted message,
        // as of everything a worker thread tells it; a window that is gone by then drops it. An
        // older lookup's late result never replaces a newer one's.
        {
            const std::lock_guard lock(outcome->mutex);
            if (lookup < outcome->lookup)
                return;
            outcome->lookup = lookup;
            outcome->result = result;
        }
        PostWindowMessage(window, WM_LOOKUP_DONE, lookup, 0);
    });
}

void CZandrelDlg::RetryLookup(const QString& failure)
{
    const std::chrono::milliseconds delay = m_lookupBackoff.NextDelay(false);
    m_lookupRetry.start(delay);
    // The overlay shows, so that its foot (what failed, and when the next try is) can be read over
    // the game.
    m_bubbleDlg.show();
    m_series.Next(m_lookupBackoff.Attempt(), delay, failure);
}

void CZandrelDlg::OnLookupDone(unsigned lookup, const CChatServerLookupTask::Result& result)
{
    ZANDREL_ASSERT_UI_THREAD();
    if (!m_bLookingUp || lookup != m_nLookup)
        return;  // a lookup abandoned by a close
    m_bLookingUp = false;
    if (!result.ok) {
        const QString error = QString::fromStdU16String(result.errorText);
        if (m_bStartRetries) {
            RetryLookup(error);
            return;
        }
        SetStatus(StatusLine::Failure(m_nRoom, error));
        EnableControls(true);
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
        EnableControls(true);
    }
    // The room is remembered once the server has let the session in (see OnBarrageStatus): a
    // refused room is no room to come back to.
}

void CZandrelDlg::EnableControls(bool enable)
{
    m_editRoom.setEnabled(enable);
    m_btnConnect.setEnabled(enable);
    m_btnDisconnect.setVisible(!enable);
}

void CZandrelDlg::StopAll()
{
    m_lookup.Cancel();
    m_bLookingUp = false;
    m_lookupRetry.stop();
    m_barrage.UserStop();
    m_series.End();
    m_strFootNotice.clear();
}

void CZandrelDlg::OnDisconnect()
{
    // Promptly, as closing is: then the overlay goes, with whatever the session had queued for it,
    // and the room can be changed.
    StopAll();
    m_room.Queue().Clear();
    // Nothing of the session's comes now: the repeats' runs end. (Not at every stop: where the
    // overlay still takes what the session queued, at a new room or a close, they end after that,
    // at the new room or the program's end, so that no run is logged twice.)
    m_features.EndRepeatRuns();
    m_bubbleDlg.hide();
    SetStatus(StatusLine::Idle());
    EnableControls(true);
}

void CZandrelDlg::SetStatus(StatusLine status)
{
    m_statusLine = std::move(status);
    QString text = StatusText(m_statusLine);
    if (m_bHotkeyTaken)
        text += QLatin1Char('\n') +
                kHotkeyTakenText.arg(
                    QKeySequence(m_settings.hotkey, QKeySequence::PortableText).toString(QKeySequence::NativeText));
    if (m_nBlocked > 0)
        text += QStringLiteral("，") + kBlockedText.arg(m_nBlocked);
    if (!m_features.LogProblem().isEmpty())
        text += QLatin1Char('\n') + m_features.LogProblem();
    if (const QString speech = m_features.SpeechNotice(); !speech.isEmpty())
        text += QLatin1Char('\n') + speech;
    if (!m_settingsNotice.isEmpty())
        text += QLatin1Char('\n') + m_settingsNotice;
    if (text != m_status.text()) {
        m_status.setText(text);
        emit statusChanged(text);
    }
    // One story in both places: while the session is away from the room, the overlay (which the
    // streamer watches) says what the status line says, in the warning colour once that is news.
    // Otherwise it may tell a failure that no notification service told.
    const bool away =
        m_statusLine.state == StatusLine::State::Reconnecting || m_statusLine.state == StatusLine::State::Retrying;
    if (away)
        m_bubbleDlg.SetStatusStrip(StatusText(m_statusLine), m_series.Told());
    else
        m_bubbleDlg.SetStatusStrip(m_strFootNotice, !m_strFootNotice.isEmpty());
}

StatusLine CZandrelDlg::SeriesStatus() const
{
    if (m_series.Failure().isEmpty())
        return StatusLine::Reconnect(m_nRoom, m_series.Attempt(), m_series.SecondsLeft());
    return StatusLine::Retry(m_nRoom, m_series.Failure(), m_series.Attempt(), m_series.SecondsLeft());
}

void CZandrelDlg::OnSeriesNews()
{
    if (m_series.Failure().isEmpty()) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_series.Lasted()).count();
        TellNews(OutageNews(m_nRoom, static_cast<int>(seconds)));
    } else {
        TellNews(StartRetryNews(m_nRoom, m_series.Failure(), m_series.SecondsLeft()));
    }
    SetStatus(m_statusLine);  // the foot takes the warning colour
}

LRESULT CZandrelDlg::OnBarrageStatus(WPARAM wParam, LPARAM lParam)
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
        if (m_settings.lastRoom != m_editRoom.text()) {
            m_settings.lastRoom = m_editRoom.text();
            Save();
        }
        break;
    }
    case SessionStatus::Reconnecting: {
        // Before the room was first joined, this is a start's first connection that failed (a
        // start that retries it): what failed is told with the countdown, over the game.
        const bool startRetries = m_bStartRetries && !m_bJoined;
        if (startRetries)
            m_bubbleDlg.show();
        m_series.Next(ReconnectAttempt(lParam), std::chrono::milliseconds(ReconnectDelayMs(lParam)),
                      startRetries ? QString::fromStdU16String(texts::kConnectFailed) : QString());
        break;
    }
    }
    return 0;
}

void CZandrelDlg::ApplySettings(const AppSettings& settings)
{
    m_bubbleDlg.SetLook(settings.fontPointSize, settings.alpha / 255.0,
                        settings.overlaySize.value_or(CBubbleDlg::DesignSize()));
    m_room.SetRules(settings.rules);
    m_bubbleDlg.SetLineLook(settings.look);
    m_features.Apply(settings);
}

void CZandrelDlg::ShowRuleProblems()
{
    if (m_settingsDlg)
        m_settingsDlg->Lists().ShowRuleProblems(m_room.Filter().Problems());
}

void CZandrelDlg::RegisterHotkey()
{
    if (m_bGlobalKeysOff)
        return;  // taken when the key field's recording ends
    const QKeySequence key(m_settings.hotkey, QKeySequence::PortableText);
    if (m_shortcutPortal.IsBound()) {
        // The desktop holds the key for this program; a grab of our own would toggle twice.
        m_hotkey.Unregister();
        m_bHotkeyTaken = false;
        SetStatus(m_statusLine);
        if (m_settingsDlg)
            m_settingsDlg->SetHotkeyTaken(false);
        return;
    }
    const CGlobalHotkey::Result result = m_hotkey.Register(key);
    m_bHotkeyTaken = result == CGlobalHotkey::Result::Taken;
    if (m_bHotkeyTaken)
        std::fprintf(stderr, "zandrel: the hotkey %s is taken by another program\n", qPrintable(m_settings.hotkey));
    SetStatus(m_statusLine);
    if (m_settingsDlg)
        m_settingsDlg->SetHotkeyTaken(m_bHotkeyTaken);
}

void CZandrelDlg::SetGlobalKeysOff(bool off)
{
    if (off == m_bGlobalKeysOff)
        return;
    m_bGlobalKeysOff = off;
    if (off)
        m_hotkey.Unregister();
    else
        RegisterHotkey();
    m_features.SetPauseKeyOff(off);
}

void CZandrelDlg::Save()
{
    m_settings.overlayPosition = m_bubbleDlg.pos();
    const QString notice = SaveSettingsFile(SettingsFilePath(), m_settings) ? QString() : kSettingsUnwritableText;
    if (notice != m_settingsNotice) {
        m_settingsNotice = notice;  // written: what the load found is mended
        SetStatus(m_statusLine);
    }
}

QString CZandrelDlg::OnInstanceCommand(const InstanceCommand& command)
{
    ZANDREL_ASSERT_UI_THREAD();
    switch (command.kind) {
    case InstanceCommand::Kind::Show:
        ShowMainWindow();
        break;
    case InstanceCommand::Kind::ToggleLock:
        m_bubbleDlg.CtrlDlg().ToggleLock();
        break;
    case InstanceCommand::Kind::Connect:
        StopAll();  // a lookup under way too: the command names the room now
        m_editRoom.setText(QString::number(command.room));
        m_bPlaceholder = false;
        UpdateRoomColour();
        BeginConnect(true);  // from a terminal or a desktop's shortcut: nobody may watch the window
        break;
    case InstanceCommand::Kind::Disconnect:
        OnDisconnect();
        break;
    }
    return QStringLiteral("ok");
}

void CZandrelDlg::OnSettings()
{
    if (m_settingsDlg) {
        m_settingsDlg->raise();
        m_settingsDlg->activateWindow();
        return;
    }
    const SettingsContext context{m_features.SpeechProblem(),
                                  m_features.Voices(),
                                  m_features.LogFolder(),
                                  [this] { OpenLogFolder(); },
                                  [this] { return m_bubbleDlg.isVisible() ? m_bubbleDlg.frameGeometry() : QRect(); },
                                  [this](bool off) { SetGlobalKeysOff(off); }};
    // A preview of a wider or taller overlay may move it (to the screen's edge, where it fits): each
    // preview, Cancel's among them, starts again from the place the box found, so that a size that
    // fits there again puts the overlay back there, and Cancel leaves it where it was.
    const QPoint placeBefore = m_bubbleDlg.pos();
    CSettingsDlg box(
        m_settings, CBubbleDlg::DesignSize(),
        [this, placeBefore](const AppSettings& shown) {
            ApplySettings(shown);
            m_bubbleDlg.RestorePosition(placeBefore);
        },
        context, this);
    m_settingsDlg = &box;
    box.SetHotkeyTaken(m_bHotkeyTaken);
    ShowRuleProblems();
    const bool accepted = box.exec() == QDialog::Accepted;
    m_settingsDlg = nullptr;
    if (!accepted)
        return;
    const AppSettings chosen = box.Settings();
    const bool newHotkey = chosen.hotkey != m_settings.hotkey;
    m_settings = chosen;
    ApplySettings(m_settings);
    if (newHotkey) {
        RegisterHotkey();
        if (m_shortcutPortal.IsBound())  // the desktop is asked for the new key in the same session
            m_shortcutPortal.Bind(QKeySequence(m_settings.hotkey, QKeySequence::PortableText));
    }
    Save();
}

LRESULT CZandrelDlg::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    ZANDREL_ASSERT_UI_THREAD();
    switch (message) {
    case WM_BARRAGE_FAIL:
        return OnBarrageFail(wParam, lParam);
    case WM_BARRAGE_STATUS:
        return OnBarrageStatus(wParam, lParam);
    case WM_LOOKUP_DONE: {
        CChatServerLookupTask::Result result;
        {
            const std::lock_guard lock(m_lookupOutcome->mutex);
            if (m_lookupOutcome->lookup != wParam)
                return 0;  // a newer lookup's result replaced it: that one's message follows
            result = m_lookupOutcome->result;
        }
        OnLookupDone(static_cast<unsigned>(wParam), result);
        return 1;
    }
    default:
        return 0;
    }
}

LRESULT CZandrelDlg::OnBarrageFail(WPARAM wParam, LPARAM)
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
    EnableControls(true);
    ReportFailure(error);
    return 0;
}

void CZandrelDlg::reject()
{
    StopAll();
    Save();
    QDialog::reject();
}

void CZandrelDlg::EndOnSignal()
{
    ZANDREL_ASSERT_UI_THREAD();
    // A box, the settings box, About or a menu runs an event loop of its own, and the signal is
    // read inside it: a close of this window would be refused there (a box keeps its owner's
    // input, closes included) or end that loop only. So the session stops and the settings are
    // kept as a close would, and then every event loop of this thread ends, the innermost first;
    // none starts again, so a box that the unwinding code would open returns at once. Run()
    // destroys this window after the outermost one, which writes what the chat log holds.
    StopAll();
    Save();
    QCoreApplication::exit(0);
}

void CZandrelDlg::closeEvent(QCloseEvent* event)
{
    StopAll();
    if (!isVisible()) {
        // In the tray (hidden by its click, or never shown at a start that joined by itself):
        // QDialog's close would end only a visible window, and the program would go on without
        // one. The tray's 退出 and SIGTERM end it all the same.
        event->accept();
        reject();
        return;
    }
    QDialog::closeEvent(event);  // ends in reject(), which finds the session stopped
}

void CZandrelDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // X11 has no application system menu: the window's context menu carries its entries.
    QMenu menu(this);
    menu.addAction(kSettingsMenuText, this, &CZandrelDlg::OnSettings);
    menu.addAction(AboutMenuText(), this, &CZandrelDlg::OnAbout);
    menu.addAction(CTrayIcon::kOpenLogFolderText, this, &CZandrelDlg::OpenLogFolder);
    // As in the tray: there, greyed while no engine speaks.
    const bool speechReady = m_features.IsSpeechReady();
    QAction* speech = menu.addAction(speechReady && m_features.IsSpeechPaused() ? CTrayIcon::kResumeSpeechText
                                                                                : CTrayIcon::kPauseSpeechText,
                                     &m_features, &CRoomFeatures::ToggleSpeechPaused);
    speech->setEnabled(speechReady);
    menu.exec(event->globalPos());
}

void CZandrelDlg::OpenLogFolder() { m_folderOpener.Open(m_features.MakeLogFolder()); }

void CZandrelDlg::OnAbout()
{
    CAboutDlg about(this);
    about.exec();
}

}  // namespace zandrel
