/*
 * Checks the chat log from the formatted line up to its files. A table pins FormatLogLine's exact
 * UTF-8 for ordinary, Chinese, gift, counted, control and right-to-left input, and a seeded fuzz
 * checks that any field keeps the line at three columns with balanced isolates. Fixture tests
 * drive a CChatLog through rooms, days and restarts, a folder or disk that fails, half a line left
 * by a crash, and a killed child process. RemoveOldLogs is checked on file ages and names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "base/Unicode.h"
#include "chatlog/ChatLog.h"
#include "chatlog/ChatLogFixture.h"
#include "support/ParamNames.h"

namespace zandrel {
namespace {

namespace fs = std::filesystem;

using test::kFailed;
using test::Kinds;
using test::kRecovered;

// The default 05:06:07 is why most expected lines begin with that time.
std::time_t at(int day, int hour = 5, int minute = 6, int second = 7)
{
    return test::LogDay(day, hour, minute, second);
}

struct FormatCase {
    const char* label;
    LogLine line;
    std::string expected;
};

// Each line is the time as HH:MM:SS, a tab, the name, a tab, the text and a newline; a gift puts
// the mark before the text and a count above one puts " ×N" after it.
const std::vector<FormatCase> kFormats = {
    {"chat", {at(4), u"ann", u"hello", false}, "05:06:07\tann\thello\n"},
    {"Chinese in UTF-8", {at(4), u"张三", u"主播好", false}, "05:06:07\t张三\t主播好\n"},
    {"gift is marked", {at(4), u"土豪", u"送给主播10个仙豆", true}, "05:06:07\t土豪\t[礼物] 送给主播10个仙豆\n"},
    {"line breaks and tabs become spaces",
     {at(4), u"a\tb", u"one\ntwo\rthree\u2028four", false},
     "05:06:07\ta b\tone two three four\n"},
    {"a pair is one character", {at(4), u"x", u"\U0001F600!", false}, "05:06:07\tx\t\xF0\x9F\x98\x80!\n"},
    {"a lone surrogate is U+FFFD",
     {at(4), u"x", std::u16string(1, u'\xD800') + u"a", false},
     "05:06:07\tx\t\xEF\xBF\xBD"
     "a\n"},
    {"an empty name", {at(4, 23, 59, 59), u"", u"t", false}, "23:59:59\t\tt\n"},
    {"a run of repeats has its count after the text", {at(4), u"ann", u"666", false, 12}, "05:06:07\tann\t666 ×12\n"},
    {"a run of gifts", {at(4), u"土豪", u"送给主播1个仙豆", true, 3}, "05:06:07\t土豪\t[礼物] 送给主播1个仙豆 ×3\n"},
    // What a terminal would run (tail -f) and what makes grep call the file binary is escaped as
    // standard error escapes it.
    {"a screen clear and a window title",
     {at(4), u"a\x1b[2J\x1b[H", u"\x1b]0;owned\x07x", false},
     "05:06:07\ta\\x1b[2J\\x1b[H\t\\x1b]0;owned\\x07x\n"},
    {"NUL, BEL, BS and DEL",
     {at(4), u"n", std::u16string(u"a\0b", 3) + u"\a\b\x7f", false},
     "05:06:07\tn\ta\\x00b\\x07\\x08\\x7f\n"},
    {"C1 controls, and U+00A0 after them kept",
     {at(4), u"n", u"\u0080\u009b31m\u009f\u00a0", false},
     "05:06:07\tn\t\\u{80}\\u{9b}31m\\u{9f}\u00a0\n"},
    // Right-to-left text and direction controls are isolated, so that nothing of the line moves.
    {"a name that overrides the direction",
     {at(4), u"\u202Eevil", u"hi", false},
     "05:06:07\t\u2068\u202Eevil\u2069\thi\n"},
    {"right-to-left letters with the gift mark and the count outside",
     {at(4), u"שלום", u"مرحبا 12", true, 3},
     "05:06:07\t\u2068שלום\u2069\t[礼物] \u2068مرحبا 12\u2069 ×3\n"},
    {"a closing isolate of the viewer's cannot close the log's",
     {at(4), u"\u2069\u202E", u"x", false},
     "05:06:07\t\u2068\\u{2069}\u202E\u2069\tx\n"},
    {"an isolate the viewer left open is closed inside the log's",
     {at(4), u"n", u"\u2067abc", false},
     "05:06:07\tn\t\u2068\u2067abc\u2069\u2069\n"},
    {"a right-to-left mark alone", {at(4), u"n", u"1\u200F2", false}, "05:06:07\tn\t\u20681\u200F2\u2069\n"},
};

class LogLineFormat : public ::testing::TestWithParam<FormatCase> {};

// Compared byte for byte, so any change to escaping or isolation shows here.
TEST_P(LogLineFormat, OneLineOfUtf8) { EXPECT_EQ(FormatLogLine(GetParam().line), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Table, LogLineFormat, ::testing::ValuesIn(kFormats),
                         [](const auto& instance) { return test::TestName(instance.param.label); });

// Whatever a server sends as a name and a text, its line is one line of UTF-8 with three columns,
// no control character but the two tabs and the line feed, and each field's isolates balanced: a
// field that opens one closes it, and none closes what the log opened.
TEST(LogLineFormat, HostileFieldsKeepTheLineWhole)
{
    // Units a hostile server would pick, and ordinary ones.
    std::vector<char16_t> units = {u'a',      u'7',      u' ',      u'中',     u'\u00a0', u'\u2028',
                                   u'\u2029', u'\u200E', u'\u200F', u'\u061C', u'\u05D0', u'\u0627',
                                   u'\u0661', u'\uFB1D', u'\uFEFF', 0xD800,    0xDC00,    0xD83D,
                                   0xDE00,    0xD802,    0xDD00};  // U+10900: Phoenician
    // Adds every C0 control and the space, so line feeds, tabs and NUL come up often.
    for (char16_t c = 0; c <= 0x20; ++c)
        units.push_back(c);
    // DEL, the C1 controls and U+00A0.
    for (char16_t c = 0x7F; c <= 0xA0; ++c)
        units.push_back(c);
    // The directional embeddings and overrides.
    for (char16_t c = 0x202A; c <= 0x202E; ++c)
        units.push_back(c);
    // Each isolate control goes in four times, so opened, nested and stray closing isolates are
    // common.
    for (char16_t c = 0x2066; c <= 0x2069; ++c)
        for (int weight = 0; weight < 4; ++weight)
            units.push_back(c);
    // A fixed seed makes any failure repeat from run to run.
    std::mt19937 random(24);
    const auto field = [&] {
        // Lengths run from 0 to 11 units, so empty fields occur.
        std::u16string text(random() % 12, u' ');
        for (char16_t& unit : text)
            unit = units[random() % units.size()];
        return text;
    };
    // Of the palette, what moves its neighbours in a bidirectional layout.
    const auto reorders = [](char32_t c) {
        return (c >= 0x0590 && c <= 0x08FF) || c == 0x200F || c == 0x200E || (c >= 0x202A && c <= 0x202E) ||
               (c >= 0x2066 && c <= 0x2069) || c == 0xFB1D || c == 0x10900;
    };
    for (int i = 0; i < 20000; ++i) {
        // Every third line is a gift, and the count alternates between 1 and 2, so the " ×" suffix
        // appears on odd i.
        const LogLine line{at(4), field(), field(), i % 3 == 0, 1 + i % 2};
        const std::string out = FormatLogLine(line);
        SCOPED_TRACE(::testing::PrintToString(out));
        ASSERT_EQ(out.back(), '\n');
        std::vector<std::u32string> columns(1);
        // Stops before the last byte, the newline already checked, so the newline belongs to no
        // column.
        for (std::size_t pos = 0; pos + 1 < out.size();) {
            char32_t c = 0;
            // A length of zero means the bytes at pos are not a valid UTF-8 sequence.
            const std::size_t length = Utf8SequenceAt(out, pos, c);
            ASSERT_NE(length, 0u) << "not UTF-8 at byte " << pos;
            pos += length;
            // Only the tab or a code point from the space upward that is neither DEL nor in
            // 0x80..0x9F may appear.
            ASSERT_TRUE(c == u'\t' || (c >= 0x20 && c != 0x7F && (c < 0x80 || c > 0x9F))) << "U+" << std::hex << +c;
            if (c == u'\t')
                columns.emplace_back();
            else
                columns.back() += c;
        }
        // Exactly two tabs: time, name, text.
        ASSERT_EQ(columns.size(), 3u);
        // The name and the text, without the log's own gift mark and count.
        std::u32string text = columns[2];
        // The mark's length is taken in code points, to match the UTF-32 column.
        if (line.gift)
            text = text.substr(std::u32string_view(U"[礼物] ").size());
        // rfind takes the last " ×", so one in the viewer's own text is not cut as the count.
        if (line.count > 1)
            text = text.substr(0, text.rfind(U" ×"));
        for (const std::u32string& column : {columns[1], text}) {
            // depth counts open isolates: U+2066..2068 open one, U+2069 closes one.
            int depth = 0;
            for (std::size_t k = 0; k < column.size(); ++k) {
                if (column[k] >= 0x2066 && column[k] <= 0x2068)
                    ++depth;
                if (column[k] == 0x2069) {
                    // The post-decrement tests the old value, so a closing isolate at depth 0
                    // fails.
                    ASSERT_GT(depth--, 0) << "a closing isolate that closes nothing";
                }
                // The log's isolate holds the whole field: it closes at the field's end only.
                if (k > 0 && column.front() == 0x2068 && k + 1 < column.size()) {
                    ASSERT_GT(depth, 0) << "the field goes on outside its isolate";
                }
            }
            ASSERT_EQ(depth, 0) << "an isolate left open at the field's end";
            // A field holding anything that reorders must be wrapped whole in U+2068 … U+2069.
            if (std::any_of(column.begin(), column.end(), reorders)) {
                ASSERT_TRUE(column.front() == 0x2068 && column.back() == 0x2069)
                    << "a field that can reorder, not isolated";
            }
        }
    }
}

std::string readFile(const fs::path& path) { return test::ReadBytes(path); }

using ChatLog = test::ChatLogFixture;

// One thousand lines, then the day boundary: the 00:00:01 line must go to the next day's file, not
// the first.
TEST_F(ChatLog, LinesGoInOrderToAFilePerRoomAndDay)
{
    {
        CChatLog log(m_folder, Notices());
        log.SetRoom(900);
        for (int i = 0; i < 1000; ++i)
            log.Write({{at(4), u"n", u"line " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)), false}});
        log.Write({{at(4, 23, 59, 59), u"n", u"last of the day", false}, {at(5, 0, 0, 1), u"n", u"next day", false}});
        log.SetRoom(901);
        log.Write({{at(5), u"m", u"other room", true}});
        log.Flush();
        // Flushed: in the files before the log ends.
        EXPECT_EQ(readFile(m_folder / LogFileName(901, at(5))), "05:06:07\tm\t[礼物] other room\n");
    }
    // Room 900's files are read only after the log is destroyed, so the test relies on destruction
    // writing what was still pending.
    const std::string day1 = readFile(m_folder / LogFileName(900, at(4)));
    std::string expected;
    for (int i = 0; i < 1000; ++i)
        expected += std::string("05:06:07\tn\tline ") + static_cast<char>('a' + i % 26) + "\n";
    expected += "23:59:59\tn\tlast of the day\n";
    EXPECT_EQ(day1, expected);
    EXPECT_EQ(readFile(m_folder / LogFileName(900, at(5))), "00:00:01\tn\tnext day\n");
    // The file name is built from the room number and the local day of the timestamp.
    EXPECT_EQ(LogFileName(900, at(4)), "room-900-2026-03-04.txt");
    EXPECT_EQ(Told(), Kinds{});
}

TEST_F(ChatLog, AFolderThatCannotBeWrittenIsToldOnceUntilItRecoversAndAgainWhenItFailsAgain)
{
    // A regular file at the folder's path makes both creating the folder and opening the day file
    // fail.
    std::ofstream(m_folder) << "a file where the folder should be";
    CChatLog log(m_folder, Notices());
    log.SetRoom(1);
    for (int i = 0; i < 5; ++i) {
        log.Write({{at(4), u"n", u"lost", false}});
        log.Flush();
    }
    // Five failed flushes give one notice: a failure is told once until it recovers.
    EXPECT_EQ(Told(), (Kinds{kFailed}));
    EXPECT_NE(Notice(0).what.find((m_folder / LogFileName(1, at(4))).string()), std::string::npos) << Notice(0).what;
    // With the blocking file gone the log can make the folder; the lines written while failing are
    // lost, so only the two "kept" lines appear.
    fs::remove(m_folder);
    for (const char16_t* text : {u"kept", u"kept too"}) {
        log.Write({{at(4), u"n", text, false}});
        log.Flush();
    }
    EXPECT_EQ(readFile(m_folder / LogFileName(1, at(4))), "05:06:07\tn\tkept\n05:06:07\tn\tkept too\n");
    EXPECT_EQ(Told(), (Kinds{kFailed, kRecovered}));
    // The same failure a second time is news again.
    fs::remove_all(m_folder);
    std::ofstream(m_folder) << "in the way again";
    log.Write({{at(4), u"n", u"lost again", false}});
    log.Flush();
    // After a recovery the same failure counts as new and is told again.
    EXPECT_EQ(Told(), (Kinds{kFailed, kRecovered, kFailed}));
}

TEST_F(ChatLog, AFullDiskIsToldOnce)
{
    fs::create_directories(m_folder);
    // Opening /dev/full succeeds, but on Linux every write to it fails with ENOSPC.
    fs::create_symlink("/dev/full", m_folder / LogFileName(2, at(4)));
    CChatLog log(m_folder, Notices());
    log.SetRoom(2);
    for (int i = 0; i < 3; ++i) {
        log.Write({{at(4), u"n", u"no room on the disk", false}});
        log.Flush();
    }
    ASSERT_EQ(Told(), (Kinds{kFailed}));
    // The notice's text carries the system's message for ENOSPC.
    EXPECT_NE(Notice(0).what.find("No space left on device"), std::string::npos) << Notice(0).what;
}

TEST_F(ChatLog, ARoomsFileOfTheDayIsAddedToWheneverItIsOpenedAgain)
{
    // Rooms 900, 901, 900, then a restart back in 900.
    {
        CChatLog log(m_folder, Notices());
        // Switching back to room 900 must append to its file of the day, not truncate it.
        for (const auto& [room, text] : {std::pair{900, u"first"}, {901, u"elsewhere"}, {900, u"back"}}) {
            log.SetRoom(room);
            log.Write({{at(4), u"n", text, false}});
            log.Flush();
        }
    }
    {
        CChatLog log(m_folder, Notices());
        log.SetRoom(900);
        // No Flush: the line reaches the file only through the log's destruction.
        log.Write({{at(4), u"n", u"after a restart", false}});
    }
    EXPECT_EQ(readFile(m_folder / LogFileName(900, at(4))),
              "05:06:07\tn\tfirst\n05:06:07\tn\tback\n05:06:07\tn\tafter a restart\n");
    EXPECT_EQ(readFile(m_folder / LogFileName(901, at(4))), "05:06:07\tn\telsewhere\n");
    EXPECT_EQ(Told(), Kinds{});
}

TEST_F(ChatLog, HalfALineLeftInTheFileIsNotGluedTo)
{
    // A program killed in the middle of a write leaves half a line.
    fs::create_directories(m_folder);
    // The file ends with no newline, as a write cut short would leave it.
    std::ofstream(m_folder / LogFileName(5, at(4)), std::ios::binary) << "05:06:07\tn\twhole\n05:06:07\tn\tha";
    {
        CChatLog log(m_folder, Notices());
        log.SetRoom(5);
        log.Write({{at(4), u"n", u"next", false}});
    }
    // The log puts a newline before its first line, so the half line stays apart from it.
    EXPECT_EQ(readFile(m_folder / LogFileName(5, at(4))), "05:06:07\tn\twhole\n05:06:07\tn\tha\n05:06:07\tn\tnext\n");
}

TEST_F(ChatLog, AKilledProgramLosesAtMostTheLastSecond)
{
    // A child process hands over a line every 5 ms, its text the milliseconds since it began, and is
    // killed; every line handed over more than a second before the kill is in the file.
    const auto start = std::chrono::steady_clock::now();
    // The child loops until it is killed and never returns to the test.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // No notice callback in the child.
        CChatLog log(m_folder, {});
        log.SetRoom(3);
        for (;;) {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            const std::string digits = std::to_string(ms);
            // The text is the milliseconds since start, so the parent can check both order and how
            // recent the last line is.
            log.Write({{at(4), u"n", std::u16string(digits.begin(), digits.end()), false}});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // At about one line per 5 ms this gives several hundred lines before the kill.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const auto killedAt =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // SIGKILL runs no destructor, so the file holds only what the log wrote on its own.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    std::istringstream lines(readFile(m_folder / LogFileName(3, at(4))));
    std::string line;
    long last = -1;
    int count = 0;
    while (std::getline(lines, line)) {
        // The number is the text after the last tab.
        const long ms = std::stol(line.substr(line.rfind('\t') + 1));
        // Strictly increasing: no line doubled or reordered.
        EXPECT_GT(ms, last);  // in order, each once
        last = ms;
        ++count;
    }
    EXPECT_GT(count, 100);
    // Killed at 2500 ms, the last line in the file must be from 1500 ms or later.
    EXPECT_GE(last, killedAt - 1000) << "the file ends " << killedAt - last << " ms before the kill";
}

TEST_F(ChatLog, OldLogsAreRemovedAndOtherFilesKept)
{
    fs::create_directories(m_folder);
    const auto now = fs::file_time_type::clock::now();
    const auto make = [&](const char* name, int daysOld) {
        std::ofstream(m_folder / name) << "x";
        // The extra minute puts a "30 days old" file just past 30 days at now.
        fs::last_write_time(m_folder / name, now - std::chrono::hours(24) * daysOld - std::chrono::minutes(1));
    };
    make("room-1-2026-01-01.txt", 31);
    make("room-1-2026-01-02.txt", 30);
    make("room-1-2026-01-20.txt", 29);
    make("notes.txt", 100);
    // The 31- and 30-day logs go and the 29-day one stays; notes.txt stays at 100 days, its name
    // not being a log's.
    EXPECT_EQ(RemoveOldLogs(m_folder, 30, now), 2);
    EXPECT_FALSE(fs::exists(m_folder / "room-1-2026-01-01.txt"));
    EXPECT_FALSE(fs::exists(m_folder / "room-1-2026-01-02.txt"));
    EXPECT_TRUE(fs::exists(m_folder / "room-1-2026-01-20.txt"));
    EXPECT_TRUE(fs::exists(m_folder / "notes.txt"));
    // A missing folder removes nothing and returns 0.
    EXPECT_EQ(RemoveOldLogs(m_root / "missing", 30, now), 0);
}

}  // namespace
}  // namespace zandrel
