#pragma once

#include <span>
#include <string_view>

namespace zandrel {

// A file the stream page's server sends as it is: its path on the server, its media type, its bytes.
struct PageAsset {
    std::string_view path;
    std::string_view mime;
    std::string_view body;
};

// The page's own files, built into the program from streampage/page/ (index.html is served at "/").
// Static data: the views stay valid for the program's life.
std::span<const PageAsset> BuiltInPageAssets();

}  // namespace zandrel
