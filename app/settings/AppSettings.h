#pragma once

#include <optional>

#include <QPoint>
#include <QSize>
#include <QString>

#include "linerules/LineRules.h"
#include "overlay/BubbleDlg.h"
#include "speech/SpeechSettings.h"

class QSettings;

namespace zandrel {

// The chat page for the stream: a browser source in the streaming program, served by Zandrel on
// 127.0.0.1 from the same room. Off until the streamer turns it on.
struct StreamPageSettings {
    static constexpr int kDefaultPort = 17650;
    enum class Style { Outline, Bubbles, Overlay };  // as the page names them

    bool enabled = false;
    int port = kDefaultPort;
    Style style = Style::Outline;
    int fontSize = 20;    // CSS pixels
    int rows = 50;        // kept on the page
    int fadeSeconds = 0;  // 0: rows stay
    bool giftsAndHighlightsOnly = false;
    bool showOwn = false;  // the program's own lines in the room
    QString customCss;     // the path of the streamer's stylesheet; empty: none

    friend bool operator==(const StreamPageSettings&, const StreamPageSettings&) = default;
};

// What the program remembers between runs, in the platform's usual place for settings
// (~/.config/Zandrel/Zandrel.conf on Linux). Without a settings file every value is the design's:
// the values below are the defaults. Each one's key and range are declared in SettingsTable.h.
// The lock is never remembered: the overlay always starts unlocked.
struct AppSettings {
    // The opacity as the settings box shows it, in percent; the file keeps it of 255.
    static constexpr int kMinOpacityPercent = 30;
    static constexpr int kMaxOpacityPercent = 100;
    static constexpr int kMinAlpha = (kMinOpacityPercent * 255 + 50) / 100;  // rounded, as SetOpacityPercent does
    static inline const QString kDefaultHotkey = QStringLiteral("Ctrl+Alt+L");
    static inline const QString kDefaultSpeechHotkey = QStringLiteral("Ctrl+Alt+P");
    static constexpr int kDefaultKeepLogDays = 30;
    static constexpr int kMaxListLength = 1 << 20;  // characters of a block or highlight list

    int fontPointSize = 10;
    int alpha = 160;                        // the overlay's opacity, of 255
    std::optional<QSize> overlaySize;       // none: the design's size
    QString hotkey = kDefaultHotkey;        // portable text, as QKeySequence writes it
    QString lastRoom;                       // digits, or empty
    std::optional<QPoint> overlayPosition;  // where the user left it
    // What the streamer asked of the room's lines, and how they look.
    LineRuleSettings rules;
    LineLook look;
    // Read-aloud, and the key that pauses and resumes it.
    SpeechSettings speech;
    QString speechHotkey = kDefaultSpeechHotkey;
    // The chat log, and how long its files are kept.
    bool chatLog = false;
    int keepLogDays = kDefaultKeepLogDays;
    // At start, join the room last joined; at a new room, clear the overlay instead of drawing a
    // line between the rooms.
    bool autoConnect = false;
    bool clearOnNewRoom = false;
    // At start, leave the main window in the tray (minimised where there is none) and the keyboard
    // with whatever has it. Starts that join a room by themselves do so anyway.
    bool startInTray = false;
    StreamPageSettings streamPage;

    int OpacityPercent() const;
    void SetOpacityPercent(int percent);
    friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

// The settings in `store`. A value that is missing, of the wrong kind or out of range gives its
// default; a file that cannot be read, or that holds no setting at all, gives all defaults. Keys of
// no setting are left out, and told as bad values are. Problems are told on standard error, and in
// `notice` (for the status line) when given; it is left empty when there are none.
AppSettings LoadSettings(QSettings& store, QString* notice = nullptr);
// The settings, and nothing else: keys of no setting in the store are dropped. False (told on
// standard error) when they cannot be written; the program goes on without them. A file that was
// damaged when it was read is written whole again: that is no failure.
bool SaveSettings(QSettings& store, const AppSettings& settings);

// Where the program keeps its settings: Zandrel/Zandrel.conf in the user's folder for settings
// ($XDG_CONFIG_HOME, ~/.config by default), where QSettings keeps those of the organisation and
// program "Zandrel".
QString SettingsFilePath();
// What a file of settings can hold: the four lists at their longest, each character as up to four
// bytes (an escaped control character), and a mebibyte for the rest; a line a value or a section.
// QSettings reads a file whole before anything can be asked of it, and a file of junk keys costs
// it seconds per ten megabytes, to read and as much again to write back.
inline constexpr qint64 kMaxSettingsFileSize = 4 * 4 * qint64(AppSettings::kMaxListLength) + (1 << 20);
inline constexpr qint64 kMaxSettingsFileLines = 1000;
// LoadSettings of the file at `path`, if it is a file that could hold settings. One beyond those
// bounds is not read: all defaults, told as damaged. A FIFO, a device or a folder is not opened: all
// defaults, told as unreadable. No file at all gives the defaults and no notice.
AppSettings LoadSettingsFile(const QString& path, QString* notice = nullptr);
// SaveSettings into the file at `path`. One beyond the bounds is emptied first, unread; nothing is
// written to a FIFO, a device or a folder (false).
bool SaveSettingsFile(const QString& path, const AppSettings& settings);

inline const QString kSettingsDamagedText = QStringLiteral("设置文件已损坏，已改用默认设置");
inline const QString kSettingsUnreadableText = QStringLiteral("设置文件无法读取，已改用默认设置");
inline const QString kSettingsBadValuesText = QStringLiteral("设置文件中有无效的值，已改用默认值");
inline const QString kSettingsUnwritableText = QStringLiteral("设置文件无法写入，设置不会保存");

}  // namespace zandrel
