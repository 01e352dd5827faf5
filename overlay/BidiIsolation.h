#pragma once

#include <string_view>

#include <QString>

namespace zandrel {

// A server's name or text as the overlay draws it beside its own text (the time after a name, the
// count after a text). A run with right-to-left letters, Arabic digits or direction controls (a
// name with U+202E, say) would otherwise reorder what stands beside it in the paragraph: it is
// wrapped in FSI … PDI, so that it takes its own direction and its neighbours keep their order.
// Inside, every isolate it opens is closed (the display cut may have cut off its PDI), and a PDI
// with nothing of its own to close is left out, since it would close the wrapper. A run without
// any of these is returned as it is: in a left-to-right paragraph it can move nothing.
QString IsolatedRun(std::u16string_view run);

}  // namespace zandrel
