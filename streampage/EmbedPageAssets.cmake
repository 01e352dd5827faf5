# Writes a C++ source that holds every file of the stream page as a byte array, and
# BuiltInPageAssets() listing them with their paths and media types. Run as a script:
#   cmake -DPAGE_DIR=<streampage/page> -DOUTPUT=<file.cpp> -P EmbedPageAssets.cmake
# The media type follows the extension; index.html is served at "/".
file(GLOB_RECURSE files RELATIVE ${PAGE_DIR} ${PAGE_DIR}/*)
list(SORT files)

set(arrays "")
set(entries "")
set(index 0)
foreach(file IN LISTS files)
  get_filename_component(extension ${file} LAST_EXT)
  string(TOLOWER "${extension}" extension)
  if(extension STREQUAL ".html")
    set(mime "text/html; charset=utf-8")
  elseif(extension STREQUAL ".css")
    set(mime "text/css; charset=utf-8")
  elseif(extension STREQUAL ".js")
    set(mime "text/javascript; charset=utf-8")
  elseif(extension STREQUAL ".svg")
    set(mime "image/svg+xml")
  elseif(extension STREQUAL ".png")
    set(mime "image/png")
  elseif(extension STREQUAL ".woff2")
    set(mime "font/woff2")
  else()
    set(mime "application/octet-stream")
  endif()
  if(file STREQUAL "index.html")
    set(path "/")
  else()
    set(path "/${file}")
  endif()

  file(READ ${PAGE_DIR}/${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # A zero at the end, so that an empty file still makes an array; the body does not count it.
  string(APPEND arrays "// ${file}\nconst unsigned char kFile${index}[] = {${bytes}0x00};\n")
  string(APPEND entries "    {\"${path}\", \"${mime}\", Body(kFile${index}, sizeof kFile${index} - 1)},\n")
  math(EXPR index "${index} + 1")
endforeach()

set(text "// Generated from streampage/page/ by streampage/EmbedPageAssets.cmake: do not edit.
#include \"streampage/PageAssets.h\"

namespace zandrel {
namespace {

${arrays}
std::string_view Body(const unsigned char* bytes, std::size_t size)
{
    return {reinterpret_cast<const char*>(bytes), size};
}

}  // namespace

std::span<const PageAsset> BuiltInPageAssets()
{
    static const PageAsset assets[] = {
${entries}    };
    return assets;
}

}  // namespace zandrel
")
# Written only when it changed, so that an unchanged page rebuilds nothing.
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT "${text}" @ONLY)
