#pragma once

#include <functional>

#include <QObject>
#include <QString>

#include "app/settings/AppSettings.h"
#include "platform/GlobalHotkey.h"
#include "platform/portal/GlobalShortcutPortal.h"

class QWidget;

namespace zandrel {

class CBubbleDlg;
class CRoomFeatures;
class CRoomModel;
class CSettingsDlg;
class CStreamPageControl;

// What the program remembers, and what it does with it: the settings file (read at start, written
// at each change and at the end, with the overlay's place), the overlay's look, the room's rules,
// read-aloud and the chat log (through the room's features), the stream page, the lock's global key (an X11 grab,
// or the desktop's shortcut portal where that binds it: then one press toggles once), and the
// settings box while it is open. UI thread.
class CSettingsController : public QObject {
    Q_OBJECT
public:
    // `room`, `features`, `overlay` and `streamPage` outlive this.
    CSettingsController(CRoomModel& room, CRoomFeatures& features, CBubbleDlg& overlay, CStreamPageControl& streamPage);
    ~CSettingsController() override;
    CSettingsController(const CSettingsController&) = delete;
    CSettingsController& operator=(const CSettingsController&) = delete;

    // Reads the settings file, applies what it holds (the overlay's place too), removes the log
    // files older than it keeps them, and takes the lock's key.
    void Load();
    // Writes the settings, with the overlay's place now.
    void Save();
    // The server let the session into `room` (its digits): the room to join at the next start.
    void RememberRoom(const QString& room);
    const AppSettings& Settings() const { return m_settings; }
    // What loading or saving the settings found wrong, for the status line; empty when nothing.
    const QString& Notice() const { return m_notice; }
    // Another program holds the lock's key: it is not ours.
    bool HotkeyTaken() const { return m_bHotkeyTaken; }

    // Opens the settings box over `parent` and returns once it is closed; what it accepts is
    // applied and kept, what it previewed is put back on Cancel. A box that is open is raised
    // instead. `openLogFolder` is the log page's button.
    void RunBox(QWidget& parent, std::function<void()> openLogFolder);
    // The box while it is open, else null.
    CSettingsDlg* OpenBox() const { return m_box; }

signals:
    // Notice() or HotkeyTaken() changed.
    void noticeChanged();

private:
    // Gives the overlay, the room and its features the look and the rules of `settings`.
    void Apply(const AppSettings& settings);
    // The open box's lists page shows the problems of the rules in force.
    void ShowRuleProblems();
    void RegisterHotkey();
    // While a key field of the settings box records, the lock key and read-aloud's pause key are
    // let go, so that a press of either reaches the field; then taken again.
    void SetGlobalKeysOff(bool off);
    void ToggleLock();

    CRoomModel& m_room;
    CRoomFeatures& m_features;
    CBubbleDlg& m_overlay;
    CStreamPageControl& m_streamPage;
    AppSettings m_settings;
    QString m_notice;
    CGlobalHotkey m_hotkey;
    // The same key through the desktop's portal where it has one; once bound there, the X11 grab
    // is let go, so that one press toggles once.
    CGlobalShortcutPortal m_shortcutPortal{QDBusConnection::sessionBus()};
    bool m_bHotkeyTaken = false;
    bool m_bGlobalKeysOff = false;  // while a key field records
    CSettingsDlg* m_box = nullptr;  // while the settings box is open
};

}  // namespace zandrel
