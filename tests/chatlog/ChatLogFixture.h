/*
 * Gives each chat log test a fresh temporary folder and records the notices a CChatLog reports, so
 * a test can compare the sequence of notice kinds and read one notice's text. SetUp makes a unique
 * directory under /tmp and points m_folder at a "logs" subfolder it does not create; TearDown
 * removes the whole tree. Notices() hands the log a callback that appends under m_mutex, and Told
 * and Notice read the list under the same mutex.
 */
#pragma once

// A chat log's folder of the test's own, and what the log tells, as the tests of the log's files
// read them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "chatlog/ChatLog.h"

namespace zandrel::test {

// 2026-03-`day` 05:06:07 local time, or the time given.
inline std::time_t LogDay(int day, int hour = 5, int minute = 6, int second = 7)
{
    std::tm local{};
    local.tm_year = 126;
    local.tm_mon = 2;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // With -1, mktime decides whether daylight saving applies, so the local hour stays the one
    // asked for.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

inline std::string ReadBytes(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes unchanged; a file that cannot be opened yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ChatLogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the X's in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/zandrel-chatlog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_folder = m_root / "logs";
    }
    void TearDown() override
    {
        // The error_code overload keeps teardown from throwing when the tree is already gone.
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }
    // Records what the log tells (on the log's thread).
    std::function<void(const ChatLogNotice&)> Notices()
    {
        // Called on the log's thread, hence the lock.
        return [this](const ChatLogNotice& notice) {
            std::lock_guard lock(m_mutex);
            m_notices.push_back(notice);
        };
    }
    std::vector<ChatLogNotice::Kind> Told()
    {
        std::lock_guard lock(m_mutex);
        std::vector<ChatLogNotice::Kind> kinds;
        for (const ChatLogNotice& notice : m_notices)
            kinds.push_back(notice.kind);
        return kinds;
    }
    ChatLogNotice Notice(std::size_t i)
    {
        std::lock_guard lock(m_mutex);
        // An index past the end gives a default notice rather than reading out of range.
        return i < m_notices.size() ? m_notices[i] : ChatLogNotice{};
    }

    std::filesystem::path m_root;
    std::filesystem::path m_folder;
    std::mutex m_mutex;
    std::vector<ChatLogNotice> m_notices;
};

using Kinds = std::vector<ChatLogNotice::Kind>;
constexpr ChatLogNotice::Kind kFailed = ChatLogNotice::Kind::Failed;
constexpr ChatLogNotice::Kind kRecovered = ChatLogNotice::Kind::Recovered;
constexpr ChatLogNotice::Kind kRemade = ChatLogNotice::Kind::Remade;

}  // namespace zandrel::test
