#pragma once

#include <string>
#include <string_view>

namespace zandrel {

// A name or a text of the server's as one field of a log line, appended in UTF-8 to `out`:
// - one line: line breaks and tabs become spaces, so that the field cannot end the line or add a
//   column;
// - safe in a terminal (`tail -f`) and for grep: every other control character (C0, DEL, C1) is
//   escaped as standard error escapes it (\x1b, \u{9b});
// - unable to move what the log writes beside it in a viewer that lays out bidirectional text: a
//   field holding right-to-left letters or direction controls is wrapped in FIRST STRONG ISOLATE
//   (U+2068) and POP DIRECTIONAL ISOLATE (U+2069), with its own isolates balanced inside (an
//   unmatched U+2069 escaped, an unclosed isolate closed), so that it reads as it would alone and
//   the time, the tabs and the count keep their places. Other fields are written as they are,
//   which keeps the log's plain lines free of invisible characters;
// - a lone surrogate becomes U+FFFD.
void AppendLogField(std::string& out, std::u16string_view field);

// Whether `c` can reorder the text around it where the Unicode bidirectional algorithm lays it
// out: a right-to-left letter or digit (the blocks of the right-to-left scripts), or an explicit
// mark, embedding, override or isolate.
bool CanReorderNeighbours(char32_t c);

}  // namespace zandrel
