/*
 * Supplies the text checks that the declarations in SettingsTable.h point to, and the ordered list
 * of settings stored one key each. The list is a function-local static, so it is built on the
 * first call and the same vector is returned by reference after that.
 */
#include "app/settings/SettingsTable.h"
#include "app/RoomField.h"

namespace zandrel {
namespace setting {

bool AcceptsHotkey(QString& text) { return !text.isEmpty(); }

bool AcceptsRoom(QString& text)
{
    int end = 0;
    // Empty passes, so a stored empty room is valid. Otherwise the text must be Acceptable to the
    // room field's validator; Intermediate is rejected. validate takes both arguments by non-const
    // reference, which is why `text` is not const and `end` is a throwaway.
    return text.isEmpty() || CRoomNumberValidator().validate(text, end) == QValidator::Acceptable;
}

}  // namespace setting

const std::vector<AnySetting>& SingleSettings()
{
    using namespace setting;
    // The four overlay pair keys are left out because they are read and written through
    // SettingPair. Adding a single-key declaration to the header without listing it here means it
    // is never read or written.
    static const std::vector<AnySetting> all = {
        &kFontPointSize,
        &kOpacity,
        &kHotkey,
        &kLastRoom,
        &kBlockedSenders,
        &kBlockedKeywords,
        &kHighlightedSenders,
        &kHighlightedKeywords,
        &kKeywordsAreRegex,
        &kOnlyGiftsAndHighlights,
        &kMergeRepeats,
        &kMergeSeconds,
        &kHighlightColour,
        &kGiftsStandOut,
        &kGiftColour,
        &kSpeech,
        &kSpeechLines,
        &kChatTemplate,
        &kGiftTemplate,
        &kSpeechCut,
        &kVoice,
        &kRate,
        &kVolume,
        &kBacklog,
        &kSpeechHotkey,
        &kChatLog,
        &kKeepLogDays,
        &kAutoConnect,
        &kClearOnNewRoom,
        &kStartInTray,
        &kStreamPage,
        &kStreamPagePort,
        &kStreamPageStyle,
        &kStreamPageFontSize,
        &kStreamPageRows,
        &kStreamPageFadeSeconds,
        &kStreamPageGiftsOnly,
        &kStreamPageShowOwn,
        &kStreamPageCss,
    };
    return all;
}

}  // namespace zandrel
