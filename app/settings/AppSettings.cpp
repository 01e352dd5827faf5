#include "app/settings/AppSettings.h"
#include "app/RoomField.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include <QFile>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

#include "base/SmallFile.h"

namespace zandrel {
namespace {

constexpr char kFontSize[] = "overlay/fontPointSize";
constexpr char kOpacity[] = "overlay/opacity";  // of 255
constexpr char kWidth[] = "overlay/width";
constexpr char kHeight[] = "overlay/height";
constexpr char kX[] = "overlay/x";
constexpr char kY[] = "overlay/y";
constexpr char kHotkey[] = "lock/hotkey";
constexpr char kRoom[] = "session/lastRoom";
constexpr char kBlockedSenders[] = "rules/blockedSenders";
constexpr char kBlockedKeywords[] = "rules/blockedKeywords";
constexpr char kHighlightedSenders[] = "rules/highlightedSenders";
constexpr char kHighlightedKeywords[] = "rules/highlightedKeywords";
constexpr char kRegex[] = "rules/keywordsAreRegex";
constexpr char kOnlyGifts[] = "rules/onlyGiftsAndHighlights";
constexpr char kMerge[] = "rules/mergeRepeats";
constexpr char kMergeSeconds[] = "rules/mergeSeconds";
constexpr char kHighlightColour[] = "look/highlightColour";
constexpr char kGiftsStandOut[] = "look/giftsStandOut";
constexpr char kGiftColour[] = "look/giftColour";
constexpr char kSpeech[] = "speech/enabled";
constexpr char kSpeechLines[] = "speech/lines";
constexpr char kChatTemplate[] = "speech/chatTemplate";
constexpr char kGiftTemplate[] = "speech/giftTemplate";
constexpr char kSpeechCut[] = "speech/maxTextLength";
constexpr char kVoice[] = "speech/voice";
constexpr char kRate[] = "speech/rate";
constexpr char kVolume[] = "speech/volume";
constexpr char kBacklog[] = "speech/maxBacklogSeconds";
constexpr char kSpeechHotkey[] = "speech/hotkey";
constexpr char kChatLog[] = "log/enabled";
constexpr char kKeepLogDays[] = "log/keepDays";
constexpr char kAutoConnect[] = "session/autoConnect";
constexpr char kClearOnNewRoom[] = "overlay/clearOnNewRoom";
constexpr char kStartInTray[] = "session/startInTray";

void notice(const QString& path, const char* what)
{
    std::fprintf(stderr, "zandrel: the settings in %s %s\n", qPrintable(path), what);
}

// The integer under `key` if it is one within [low, high]; otherwise nothing (and `bad` is set
// when the key was there).
std::optional<int> integer(const QSettings& store, const char* key, int low, int high, bool& bad)
{
    if (!store.contains(QLatin1String(key)))
        return std::nullopt;
    bool ok = false;
    const int value = store.value(QLatin1String(key)).toString().toInt(&ok);
    if (!ok || value < low || value > high) {
        bad = true;
        return std::nullopt;
    }
    return value;
}

// 1 or 0, as the program writes a flag; true or false, as QSettings writes a bool.
void flag(const QSettings& store, const char* key, bool& value, bool& bad)
{
    if (!store.contains(QLatin1String(key)))
        return;
    const QString read = store.value(QLatin1String(key)).toString();
    if (read.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        value = true;
    else if (read.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        value = false;
    else if (const auto number = integer(store, key, 0, 1, bad))
        value = *number == 1;
}

void text(const QSettings& store, const char* key, QString& value, int longest, bool& bad)
{
    if (!store.contains(QLatin1String(key)))
        return;
    const QString read = store.value(QLatin1String(key)).toString();
    if (read.size() > longest)
        bad = true;
    else
        value = read;
}

void colour(const QSettings& store, const char* key, QColor& value, bool& bad)
{
    if (!store.contains(QLatin1String(key)))
        return;
    const QColor read = QColor::fromString(store.value(QLatin1String(key)).toString());
    if (read.isValid())
        value = read;
    else
        bad = true;
}

void loadRules(const QSettings& store, AppSettings& settings, bool& bad)
{
    LineRuleSettings& rules = settings.rules;
    text(store, kBlockedSenders, rules.blockedSenders, AppSettings::kMaxListLength, bad);
    text(store, kBlockedKeywords, rules.blockedKeywords, AppSettings::kMaxListLength, bad);
    text(store, kHighlightedSenders, rules.highlightedSenders, AppSettings::kMaxListLength, bad);
    text(store, kHighlightedKeywords, rules.highlightedKeywords, AppSettings::kMaxListLength, bad);
    flag(store, kRegex, rules.keywordsAreRegex, bad);
    flag(store, kOnlyGifts, rules.onlyGiftsAndHighlights, bad);
    flag(store, kMerge, rules.mergeRepeats, bad);
    if (const auto seconds = integer(store, kMergeSeconds, 1, LineRuleSettings::kMaxMergeSeconds, bad))
        rules.mergeSeconds = *seconds;
    colour(store, kHighlightColour, settings.look.highlightColour, bad);
    flag(store, kGiftsStandOut, settings.look.giftsStandOut, bad);
    colour(store, kGiftColour, settings.look.giftColour, bad);
}

void loadSpeech(const QSettings& store, AppSettings& settings, bool& bad)
{
    SpeechSettings& speech = settings.speech;
    flag(store, kSpeech, speech.enabled, bad);
    if (const auto lines = integer(store, kSpeechLines, 0, 2, bad))
        speech.lines = static_cast<SpeechSettings::Lines>(*lines);
    text(store, kChatTemplate, speech.chatTemplate, 200, bad);
    text(store, kGiftTemplate, speech.giftTemplate, 200, bad);
    if (const auto cut = integer(store, kSpeechCut, 0, 1000, bad))
        speech.maxTextLength = *cut;
    text(store, kVoice, speech.voice, 200, bad);
    if (const auto rate = integer(store, kRate, -10, 10, bad))
        speech.rate = *rate;
    if (const auto volume = integer(store, kVolume, 0, 100, bad))
        speech.volume = *volume;
    if (const auto backlog = integer(store, kBacklog, 1, 600, bad))
        speech.maxBacklogSeconds = *backlog;
    text(store, kSpeechHotkey, settings.speechHotkey, 64, bad);
    flag(store, kChatLog, settings.chatLog, bad);
    if (const auto days = integer(store, kKeepLogDays, 1, AppSettings::kMaxKeepLogDays, bad))
        settings.keepLogDays = *days;
}

// Every value the file keeps, under its key: the one place where the keys are written, so that the
// keys a file may hold are these and no others.
void eachValue(const AppSettings& settings, const std::function<void(const char*, const QVariant&)>& set)
{
    set(kFontSize, settings.fontPointSize);
    set(kOpacity, settings.alpha);
    if (settings.overlaySize) {
        set(kWidth, settings.overlaySize->width());
        set(kHeight, settings.overlaySize->height());
    }
    if (settings.overlayPosition) {
        set(kX, settings.overlayPosition->x());
        set(kY, settings.overlayPosition->y());
    }
    set(kHotkey, settings.hotkey);
    set(kRoom, settings.lastRoom);
    set(kBlockedSenders, settings.rules.blockedSenders);
    set(kBlockedKeywords, settings.rules.blockedKeywords);
    set(kHighlightedSenders, settings.rules.highlightedSenders);
    set(kHighlightedKeywords, settings.rules.highlightedKeywords);
    set(kRegex, int(settings.rules.keywordsAreRegex));
    set(kOnlyGifts, int(settings.rules.onlyGiftsAndHighlights));
    set(kMerge, int(settings.rules.mergeRepeats));
    set(kMergeSeconds, settings.rules.mergeSeconds);
    set(kHighlightColour, settings.look.highlightColour.name());
    set(kGiftsStandOut, int(settings.look.giftsStandOut));
    set(kGiftColour, settings.look.giftColour.name());
    set(kSpeech, int(settings.speech.enabled));
    set(kSpeechLines, static_cast<int>(settings.speech.lines));
    set(kChatTemplate, settings.speech.chatTemplate);
    set(kGiftTemplate, settings.speech.giftTemplate);
    set(kSpeechCut, settings.speech.maxTextLength);
    set(kVoice, settings.speech.voice);
    set(kRate, settings.speech.rate);
    set(kVolume, settings.speech.volume);
    set(kBacklog, settings.speech.maxBacklogSeconds);
    set(kSpeechHotkey, settings.speechHotkey);
    set(kChatLog, int(settings.chatLog));
    set(kKeepLogDays, settings.keepLogDays);
    set(kAutoConnect, int(settings.autoConnect));
    set(kClearOnNewRoom, int(settings.clearOnNewRoom));
    set(kStartInTray, int(settings.startInTray));
}

// The keys of the settings: those a file of them may hold.
const QSet<QString>& knownKeys()
{
    static const QSet<QString> keys = [] {
        AppSettings all;
        all.overlaySize = QSize();  // the size and the place are written when there are ones
        all.overlayPosition = QPoint();
        QSet<QString> known;
        eachValue(all, [&](const char* key, const QVariant&) { known.insert(QLatin1String(key)); });
        return known;
    }();
    return keys;
}

}  // namespace

int AppSettings::OpacityPercent() const { return static_cast<int>(std::lround(alpha * 100.0 / 255.0)); }

void AppSettings::SetOpacityPercent(int percent) { alpha = static_cast<int>(std::lround(percent * 255.0 / 100.0)); }

AppSettings LoadSettings(QSettings& store, QString* problem)
{
    AppSettings settings;
    if (problem)
        problem->clear();
    if (store.status() != QSettings::NoError) {
        const bool damaged = store.status() == QSettings::FormatError;
        notice(store.fileName(), damaged ? "are damaged; using the defaults" : "cannot be read; using the defaults");
        if (problem)
            *problem = damaged ? kSettingsDamagedText : kSettingsUnreadableText;
        return settings;
    }
    bool bad = false;
    if (const auto size =
            integer(store, kFontSize, AppSettings::kMinFontPointSize, AppSettings::kMaxFontPointSize, bad))
        settings.fontPointSize = *size;
    if (const auto alpha = integer(store, kOpacity, AppSettings::kMinAlpha, 255, bad))
        settings.alpha = *alpha;
    const auto width = integer(store, kWidth, AppSettings::kMinOverlayWidth, AppSettings::kMaxOverlayWidth, bad);
    const auto height = integer(store, kHeight, AppSettings::kMinOverlayHeight, AppSettings::kMaxOverlayHeight, bad);
    if (width && height)
        settings.overlaySize = QSize(*width, *height);
    const auto x = integer(store, kX, -100000, 100000, bad);
    const auto y = integer(store, kY, -100000, 100000, bad);
    if (x && y)
        settings.overlayPosition = QPoint(*x, *y);
    if (store.contains(QLatin1String(kHotkey))) {
        const QString hotkey = store.value(QLatin1String(kHotkey)).toString();
        if (hotkey.isEmpty() || hotkey.size() > 64)
            bad = true;
        else
            settings.hotkey = hotkey;
    }
    // As the room field keeps it: full-width digits become ASCII ones.
    QString room = store.value(QLatin1String(kRoom)).toString();
    int end = 0;
    if (!room.isEmpty() && CRoomNumberValidator().validate(room, end) == QValidator::Acceptable)
        settings.lastRoom = room;
    else if (!room.isEmpty())
        bad = true;
    loadRules(store, settings, bad);
    loadSpeech(store, settings, bad);
    flag(store, kAutoConnect, settings.autoConnect, bad);
    flag(store, kClearOnNewRoom, settings.clearOnNewRoom, bad);
    flag(store, kStartInTray, settings.startInTray, bad);
    if (bad)
        notice(store.fileName(), "hold values that make no sense; those are the defaults");
    // Keys of no setting: the rest of a file that is something else (random bytes read as keys),
    // or of another program's. A file with nothing of the settings in it is no settings file.
    const QStringList keys = store.allKeys();
    const auto known = [](const QString& key) { return knownKeys().contains(key); };
    if (!std::all_of(keys.begin(), keys.end(), known)) {
        if (std::none_of(keys.begin(), keys.end(), known)) {
            notice(store.fileName(), "are damaged (no setting in them); using the defaults");
            if (problem)
                *problem = kSettingsDamagedText;
            return settings;
        }
        notice(store.fileName(), "hold keys of no setting; they are dropped");
        bad = true;
    }
    if (bad && problem)
        *problem = kSettingsBadValuesText;
    return settings;
}

bool SaveSettings(QSettings& store, const AppSettings& settings)
{
    // Only the settings are written: keys of no setting (junk, or a file that is no settings file)
    // are not carried from run to run.
    store.clear();
    eachValue(settings, [&](const char* key, const QVariant& value) { store.setValue(QLatin1String(key), value); });
    store.sync();
    // Only an access error is about the write: a format error is about the file as it was read,
    // and the store keeps telling it after writing the file whole.
    if (store.status() == QSettings::AccessError) {
        notice(store.fileName(), "cannot be written; they are not kept");
        return false;
    }
    return true;
}

QString SettingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Zandrel/Zandrel.conf");
}

namespace {

enum class FileCheck { Missing, Readable, NotAFile, Unreadable, NoSettingsFile };

// What the file at `path` is, read within bounds, before QSettings reads it without any.
FileCheck checkFile(const QString& path)
{
    const SmallFile file =
        ReadSmallFile(QFile::encodeName(path).toStdString(), static_cast<std::size_t>(kMaxSettingsFileSize));
    switch (file.problem) {
    case SmallFile::Problem::None:
        return std::count(file.bytes.begin(), file.bytes.end(), '\n') > kMaxSettingsFileLines
                   ? FileCheck::NoSettingsFile
                   : FileCheck::Readable;
    case SmallFile::Problem::Missing:
        return FileCheck::Missing;
    case SmallFile::Problem::NotAFile:
        return FileCheck::NotAFile;
    case SmallFile::Problem::TooLarge:
        return FileCheck::NoSettingsFile;
    case SmallFile::Problem::Unreadable:
        break;
    }
    return FileCheck::Unreadable;
}

}  // namespace

AppSettings LoadSettingsFile(const QString& path, QString* problem)
{
    if (problem)
        problem->clear();
    switch (checkFile(path)) {
    case FileCheck::Missing:
        return {};
    case FileCheck::Readable:
    case FileCheck::Unreadable:  // QSettings finds that out and tells it
        break;
    case FileCheck::NotAFile:
        notice(path, "are no file (a FIFO, a device or a folder); using the defaults");
        if (problem)
            *problem = kSettingsUnreadableText;
        return {};
    case FileCheck::NoSettingsFile:
        notice(path, "are damaged (far too long for settings); using the defaults");
        if (problem)
            *problem = kSettingsDamagedText;
        return {};
    }
    QSettings store(path, QSettings::IniFormat);
    return LoadSettings(store, problem);
}

bool SaveSettingsFile(const QString& path, const AppSettings& settings)
{
    switch (checkFile(path)) {
    case FileCheck::Missing:
    case FileCheck::Readable:
    case FileCheck::Unreadable:
        break;
    case FileCheck::NotAFile:
        // Its open could wait for ever (a FIFO), or the write go nowhere.
        notice(path, "cannot be written (no file); they are not kept");
        return false;
    case FileCheck::NoSettingsFile:
        // What it holds is no setting, and QSettings would read it all before writing over it.
        if (!QFile::resize(path, 0)) {
            notice(path, "cannot be written; they are not kept");
            return false;
        }
        break;
    }
    QSettings store(path, QSettings::IniFormat);
    return SaveSettings(store, settings);
}

}  // namespace zandrel
