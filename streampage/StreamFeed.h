#pragma once

// What the program gives the stream page's server, and the feed's messages written from it. The
// messages are JSON text, one object each, always valid whatever the strings hold: every string is
// escaped, bytes that are not UTF-8 become U+FFFD, and U+2028/U+2029 are escaped too.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zandrel {

// One row of the page, as the room shows it. Strings are UTF-8 plain text.
struct FeedRow {
    enum class Kind { Chat, Gift, Self, Separator };
    std::uint64_t id = 0;  // grows by one per row, in the order rows are made
    Kind kind = Kind::Chat;
    std::string name;
    std::string text;
    std::string time;  // "HH:MM:SS"
    bool highlight = false;
    int count = 1;  // how many repeats were merged into it
};

// How the page looks. Values out of range are written as the nearest allowed one, and a colour
// that is not "#rgb" or "#rrggbb" as the default, so that a bad setting cannot break the page.
struct FeedLook {
    enum class Style { Outline, Bubbles, Overlay };
    static constexpr int kMinFontSize = 6;
    static constexpr int kMaxFontSize = 200;
    static constexpr int kMaxRows = 500;
    static constexpr int kMaxFadeSeconds = 24 * 60 * 60;
    static constexpr const char* kDefaultGiftColour = "#ff8000";
    static constexpr const char* kDefaultHighlightColour = "#ffe600";

    Style style = Style::Outline;
    int fontSize = 20;    // CSS px
    int rows = 50;        // the most rows the page keeps, 1 to kMaxRows
    int fadeSeconds = 0;  // 0: rows never fade
    bool giftsAndHighlightsOnly = false;
    bool showOwn = false;
    std::string giftColour = kDefaultGiftColour;
    std::string highlightColour = kDefaultHighlightColour;
    std::uint64_t cssVersion = 0;  // bumped by the program when the custom stylesheet changed

    bool operator==(const FeedLook&) const = default;
};

// One change of what the page shows, applied in this order: cleared, replaced, added, grown, look.
struct FeedUpdate {
    bool cleared = false;
    std::optional<std::vector<FeedRow>> replaced;  // the streamer's rules changed: the rows now
    std::vector<FeedRow> added;
    std::vector<std::pair<std::uint64_t, int>> grown;  // row id, its merged count now
    std::optional<FeedLook> look;
};

// The feed's messages. Rows are written oldest first, as given.
std::string FeedHelloMessage(const FeedLook& look, const std::vector<FeedRow>& rows, std::uint64_t dropped);
std::string FeedBatchMessage(const std::vector<FeedRow>& added,
                             const std::vector<std::pair<std::uint64_t, int>>& grown);
std::string FeedClearMessage();
std::string FeedReplaceMessage(const std::vector<FeedRow>& rows);
std::string FeedLookMessage(const FeedLook& look);

// A hello piece by piece, so that its rows are written once for every page that needs one: the start,
// then the rows each after AppendFeedRow (a comma between them), then the end with the page's own
// count of rows it missed.
std::string FeedHelloStart(const FeedLook& look);
void AppendFeedRow(std::string& out, const FeedRow& row);
void AppendFeedHelloEnd(std::string& out, std::uint64_t dropped);

// The rows from `first` to `last`, oldest first, with a comma between two (no brackets).
template <typename RowIterator> void AppendFeedRows(std::string& out, RowIterator first, RowIterator last)
{
    for (RowIterator row = first; row != last; ++row) {
        if (row != first)
            out += ',';
        AppendFeedRow(out, *row);
    }
}

void AppendFeedLook(std::string& out, const FeedLook& look);
// `text` as a JSON string, quotes included. Bytes that are not UTF-8 become U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace zandrel
