/*
 * Writes the feed's JSON messages by appending into strings, field by field. Each message starts
 * with a fixed version and type. Enums become lower-case names, and numbers are clamped to their
 * allowed ranges. Colours are checked before they are written, and every text goes through
 * AppendJsonString. The hello is split into start, rows and end so that its start and rows can be
 * written once and shared.
 */
#include "streampage/StreamFeed.h"

#include <algorithm>

#include "base/Unicode.h"

namespace zandrel {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, char32_t unit)
{
    out += "\\u";
    out += kHex[(unit >> 12) & 0xF];
    out += kHex[(unit >> 8) & 0xF];
    out += kHex[(unit >> 4) & 0xF];
    out += kHex[unit & 0xF];
}

const char* KindName(FeedRow::Kind kind)
{
    switch (kind) {
    case FeedRow::Kind::Gift:
        return "gift";
    case FeedRow::Kind::Self:
        return "self";
    case FeedRow::Kind::Separator:
        return "separator";
    case FeedRow::Kind::Chat:
        break;
    }
    // Chat, and any value not listed above, is written as "chat".
    return "chat";
}

const char* StyleName(FeedLook::Style style)
{
    switch (style) {
    case FeedLook::Style::Bubbles:
        return "bubbles";
    case FeedLook::Style::Overlay:
        return "overlay";
    case FeedLook::Style::Outline:
        break;
    }
    // Outline, and any value not listed, is written as "outline".
    return "outline";
}

// "#rgb" or "#rrggbb": the only colours a setting may give the page's stylesheet.
bool IsHexColour(std::string_view colour)
{
    // "#fff" and "#FF8000" pass; "fff", "#ffff" and "red" fail.
    if ((colour.size() != 4 && colour.size() != 7) || colour[0] != '#')
        return false;
    return std::all_of(colour.begin() + 1, colour.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

void AppendBool(std::string& out, bool value) { out += value ? "true" : "false"; }

void AppendRows(std::string& out, const std::vector<FeedRow>& rows)
{
    out += '[';
    AppendFeedRows(out, rows.begin(), rows.end());
    out += ']';
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t c = 0;
        // Gives the length of the UTF-8 sequence at pos and its code point in c. Zero means the
        // byte starts no valid sequence.
        const std::size_t length = Utf8SequenceAt(text, pos, c);
        if (length == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no character
            // Only that one byte is skipped, so a valid sequence right after it is still read
            // whole.
            ++pos;
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Controls, and what would let the text end a script or a markup element it were ever
            // pasted into; U+2028/U+2029 end a line in older JavaScript.
            if (c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == '&' || c == 0x2028 || c == 0x2029)
                AppendUnicodeEscape(out, c);
            else
                out.append(text.substr(pos, length));
        }
        // A valid character that needs no escape was copied as its original bytes.
        pos += length;
    }
    out += '"';
}

void AppendFeedRow(std::string& out, const FeedRow& row)
{
    out += "{\"id\":";
    out += std::to_string(row.id);
    out += ",\"kind\":\"";
    out += KindName(row.kind);
    out += "\",\"name\":";
    AppendJsonString(out, row.name);
    out += ",\"text\":";
    AppendJsonString(out, row.text);
    out += ",\"time\":";
    AppendJsonString(out, row.time);
    out += ",\"highlight\":";
    AppendBool(out, row.highlight);
    out += ",\"count\":";
    // A count of 0 or below is written as 1.
    out += std::to_string(std::max(row.count, 1));
    out += '}';
}

void AppendFeedLook(std::string& out, const FeedLook& look)
{
    out += "{\"style\":\"";
    out += StyleName(look.style);
    out += "\",\"fontSize\":";
    // A fontSize of 3 is written as 6, and 500 as 200. Below, a rows value of 0 becomes 1 and a
    // fadeSeconds of −5 becomes 0.
    out += std::to_string(std::clamp(look.fontSize, FeedLook::kMinFontSize, FeedLook::kMaxFontSize));
    out += ",\"rows\":";
    out += std::to_string(std::clamp(look.rows, 1, FeedLook::kMaxRows));
    out += ",\"fadeSeconds\":";
    out += std::to_string(std::clamp(look.fadeSeconds, 0, FeedLook::kMaxFadeSeconds));
    out += ",\"giftsAndHighlightsOnly\":";
    AppendBool(out, look.giftsAndHighlightsOnly);
    out += ",\"showOwn\":";
    AppendBool(out, look.showOwn);
    out += ",\"giftColour\":";
    // A colour that fails the check is replaced by the default before it is escaped.
    AppendJsonString(out, IsHexColour(look.giftColour) ? look.giftColour : FeedLook::kDefaultGiftColour);
    out += ",\"highlightColour\":";
    AppendJsonString(out, IsHexColour(look.highlightColour) ? look.highlightColour : FeedLook::kDefaultHighlightColour);
    out += ",\"cssVersion\":";
    out += std::to_string(look.cssVersion);
    out += '}';
}

std::string FeedHelloStart(const FeedLook& look)
{
    std::string out = "{\"v\":1,\"type\":\"hello\",\"look\":";
    AppendFeedLook(out, look);
    // The rows array is left open: the caller appends rows, then AppendFeedHelloEnd closes it.
    out += ",\"rows\":[";
    return out;
}

void AppendFeedHelloEnd(std::string& out, std::uint64_t dropped)
{
    // Closes the rows array opened by FeedHelloStart, then adds this page's own dropped count.
    out += "],\"dropped\":";
    out += std::to_string(dropped);
    out += '}';
}

std::string FeedHelloMessage(const FeedLook& look, const std::vector<FeedRow>& rows, std::uint64_t dropped)
{
    std::string out = FeedHelloStart(look);
    AppendFeedRows(out, rows.begin(), rows.end());
    AppendFeedHelloEnd(out, dropped);
    return out;
}

std::string FeedBatchMessage(const std::vector<FeedRow>& added, const std::vector<std::pair<std::uint64_t, int>>& grown)
{
    std::string out = "{\"v\":1,\"type\":\"batch\",\"rows\":";
    AppendRows(out, added);
    out += ",\"counts\":[";
    // A comma goes before every entry but the first. As with rows, a count below 1 is written as
    // 1.
    for (std::size_t i = 0; i < grown.size(); ++i) {
        if (i)
            out += ',';
        out += "{\"id\":";
        out += std::to_string(grown[i].first);
        out += ",\"count\":";
        out += std::to_string(std::max(grown[i].second, 1));
        out += '}';
    }
    out += "]}";
    return out;
}

std::string FeedClearMessage() { return "{\"v\":1,\"type\":\"clear\"}"; }

std::string FeedReplaceMessage(const std::vector<FeedRow>& rows)
{
    std::string out = "{\"v\":1,\"type\":\"replace\",\"rows\":";
    AppendRows(out, rows);
    out += '}';
    return out;
}

std::string FeedLookMessage(const FeedLook& look)
{
    std::string out = "{\"v\":1,\"type\":\"look\",\"look\":";
    AppendFeedLook(out, look);
    out += '}';
    return out;
}

}  // namespace zandrel
