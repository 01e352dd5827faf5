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
#include "app/TrayIcon.h"
#include "app/settings/SettingsDlg.h"
#include "overlay/DialogUnits.h"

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
    : QDialog(parent), m_features(ChatLogFolder(), std::move(makeEngine)), m_streamPage(m_room), m_bubbleDlg(m_room),
      // Before the overlay first shows: on a layer shell it never shows as a window.
      m_overlayDisplay(ChooseOverlayDisplay(m_bubbleDlg, m_bubbleDlg.CtrlDlg(), CurrentOverlayDisplayEnvironment())),
      m_settingsControl(m_room, m_features, m_bubbleDlg, m_streamPage),
      m_sessionControl(m_room, m_features, m_bubbleDlg, *m_overlayDisplay,
                       [this](const QString& text) {
                           if (m_tray)
                               m_tray->ShowMessage(kCaption, text);
                       }),
      m_editRoom(this), m_btnConnect(QStringLiteral("连接"), this), m_btnDisconnect(kDisconnectText, this),
      m_status(this)
{
    // Above the settings box while it is open: it holds the input, and a box of this window's
    // could not be answered meanwhile.
    m_showMessage = [this](const QString& text) {
        CSettingsDlg* box = m_settingsControl.OpenBox();
        ShowMessageBox(box ? static_cast<QWidget&>(*box) : *this, kCaption, text);
    };
    connect(&m_folderOpener, &CFolderOpener::failed, this, [this](const QString& folder) {
        ShowMessage(kLogFolderNotOpenedText.arg(QDir::toNativeSeparators(folder)));
    });
    connect(&m_sessionControl, &CSessionController::statusChanged, this, &CZandrelDlg::UpdateStatusLine);
    connect(&m_sessionControl, &CSessionController::controlsFree, this, &CZandrelDlg::EnableControls);
    connect(&m_sessionControl, &CSessionController::failed, this, &CZandrelDlg::ShowMessage);
    connect(&m_sessionControl, &CSessionController::joined, &m_settingsControl, &CSettingsController::RememberRoom);
    connect(&m_settingsControl, &CSettingsController::noticeChanged, this, &CZandrelDlg::UpdateStatusLine);
    connect(&m_features, &CRoomFeatures::logProblem, this, &CZandrelDlg::UpdateStatusLine);
    connect(&m_features, &CRoomFeatures::speechNotice, this, &CZandrelDlg::UpdateStatusLine);
    connect(&m_features, &CRoomFeatures::pauseKeyTakenChanged, this, &CZandrelDlg::UpdateStatusLine);
    connect(&m_streamPage, &CStreamPageControl::stateChanged, this, &CZandrelDlg::UpdateStatusLine);
    OnInitDialog();
}

