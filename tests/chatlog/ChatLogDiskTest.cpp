// The chat log where the disk goes wrong under it: a disk that fills up in the middle of a write,
// a folder deleted while the log writes to it, a day file that is a FIFO nobody reads.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "chatlog/ChatLog.h"
#include "chatlog/ChatLogFixture.h"
#include "support/ParamNames.h"

namespace zandrel {
namespace {

namespace fs = std::filesystem;
using test::kFailed;
using test::Kinds;
using test::kRecovered;
using test::kRemade;
using test::LogDay;
using test::ReadBytes;

// Waits for `condition` for at most `bound`.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A line of the log's own making, 46 bytes in the file: "05:06:07<TAB>n<TAB>" and the text.
LogLine numbered(const char* what, int n)
{
    char text[40];
    std::snprintf(text, sizeof text, "%s %04d %s", what, n, std::string(22 - std::strlen(what), 'x').c_str());
    return {LogDay(4), u"n", std::u16string(text, text + std::strlen(text)), false};
}

std::vector<std::string> linesOf(const std::string& bytes)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = bytes.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(bytes.substr(at, end + 1 - at));
    return lines;
}

// A small disk of the test's own: a tmpfs of 64 KiB, mounted for the test (root only).
class FullDisk : public test::ChatLogFixture {
protected:
    void SetUp() override
    {
        ChatLogFixture::SetUp();
        m_disk = m_root / "disk";
        fs::create_directories(m_disk);
        if (mount("tmpfs", m_disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs for a full disk (" << std::strerror(errno)
                         << "): the test needs root";
        m_mounted = true;
        m_folder = m_disk / "logs";
        m_filler = open((m_disk / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(m_filler, 0);
    }
    void TearDown() override
    {
        if (m_filler >= 0)
            close(m_filler);
        if (m_mounted)
            umount2(m_disk.c_str(), MNT_DETACH);
        ChatLogFixture::TearDown();
    }
    // Fills the disk but for `free` bytes (whole pages).
    void Fill(std::size_t free)
    {
        const std::string page(4096, 'f');
        while (write(m_filler, page.data(), page.size()) > 0) {}
        ASSERT_EQ(errno, ENOSPC);
        struct stat status {};
        ASSERT_EQ(fstat(m_filler, &status), 0);
        ASSERT_EQ(ftruncate(m_filler, status.st_size - static_cast<off_t>(free)), 0);
        lseek(m_filler, 0, SEEK_END);
    }
    void Free() { ASSERT_EQ(ftruncate(m_filler, 0), 0); }

    fs::path m_disk;
    bool m_mounted = false;
    int m_filler = -1;
};

// Every line of the file is whole and one of `handed` (in their order): no half line, no line glued
// to another.
void expectWholeLines(const std::string& file, const std::vector<std::string>& handed)
{
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.back(), '\n') << "the file ends in half a line";
    std::size_t next = 0;
    for (const std::string& line : linesOf(file)) {
        while (next < handed.size() && handed[next] != line)
            ++next;
        ASSERT_LT(next, handed.size()) << "not a line handed over, or out of order: " << line;
        ++next;
    }
}

TEST_F(FullDisk, ALineIsWrittenWholeOrNotAtAllAndTheLogRecoversWhenThereIsRoom)
{
    const fs::path file = m_folder / LogFileName(8, LogDay(4));
    std::vector<std::string> handed;
    CChatLog log(m_folder, Notices());
    log.SetRoom(8);
    const auto write = [&](const char* what, int count) {
        std::vector<LogLine> lines;
        for (int n = 0; n < count; ++n) {
            lines.push_back(numbered(what, n));
            handed.push_back(FormatLogLine(lines.back()));
        }
        log.Write(std::move(lines));
        log.Flush();
    };

    // One page left: the batch's first 4,096 bytes go in, and they end in the middle of a line.
    Fill(4096);
    write("first", 200);
    ASSERT_EQ(Told(), (Kinds{kFailed}));
    EXPECT_NE(Notice(0).what.find(file.string()), std::string::npos) << Notice(0).what;
    EXPECT_NE(4096 % handed[0].size(), 0u) << "the fixture's lines must not fit the page exactly";
    std::string bytes = ReadBytes(file);
    expectWholeLines(bytes, handed);
    EXPECT_EQ(bytes.size(), 4096 / handed[0].size() * handed[0].size()) << "the lines that fitted whole are kept";

    // Room again: the next lines are whole lines of their own, and the notice goes.
    Free();
    write("after", 3);
    EXPECT_EQ(Told(), (Kinds{kFailed, kRecovered}));
    bytes = ReadBytes(file);
    expectWholeLines(bytes, handed);
    EXPECT_TRUE(bytes.ends_with(handed.back())) << bytes.substr(bytes.size() - 100);

    // Full a second time: told again, and still no half line.
    Fill(0);
    write("second", 200);
    EXPECT_EQ(Told(), (Kinds{kFailed, kRecovered, kFailed}));
    expectWholeLines(ReadBytes(file), handed);
}

struct Removal {
    const char* label;
    // What happens to the log's folder and its open file.
    void (*remove)(const fs::path& folder, const fs::path& file);
};

const Removal kRemovals[] = {
    {"the folder deleted", [](const fs::path& folder, const fs::path&) { fs::remove_all(folder); }},
    {"the file deleted", [](const fs::path&, const fs::path& file) { fs::remove(file); }},
    {"the file moved away",
     [](const fs::path& folder, const fs::path& file) { fs::rename(file, folder.parent_path() / "moved.txt"); }},
};

class DeletedLog : public test::ChatLogFixture, public ::testing::WithParamInterface<Removal> {};

TEST_P(DeletedLog, IsMadeAgainAndToldOnceAndNoLineGoesToTheOldFile)
{
    const fs::path file = m_folder / LogFileName(9, LogDay(4));
    CChatLog log(m_folder, Notices());
    log.SetRoom(9);
    log.Write({numbered("before", 0)});
    log.Flush();
    ASSERT_TRUE(fs::exists(file));
    GetParam().remove(m_folder, file);
    std::string expected;
    for (int n = 0; n < 3; ++n) {
        log.Write({numbered("after", n)});
        log.Flush();
        expected += FormatLogLine(numbered("after", n));
    }
    EXPECT_EQ(ReadBytes(file), expected);
    ASSERT_EQ(Told(), (Kinds{kRemade}));
    EXPECT_EQ(Notice(0).what, file.string());
    if (fs::exists(m_root / "moved.txt")) {
        EXPECT_EQ(ReadBytes(m_root / "moved.txt"), FormatLogLine(numbered("before", 0)));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DeletedLog, ::testing::ValuesIn(kRemovals),
                         [](const auto& instance) { return test::TestName(instance.param.label); });

using StuckLog = test::ChatLogFixture;

// The day's file is a FIFO that nobody reads: the log's thread waits in its open for ever, and the
// lines handed over meanwhile wait, at most kMaxPending of them, the oldest dropped first.
TEST_F(StuckLog, TheNewestLinesWaitUpToTheBoundAndGoInOnceTheFileTakesThem)
{
    fs::create_directories(m_folder);
    const fs::path fifo = m_folder / LogFileName(7, LogDay(4));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string expected;
    {
        CChatLog log(m_folder, Notices());
        log.SetRoom(7);
        log.Write({numbered("first", 0)});
        expected += FormatLogLine(numbered("first", 0));
        // The thread has taken it, and waits for a reader.
        ASSERT_TRUE(WaitFor([&] { return log.Waiting() == 0; }));
        constexpr int kChunk = 1000;
        const int total = static_cast<int>(CChatLog::kMaxPending) + 2 * kChunk + 1;
        for (int from = 0; from < total; from += kChunk) {
            std::vector<LogLine> lines;
            for (int n = from; n < std::min(from + kChunk, total); ++n)
                lines.push_back(numbered("line", n % 10000));
            log.Write(std::move(lines));
        }
        EXPECT_EQ(log.Waiting(), CChatLog::kMaxPending);
        for (int n = total - static_cast<int>(CChatLog::kMaxPending); n < total; ++n)
            expected += FormatLogLine(numbered("line", n % 10000));

        // A reader comes: what waited goes in, in order.
        const int reader = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        std::string got;
        char buffer[65536];
        pollfd ready{reader, POLLIN, 0};
        while (got.size() < expected.size() && poll(&ready, 1, 10000) > 0) {
            const ssize_t n = read(reader, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        close(reader);
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected) << "the lines that came differ from the newest kMaxPending";
    }
}

}  // namespace
}  // namespace zandrel
