#pragma once

#include <cstddef>
#include <string>

namespace zandrel {

// A file that the program reads whole (a list the streamer imports, the settings), read so that
// whatever the path names costs a bounded amount: only a regular file is read, never a FIFO (whose
// open waits for a writer), a device (/dev/zero never ends) or a folder; it is opened without
// waiting, and read only when it holds at most `limit` bytes. Any thread; it blocks only as long as
// the file system takes to read that much.
struct SmallFile {
    enum class Problem { None, Missing, NotAFile, TooLarge, Unreadable };

    Problem problem = Problem::None;
    int error = 0;      // errno, for Missing and Unreadable
    std::string bytes;  // the file's, when there is no problem
};

SmallFile ReadSmallFile(const std::string& path, std::size_t limit);

}  // namespace zandrel
