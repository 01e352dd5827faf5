/*
 * Declares every persisted setting once as a constexpr SettingDecl. Each declaration holds the
 * key, a low and high bound, an optional text check, and a path of one or two member pointers into
 * AppSettings. For ints the bounds are a value range; for strings they are a length range, and
 * pages read `.high` as a field's maximum length. Bools and colours take no bounds. The
 * declarations are used in two ways: SingleSettings lists the one-key ones as AnySetting variant
 * pointers, and SettingPair joins int declarations that only count when both keys hold a value in
 * range.
 */
#pragma once

#include <variant>
#include <vector>

#include "app/settings/AppSettings.h"
#include "app/settings/SettingDecl.h"

namespace zandrel {

// Every setting the file keeps, each declared once: key, range and value (its default is the value
// AppSettings starts with). The settings box takes its ranges from here.
namespace setting {

bool AcceptsHotkey(QString& text);  // a key chord is never empty
// Both take a non-const reference because AcceptsRoom hands the text straight to
// QValidator::validate, which needs one.
bool AcceptsRoom(QString& text);    // empty, or a room number as the room field keeps it

// The overlay.
inline constexpr auto kFontPointSize = Declare<int, &AppSettings::fontPointSize>("overlay/fontPointSize", 8, 24);
// The floor is AppSettings::kMinAlpha rather than 0, so a stored opacity below that floor is
// outside the range.
inline constexpr auto kOpacity = Declare<int, &AppSettings::alpha>("overlay/opacity", AppSettings::kMinAlpha, 255);
// Pair keys name no AppSettings member and appear in no SingleSettings entry. They are reached
// only through kOverlaySizeKeys and kOverlayPlaceKeys.
inline constexpr auto kOverlayWidth = DeclarePairKey("overlay/width", 160, 1200);
inline constexpr auto kOverlayHeight = DeclarePairKey("overlay/height", 200, 1600);
// The range is symmetric around zero, so negative window positions are kept as valid.
inline constexpr auto kOverlayX = DeclarePairKey("overlay/x", -100000, 100000);
inline constexpr auto kOverlayY = DeclarePairKey("overlay/y", -100000, 100000);
// A bool declaration carries only its key and member path, with no bounds.
inline constexpr auto kClearOnNewRoom = Declare<bool, &AppSettings::clearOnNewRoom>("overlay/clearOnNewRoom");
// Low is 0, but AcceptsHotkey rejects empty text, so a stored chord must have between 1 and 64
// characters.
inline constexpr auto kHotkey = Declare<QString, &AppSettings::hotkey>("lock/hotkey", 0, 64, &AcceptsHotkey);

// The session.
inline constexpr auto kLastRoom = Declare<QString, &AppSettings::lastRoom>("session/lastRoom", 0, 256, &AcceptsRoom);
inline constexpr auto kAutoConnect = Declare<bool, &AppSettings::autoConnect>("session/autoConnect");
inline constexpr auto kStartInTray = Declare<bool, &AppSettings::startInTray>("session/startInTray");

// The room's rules, and how gifts and highlights look.
inline constexpr auto kBlockedSenders = Declare<QString, &AppSettings::rules, &LineRuleSettings::blockedSenders>(
    "rules/blockedSenders", 0, AppSettings::kMaxListLength);
// A rules setting takes two member pointers: the first picks the sub-struct (AppSettings::rules),
// the second picks the field inside it. Each list is one QString whose length is bounded by
// AppSettings::kMaxListLength.
inline constexpr auto kBlockedKeywords = Declare<QString, &AppSettings::rules, &LineRuleSettings::blockedKeywords>(
    "rules/blockedKeywords", 0, AppSettings::kMaxListLength);
inline constexpr auto kHighlightedSenders =
    Declare<QString, &AppSettings::rules, &LineRuleSettings::highlightedSenders>("rules/highlightedSenders", 0,
                                                                                 AppSettings::kMaxListLength);
inline constexpr auto kHighlightedKeywords =
    Declare<QString, &AppSettings::rules, &LineRuleSettings::highlightedKeywords>("rules/highlightedKeywords", 0,
                                                                                  AppSettings::kMaxListLength);
inline constexpr auto kKeywordsAreRegex =
    Declare<bool, &AppSettings::rules, &LineRuleSettings::keywordsAreRegex>("rules/keywordsAreRegex");
inline constexpr auto kOnlyGiftsAndHighlights =
    Declare<bool, &AppSettings::rules, &LineRuleSettings::onlyGiftsAndHighlights>("rules/onlyGiftsAndHighlights");
inline constexpr auto kMergeRepeats =
    Declare<bool, &AppSettings::rules, &LineRuleSettings::mergeRepeats>("rules/mergeRepeats");
// The low bound is 1, so a merge window of zero seconds is out of range.
inline constexpr auto kMergeSeconds = Declare<int, &AppSettings::rules, &LineRuleSettings::mergeSeconds>(
    "rules/mergeSeconds", 1, LineRuleSettings::kMaxMergeSeconds);
// A colour declaration carries no bounds; only the key and the path into LineLook.
inline constexpr auto kHighlightColour =
    Declare<QColor, &AppSettings::look, &LineLook::highlightColour>("look/highlightColour");
inline constexpr auto kGiftsStandOut =
    Declare<bool, &AppSettings::look, &LineLook::giftsStandOut>("look/giftsStandOut");
inline constexpr auto kGiftColour = Declare<QColor, &AppSettings::look, &LineLook::giftColour>("look/giftColour");

// Read-aloud.
inline constexpr auto kSpeech = Declare<bool, &AppSettings::speech, &SpeechSettings::enabled>("speech/enabled");
// The setting is stored as the enum's int value, from 0 to Lines::All. SpeechPage uses the combo's
// index directly as that value, so the enumerators must stay in the order of the combo's items.
inline constexpr auto kSpeechLines = Declare<int, &AppSettings::speech, &SpeechSettings::lines>(
    "speech/lines", 0, static_cast<int>(SpeechSettings::Lines::All));
inline constexpr auto kChatTemplate =
    Declare<QString, &AppSettings::speech, &SpeechSettings::chatTemplate>("speech/chatTemplate", 0, 200);
inline constexpr auto kGiftTemplate =
    Declare<QString, &AppSettings::speech, &SpeechSettings::giftTemplate>("speech/giftTemplate", 0, 200);
// Zero is the low end, and the speech page shows it as its special value text rather than as a
// number.
inline constexpr auto kSpeechCut =
    Declare<int, &AppSettings::speech, &SpeechSettings::maxTextLength>("speech/maxTextLength", 0, 1000);
inline constexpr auto kVoice = Declare<QString, &AppSettings::speech, &SpeechSettings::voice>("speech/voice", 0, 200);
// This is the only signed range in the speech settings: -10 to 10.
inline constexpr auto kRate = Declare<int, &AppSettings::speech, &SpeechSettings::rate>("speech/rate", -10, 10);
inline constexpr auto kVolume = Declare<int, &AppSettings::speech, &SpeechSettings::volume>("speech/volume", 0, 100);
inline constexpr auto kBacklog =
    Declare<int, &AppSettings::speech, &SpeechSettings::maxBacklogSeconds>("speech/maxBacklogSeconds", 1, 600);
inline constexpr auto kSpeechHotkey =
    Declare<QString, &AppSettings::speechHotkey>("speech/hotkey", 0, 64, &AcceptsHotkey);

// The chat log.
inline constexpr auto kChatLog = Declare<bool, &AppSettings::chatLog>("log/enabled");
inline constexpr auto kKeepLogDays = Declare<int, &AppSettings::keepLogDays>("log/keepDays", 1, 3650);

// The stream page.
inline constexpr auto kStreamPage =
    Declare<bool, &AppSettings::streamPage, &StreamPageSettings::enabled>("stream/enabled");
// The range starts at 1024, so ports below that cannot be stored for the stream page.
inline constexpr auto kStreamPagePort =
    Declare<int, &AppSettings::streamPage, &StreamPageSettings::port>("stream/port", 1024, 65535);
// Like speech/lines, this is an enum stored as its int value, bounded above by the last
// enumerator, Style::Overlay.
inline constexpr auto kStreamPageStyle = Declare<int, &AppSettings::streamPage, &StreamPageSettings::style>(
    "stream/style", 0, static_cast<int>(StreamPageSettings::Style::Overlay));
inline constexpr auto kStreamPageFontSize =
    Declare<int, &AppSettings::streamPage, &StreamPageSettings::fontSize>("stream/fontSize", 8, 120);
inline constexpr auto kStreamPageRows =
    Declare<int, &AppSettings::streamPage, &StreamPageSettings::rows>("stream/rows", 1, 500);
// Zero is within range; the upper bound is 3600 seconds.
inline constexpr auto kStreamPageFadeSeconds =
    Declare<int, &AppSettings::streamPage, &StreamPageSettings::fadeSeconds>("stream/fadeSeconds", 0, 3600);
inline constexpr auto kStreamPageGiftsOnly =
    Declare<bool, &AppSettings::streamPage, &StreamPageSettings::giftsAndHighlightsOnly>(
        "stream/onlyGiftsAndHighlights");
inline constexpr auto kStreamPageShowOwn =
    Declare<bool, &AppSettings::streamPage, &StreamPageSettings::showOwn>("stream/showOwnLines");
inline constexpr auto kStreamPageCss =
    Declare<QString, &AppSettings::streamPage, &StreamPageSettings::customCss>("stream/customCss", 0, 4096);

}  // namespace setting

// One of the declarations above, whatever its kind.
using AnySetting = std::variant<const SettingDecl<int>*, const SettingDecl<bool>*, const SettingDecl<QString>*,
                                const SettingDecl<QColor>*>;

// The settings read and written one key each, in the order they are written.
const std::vector<AnySetting>& SingleSettings();

// The pairs kept as two keys: a value only when both keys hold one within range.
struct SettingPair {
    // Used for width and x, and read together with `second`; on its own it yields no value.
    const SettingDecl<int>* first;
    const SettingDecl<int>* second;
};
// Width is first and height is second; the place pair below orders x before y in the same way.
inline constexpr SettingPair kOverlaySizeKeys{&setting::kOverlayWidth, &setting::kOverlayHeight};
inline constexpr SettingPair kOverlayPlaceKeys{&setting::kOverlayX, &setting::kOverlayY};

}  // namespace zandrel
