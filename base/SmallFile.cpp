#include "base/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zandrel {
namespace {

SmallFile failed(SmallFile::Problem problem, int error = 0) { return {problem, error, {}}; }

}  // namespace

SmallFile ReadSmallFile(const std::string& path, std::size_t limit)
{
    // Without O_NONBLOCK the open of a FIFO would wait for a writer before the type could be seen.
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file < 0)
        return failed(errno == ENOENT ? SmallFile::Problem::Missing : SmallFile::Problem::Unreadable, errno);
    SmallFile read;
    struct stat status {};
    if (fstat(file, &status) != 0) {
        read = failed(SmallFile::Problem::Unreadable, errno);
    } else if (!S_ISREG(status.st_mode)) {
        read = failed(SmallFile::Problem::NotAFile);
    } else if (static_cast<unsigned long long>(status.st_size) > limit) {
        read = failed(SmallFile::Problem::TooLarge);
    } else {
        // The file may grow while it is read: what passes the limit is read up to a byte past it.
        read.bytes.reserve(static_cast<std::size_t>(status.st_size));
        char chunk[64 * 1024];
        while (read.problem == SmallFile::Problem::None) {
            const std::size_t wanted = std::min(sizeof chunk, limit + 1 - read.bytes.size());
            const ssize_t n = ::read(file, chunk, wanted);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                read = failed(SmallFile::Problem::Unreadable, errno);
            else if (n == 0)
                break;
            else
                read.bytes.append(chunk, static_cast<std::size_t>(n));
            if (read.bytes.size() > limit)
                read = failed(SmallFile::Problem::TooLarge);
        }
    }
    close(file);
    return read;
}

}  // namespace zandrel
