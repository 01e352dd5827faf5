#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zandrel {

// The text of a list file that the streamer imports, in whichever encoding it was saved: UTF-8 with
// or without a byte-order mark, UTF-16 with one, or GB18030 (which holds GBK and GB2312), tried in
// that order. A file that holds control characters (NUL and the like; tabs and line ends are text)
// is no text file.
struct ListFileText {
    enum class Encoding { Utf8, Utf8WithBom, Utf16Le, Utf16Be, Gb18030 };
    enum class Problem { None, NotText, UnknownEncoding };

    std::optional<Encoding> encoding;  // none when there is a problem
    Problem problem = Problem::None;
    QString text;
};

ListFileText DecodeListFile(const QByteArray& bytes);

// How the page names the encoding: "UTF-8", "UTF-8（带 BOM）", "UTF-16 LE", "UTF-16 BE", "GB18030".
QString EncodingName(ListFileText::Encoding encoding);

// What an import takes from a list file, read and decoded off the UI thread: its entries (as the
// rules read them), each once, in the file's order.
struct ListFileRead {
    enum class Problem {
        None,
        Unreadable,  // `error` says why
        NotAFile,    // a FIFO, a device, a folder: never opened for reading
        TooLarge,    // above kMaxListFileSize bytes
        NotText,
        UnknownEncoding,
        TooLong,   // its entries alone are longer than a list may be
        TimedOut,  // given up by whoever waited for it
    };

    Problem problem = Problem::None;
    QString error;
    std::optional<ListFileText::Encoding> encoding;
    QStringList entries;
};

// A list file holds no more than this: a list at its longest, in any of its encodings, with room
// for entries the import drops as repeats.
inline constexpr qint64 kMaxListFileSize = 16 << 20;

// Reads the list file at `path` within kMaxListFileSize bytes; its entries, one a line and each
// once, may take at most `longest` characters with their line ends. Any thread: it blocks for as
// long as the file system takes to read the file.
ListFileRead ReadListFile(const QString& path, qsizetype longest);

}  // namespace zandrel
