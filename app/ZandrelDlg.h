#pragma once

#include <functional>
#include <memory>

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/RoomFeatures.h"
#include "app/SessionController.h"
#include "app/SettingsController.h"
#include "app/StreamPageControl.h"
#include "app/instance/InstanceCommand.h"
#include "overlay/BubbleDlg.h"
#include "platform/FolderOpener.h"
#include "platform/OverlayDisplay.h"
#include "room/RoomModel.h"

namespace zandrel {

class CSettingsDlg;
class CTrayIcon;

// The main window: the room field, "连接" and "断开", and a status line below them that says what
// the session does and what else needs the streamer (a key another program holds, lines the block
// list kept out, the log's or read-aloud's trouble, a stream page that cannot be served, a settings file that could not be read or
// written). It holds the room's model and the views that follow it (the overlay, read-aloud and the
// log), the session's controller, which runs the connect command, and the settings' controller,
// which keeps and applies what is remembered; the tray and another start's commands reach those
// through it. It stops the session when it closes, whichever way it is closed. UI thread.
class CZandrelDlg : public QDialog {
    Q_OBJECT
public:
    static inline const QString kPlaceholder = QStringLiteral("请输入房间号");
    static inline const QString kCaption = CSessionController::kCaption;
    static inline const QString kEmptyRoomText = QStringLiteral("房间号不能为空！");
    static inline const QString kSettingsMenuText = QStringLiteral("设置(&S)...");
    static inline const QString kDisconnectText = QStringLiteral("断开");
    static inline const QString kHotkeyTakenText = QStringLiteral("全局热键 %1 已被其他程序占用");
    static inline const QString kBlockedText = QStringLiteral("已屏蔽 %1 条");
    static inline const QString kLogFolderNotOpenedText =
        QStringLiteral("无法打开聊天记录文件夹。聊天记录保存在：\n%1");
    static constexpr int kRoomFontCellHeight = 28;

    // `makeEngine` makes read-aloud's engine (tests give one of their own).
    explicit CZandrelDlg(QWidget* parent = nullptr, CSpeechReader::EngineFactory makeEngine = CreateSystemSpeechEngine);
    // The about entry of the window's menu, in the user's language where it has a translation.
    static QString AboutMenuText() { return tr("&About Zandrel..."); }
    // Where the chat log's files go: "logs" in the user's data folder for the program.
    static QString ChatLogFolder();
    ~CZandrelDlg() override;

    void OnConnect();
    void OnDisconnect();
    void OnAbout();
    void OnSettings();
    // At start: joins the room last joined when the streamer asked for that. True when it did.
    bool AutoConnect();
    bool WillAutoConnect() const { return Settings().autoConnect && !Settings().lastRoom.isEmpty(); }
    // The first showing. A start that joins a room by itself (`joining`: auto-connect, `--connect N`)
    // or that the streamer asked to start in the tray leaves the main window in the tray
    // (minimised where there is none) and activates nothing, so that a game keeps the keyboard;
    // otherwise the window shows with the keyboard in the room field.
    void ShowAtStart(bool joining);
    // Shows the main window (raised, with the keyboard) or hides it: the tray's left click.
    void ShowMainWindow();
    bool SessionActive() const { return m_sessionControl.Active(); }
    // A command from another start of the program; gives the answer line ("ok").
    QString OnInstanceCommand(const InstanceCommand& command);
    // Opens the chat log's folder in the desktop's file manager; where there is none, a box says
    // where the folder is (its path selectable).
    void OpenLogFolder();
    CFolderOpener& FolderOpener() { return m_folderOpener; }

    // Enter connects; the window stays open.
    void accept() override { OnConnect(); }
    // Esc, and the end of every close: the session stops first.
    void reject() override;
    // A signal's end (SIGTERM, SIGINT, SIGHUP): as a close, whatever is open. UI thread.
    void EndOnSignal();
    // The program is being ended by exit() from inside the event loop (see CEndOnExit): the
    // session stops, the settings and the chat log are written. UI thread.
    void EndOnExit();

    QLineEdit& RoomEdit() { return m_editRoom; }
    QPushButton& ConnectButton() { return m_btnConnect; }
    QPushButton& DisconnectButton() { return m_btnDisconnect; }
    QLabel& StatusLabel() { return m_status; }
    CSessionController& SessionControl() { return m_sessionControl; }
    CSettingsController& SettingsControl() { return m_settingsControl; }
    const AppSettings& Settings() const { return m_settingsControl.Settings(); }
    CSettingsDlg* OpenSettings() const { return m_settingsControl.OpenBox(); }
    CTrayIcon& Tray() { return *m_tray; }
    CBarrage& Session() { return m_sessionControl.Session(); }
    CBubbleDlg& Overlay() { return m_bubbleDlg; }
    CRoomModel& Room() { return m_room; }
    CRoomFeatures& Features() { return m_features; }
    CStreamPageControl& StreamPage() { return m_streamPage; }
    bool ShowsPlaceholder() const { return m_bPlaceholder; }
    // For tests: how a message box is shown (a modal box captioned "提示" by default).
    void SetMessageBoxHook(std::function<void(const QString&)> hook) { m_showMessage = std::move(hook); }

signals:
    // The status line's new text.
    void statusChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnInitDialog();
    void OnRoomFocusIn();
    void OnRoomFocusOut();
    void UpdateRoomColour();
    // Puts `room` in the field, as typed there.
    void SetRoomText(const QString& room);
    void ShowMessage(const QString& text);
    // The connect command, from the window (`retries` false) or from a start that joins by itself.
    void BeginConnect(bool retries);
    void EnableControls(bool enable);
    // The status line: the session's status, and what else needs the streamer.
    void UpdateStatusLine();

    // The room's lines, which the overlay, read-aloud and the chat log follow: it outlives them all,
    // and the session that sends to it.
    CRoomModel m_room;
    CRoomFeatures m_features;
    // The chat page for the stream, another view of the room.
    CStreamPageControl m_streamPage;
    // The overlay: a view of the room, which the session's show, hide and raise reach through it.
    CBubbleDlg m_bubbleDlg;
    std::unique_ptr<IOverlayDisplay> m_overlayDisplay;  // goes before the overlay it shows
    CSettingsController m_settingsControl;
    CSessionController m_sessionControl;
    QFont m_fontRoom;
    QLineEdit m_editRoom;
    QPushButton m_btnConnect;
    QPushButton m_btnDisconnect;
    QLabel m_status;
    std::unique_ptr<CTrayIcon> m_tray;
    QColor m_clrText{0, 0, 0};
    QColor m_clrPlaceholder{180, 180, 180};
    bool m_bPlaceholder = true;
    std::function<void(const QString&)> m_showMessage;
    CFolderOpener m_folderOpener;
};

}  // namespace zandrel
