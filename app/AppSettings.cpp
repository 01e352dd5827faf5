/*
 * Loads and saves AppSettings through a QSettings store, using the key names below for both
 * directions. LoadSettings starts from the struct's defaults and replaces a field only when its
 * key holds a value that passes its check. The helpers integer, flag, text and colour share one
 * `bad` flag, which any present but rejected key sets, so a single notice covers every bad value.
 * A store that could not be read gives all defaults before any key is looked at. SaveSettings
 * writes each field back, with flags as 0 or 1 and colours as names, so that the next load accepts
 * them.
 */
#include "app/AppSettings.h"
#include "app/RoomField.h"

#include <cmath>
#include <cstdio>

#include <QSettings>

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

void notice(const QSettings& store, const char* what)
{
    // qPrintable gives the file name in the local 8-bit encoding, so the path prints as the
    // terminal expects.
    std::fprintf(stderr, "zandrel: the settings in %s %s\n", qPrintable(store.fileName()), what);
}

// The integer under `key` if it is one within [low, high]; otherwise nothing (and `bad` is set
// when the key was there).
std::optional<int> integer(const QSettings& store, const char* key, int low, int high, bool& bad)
{
    // An absent key is not a problem: nothing is returned and `bad` is left alone, so the field
    // keeps its default.
    if (!store.contains(QLatin1String(key)))
        return std::nullopt;
    bool ok = false;
    // Going through toString lets a value stored as text or as a number parse alike, while "1.5"
    // or "true" fails. For example, a font size of "30" in the range 8 to 24 parses, but 30 > 24
    // sets `bad` and keeps the default.
    const int value = store.value(QLatin1String(key)).toString().toInt(&ok);
    if (!ok || value < low || value > high) {
        bad = true;
        return std::nullopt;
    }
    return value;
}

void flag(const QSettings& store, const char* key, bool& value, bool& bad)
{
    // Only 0 or 1 is accepted, which matches what SaveSettings writes with int(bool). A flag
    // stored as "true" fails toInt and counts as bad.
    if (const auto number = integer(store, key, 0, 1, bad))
        value = *number == 1;
}

void text(const QSettings& store, const char* key, QString& value, int longest, bool& bad)
{
    if (!store.contains(QLatin1String(key)))
        return;
    const QString read = store.value(QLatin1String(key)).toString();
    // The length is counted in UTF-16 code units. Text that is too long keeps the default whole
    // rather than being cut.
    if (read.size() > longest)
        bad = true;
    else
        value = read;
}

void colour(const QSettings& store, const char* key, QColor& value, bool& bad)
{
    if (!store.contains(QLatin1String(key)))
        return;
    // SaveSettings writes colours with QColor::name, which fromString reads back. A name it cannot
    // read gives an invalid colour and counts as bad.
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
    // The lower bound of 1 rejects 0, so repeats are never merged over an empty span.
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
    // Only 0, 1 or 2 reach the cast, so a stored number outside those values never becomes a Lines
    // value.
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
    // Unlike the lock hotkey, the speech hotkey may be stored empty, because text() does not
    // reject empty text.
    text(store, kSpeechHotkey, settings.speechHotkey, 64, bad);
    flag(store, kChatLog, settings.chatLog, bad);
    if (const auto days = integer(store, kKeepLogDays, 1, AppSettings::kMaxKeepLogDays, bad))
        settings.keepLogDays = *days;
}

}  // namespace

// Rounding matches kMinAlpha. For example, alpha 77 gives 77 × 100 / 255 = 30.2, which rounds to
// 30 percent, and SetOpacityPercent(30) gives 76.5, which lround makes 77.
int AppSettings::OpacityPercent() const { return static_cast<int>(std::lround(alpha * 100.0 / 255.0)); }

void AppSettings::SetOpacityPercent(int percent) { alpha = static_cast<int>(std::lround(percent * 255.0 / 100.0)); }