CZandrelDlg::~CZandrelDlg()
{
    // A focused field that is being destroyed still reports losing the focus: by then it is no
    // QLineEdit any more, so it must not reach the placeholder logic.
    m_editRoom.removeEventFilter(this);
    // The controllers and the features outlive this window's widgets by a little: what they tell
    // while they go reaches no status line.
    for (const QObject* sender :
         std::initializer_list<const QObject*>{&m_sessionControl, &m_settingsControl, &m_features, &m_streamPage})
        disconnect(sender, nullptr, this, nullptr);
    m_sessionControl.StopAll();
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
    UpdateStatusLine();

    auto* about = new QShortcut(QKeySequence::HelpContents, this);
    connect(about, &QShortcut::activated, this, &CZandrelDlg::OnAbout);
    auto* settings = new QShortcut(QKeySequence(QStringLiteral("Ctrl+,")), this);
    connect(settings, &QShortcut::activated, this, &CZandrelDlg::OnSettings);

    if (m_overlayDisplay->Name() != QLatin1String("windows"))
        std::fprintf(stderr, "zandrel: the overlay is shown on a %s\n", qPrintable(m_overlayDisplay->Name()));

    m_fontRoom = fontWithCellHeight(m_editRoom.font(), kRoomFontCellHeight);
    m_editRoom.setFont(m_fontRoom);

    // What was remembered: the room last joined, and the overlay's look, place and hotkey. The
    // room's features hear its lines from the first.
    m_features.Follow(m_room);
    m_settingsControl.Load();
    m_bPlaceholder = Settings().lastRoom.isEmpty();
    m_editRoom.setText(m_bPlaceholder ? kPlaceholder : Settings().lastRoom);
    UpdateRoomColour();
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
        [this] { return m_sessionControl.Active(); },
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

bool CZandrelDlg::AutoConnect()
{
    if (!WillAutoConnect())
        return false;
    SetRoomText(Settings().lastRoom);
    BeginConnect(true);
    return true;
}

void CZandrelDlg::SetRoomText(const QString& room)
{
    m_editRoom.setText(room);
    m_bPlaceholder = false;
    UpdateRoomColour();
}

void CZandrelDlg::ShowAtStart(bool joining)
{
    if (!joining && !Settings().startInTray) {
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
    if (m_sessionControl.LookingUp())
        return;  // Enter while the controls wait for the lookup
    const QString room = m_editRoom.text();
    if (room.isEmpty() || room == kPlaceholder) {
        ShowMessage(kEmptyRoomText);
        m_editRoom.setFocus(Qt::OtherFocusReason);
        return;
    }
    m_sessionControl.Connect(room, retries, Settings().clearOnNewRoom);
}

void CZandrelDlg::OnDisconnect()
{
    ZANDREL_ASSERT_UI_THREAD();
    m_sessionControl.Disconnect();
}

void CZandrelDlg::EnableControls(bool enable)
{
    m_editRoom.setEnabled(enable);
    m_btnConnect.setEnabled(enable);
    m_btnDisconnect.setVisible(!enable);
}

void CZandrelDlg::UpdateStatusLine()
{
    ZANDREL_ASSERT_UI_THREAD();
    const auto keyTaken = [](const QString& key) {
        return QLatin1Char('\n') +
               kHotkeyTakenText.arg(QKeySequence(key, QKeySequence::PortableText).toString(QKeySequence::NativeText));
    };
    QString text = StatusText(m_sessionControl.Status());
    if (m_settingsControl.HotkeyTaken())
        text += keyTaken(Settings().hotkey);
    if (m_features.IsPauseKeyTaken())
        text += keyTaken(Settings().speechHotkey);
    if (const long long blocked = m_sessionControl.BlockedSinceConnect(); blocked > 0)
        text += QStringLiteral("，") + kBlockedText.arg(blocked);
    if (!m_features.LogProblem().isEmpty())
        text += QLatin1Char('\n') + m_features.LogProblem();
    if (const QString speech = m_features.SpeechNotice(); !speech.isEmpty())
        text += QLatin1Char('\n') + speech;
    if (const QString streamPage = m_streamPage.Problem(); !streamPage.isEmpty())
        text += QLatin1Char('\n') + streamPage;
    if (!m_settingsControl.Notice().isEmpty())
        text += QLatin1Char('\n') + m_settingsControl.Notice();
    if (text != m_status.text()) {
        m_status.setText(text);
        emit statusChanged(text);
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
        m_sessionControl.StopAll();  // a lookup under way too: the command names the room now
        SetRoomText(QString::number(command.room));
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
    ZANDREL_ASSERT_UI_THREAD();
    m_settingsControl.RunBox(*this, [this] { OpenLogFolder(); });
}

void CZandrelDlg::reject()
{
    m_sessionControl.StopAll();
    m_settingsControl.Save();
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
    m_sessionControl.StopAll();
    m_settingsControl.Save();
    QCoreApplication::exit(0);
}

void CZandrelDlg::EndOnExit()
{
    ZANDREL_ASSERT_UI_THREAD();
    std::fprintf(stderr, "zandrel: the window system ended the program; the session stops and the settings and "
                         "the chat log are written\n");
    m_sessionControl.StopAll();
    m_settingsControl.Save();
    m_features.EndLog();
}

void CZandrelDlg::closeEvent(QCloseEvent* event)
{
    m_sessionControl.StopAll();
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
