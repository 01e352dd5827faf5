#include "chatlog/LogField.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "base/LogText.h"
#include "base/Unicode.h"

namespace zandrel {
namespace {

constexpr char32_t kFirstStrongIsolate = 0x2068;
constexpr char32_t kPopDirectionalIsolate = 0x2069;

constexpr bool isIsolateInitiator(char32_t c) { return c >= 0x2066 && c <= 0x2068; }  // LRI, RLI, FSI

// The field's code points, each on the field's one line.
std::u32string codePointsOf(std::u16string_view field)
{
    std::u32string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        char32_t c = field[i];
        if (IsHighSurrogate(c) && i + 1 < field.size() && IsLowSurrogate(field[i + 1]))
            c = JoinSurrogates(c, field[++i]);
        else if (IsSurrogate(c))
            c = 0xFFFD;
        else if (c == u'\n' || c == u'\r' || c == u'\t' || c == 0x2028 || c == 0x2029)
            c = u' ';
        out += c;
    }
    return out;
}

}  // namespace

bool CanReorderNeighbours(char32_t c)
{
    struct Range {
        char32_t first;
        char32_t last;
    };
    // Hebrew to Arabic Extended-A (Arabic, Syriac, Thaana, NKo, Samaritan, Mandaic among them);
    // their presentation forms; the right-to-left scripts and numbers of plane 1; the explicit
    // controls: LRM, RLM, LRE to RLO, LRI to PDI (ALM, U+061C, is in the first range).
    static constexpr Range kRanges[] = {
        {0x0590, 0x08FF}, {0x200E, 0x200F}, {0x202A, 0x202E},   {0x2066, 0x2069},
        {0xFB1D, 0xFDFF}, {0xFE70, 0xFEFE}, {0x10800, 0x10FFF}, {0x1E800, 0x1EFFF},
    };
    return std::any_of(std::begin(kRanges), std::end(kRanges),
                       [c](const Range& range) { return c >= range.first && c <= range.last; });
}

void AppendLogField(std::string& out, std::u16string_view field)
{
    const std::u32string text = codePointsOf(field);
    const bool isolate = std::any_of(text.begin(), text.end(), CanReorderNeighbours);
    if (isolate)
        AppendUtf8(out, kFirstStrongIsolate);
    int open = 0;  // the field's own isolates, not yet closed
    for (const char32_t c : text) {
        if (isIsolateInitiator(c)) {
            ++open;
        } else if (c == kPopDirectionalIsolate) {
            if (open == 0) {
                // It would close the log's isolate and let the rest of the field loose.
                out += "\\u{2069}";
                continue;
            }
            --open;
        }
        AppendLogCharacter(out, c, LogCharset::Utf8);
    }
    for (; open > 0; --open)
        AppendUtf8(out, kPopDirectionalIsolate);
    if (isolate)
        AppendUtf8(out, kPopDirectionalIsolate);
}

}  // namespace zandrel