AppSettings LoadSettings(QSettings& store, QString* problem)
{
    AppSettings settings;
    if (problem)
        problem->clear();
    // A format error or an access error gives every default and skips all per-key checks, so the
    // problem text names the whole file rather than reporting bad values.
    if (store.status() != QSettings::NoError) {
        const bool damaged = store.status() == QSettings::FormatError;
        notice(store, damaged ? "are damaged; using the defaults" : "cannot be read; using the defaults");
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
    // Both width and height are read before the test, so each one that is out of range sets `bad`.
    // The size is taken only when both are valid; one good value alone is dropped, and the
    // design's size stays.
    const auto width = integer(store, kWidth, AppSettings::kMinOverlayWidth, AppSettings::kMaxOverlayWidth, bad);
    const auto height = integer(store, kHeight, AppSettings::kMinOverlayHeight, AppSettings::kMaxOverlayHeight, bad);
    if (width && height)
        settings.overlaySize = QSize(*width, *height);
    // The same pairing as the size applies: a position needs both coordinates, each within
    // ±100000.
    const auto x = integer(store, kX, -100000, 100000, bad);
    const auto y = integer(store, kY, -100000, 100000, bad);
    if (x && y)
        settings.overlayPosition = QPoint(*x, *y);
    if (store.contains(QLatin1String(kHotkey))) {
        const QString hotkey = store.value(QLatin1String(kHotkey)).toString();
        // An empty hotkey is rejected here, unlike in text(), so the lock always has a key. More
        // than 64 characters is rejected too.
        if (hotkey.isEmpty() || hotkey.size() > 64)
            bad = true;
        else
            settings.hotkey = hotkey;
    }
    // value() of a missing key is empty text, so a missing or empty room leaves lastRoom empty
    // without counting as bad. Only non-empty text that is not a room number sets `bad`.
    const QString room = store.value(QLatin1String(kRoom)).toString();
    if (IsRoomNumberText(room))
        settings.lastRoom = room;
    else if (!room.isEmpty())
        bad = true;
    loadRules(store, settings, bad);
    loadSpeech(store, settings, bad);
    flag(store, kAutoConnect, settings.autoConnect, bad);
    flag(store, kClearOnNewRoom, settings.clearOnNewRoom, bad);
    flag(store, kStartInTray, settings.startInTray, bad);
    // Any number of rejected keys gives one notice and one status text. The fields that were
    // accepted keep their loaded values.
    if (bad) {
        notice(store, "hold values that make no sense; those are the defaults");
        if (problem)
            *problem = kSettingsBadValuesText;
    }
    return settings;
}

bool SaveSettings(QSettings& store, const AppSettings& settings)
{
    store.setValue(QLatin1String(kFontSize), settings.fontPointSize);
    store.setValue(QLatin1String(kOpacity), settings.alpha);
    // With no size or position, those keys are not written, so any values already in the store
    // remain there.
    if (settings.overlaySize) {
        store.setValue(QLatin1String(kWidth), settings.overlaySize->width());
        store.setValue(QLatin1String(kHeight), settings.overlaySize->height());
    }
    if (settings.overlayPosition) {
        store.setValue(QLatin1String(kX), settings.overlayPosition->x());
        store.setValue(QLatin1String(kY), settings.overlayPosition->y());
    }
    store.setValue(QLatin1String(kHotkey), settings.hotkey);
    store.setValue(QLatin1String(kRoom), settings.lastRoom);
    // Wraps setValue so that each of the remaining keys takes one line.
    const auto set = [&](const char* key, const QVariant& value) { store.setValue(QLatin1String(key), value); };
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
    // The status is only read after sync, which is when the file is written.
    store.sync();
    // Only an access error is about the write: a format error is about the file as it was read,
    // and the store keeps telling it after writing the file whole.
    if (store.status() == QSettings::AccessError) {
        notice(store, "cannot be written; they are not kept");
        return false;
    }
    return true;
}

}  // namespace zandrel
