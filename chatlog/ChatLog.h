#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "chatlog/LogLine.h"

namespace zandrel {

// What the chat log tells of itself, on the log's thread.
struct ChatLogNotice {
    enum class Kind {
        Failed,     // lines cannot be written; `what` names the file and why. Told once until a write succeeds
        Recovered,  // a write has succeeded again after a failure
        Remade,     // the open file went away (removed with its folder, or moved); made again at `what`
    };
    Kind kind = Kind::Failed;
    std::string what;
};

// The chat log: a room's lines in a UTF-8 text file per room and day, under one folder. Lines are
// handed over on the caller's thread (the UI thread) and written on the log's own thread, in
// batches: a batch is written within kBatchDelay of its first line, and on Flush and destruction,
// so that a crash loses at most that much. A line is in its file whole or not at all: a write cut
// short (a full disk) is cut back to the last whole line. A folder or file that cannot be written
// is told once until a write succeeds again, and that is told too; the lines of the failed
// batches are dropped, and the chat goes on. Before each batch the open file is compared with the
// file at its path: one that has gone (its folder removed) is made again, and that is told.
class CChatLog {
public:
    static constexpr std::chrono::milliseconds kBatchDelay{250};
    static constexpr std::size_t kMaxPending = 100000;  // lines waiting; the oldest go beyond that
    static constexpr std::chrono::seconds kStopWait{3};

    CChatLog(std::filesystem::path folder, std::function<void(const ChatLogNotice&)> onNotice);
    ~CChatLog();
    CChatLog(const CChatLog&) = delete;
    CChatLog& operator=(const CChatLog&) = delete;

    // The room the next lines belong to.
    void SetRoom(int room);
    void Write(std::vector<LogLine> lines);
    // Waits (at most kStopWait) until every line handed over so far is in its file.
    void Flush();
    // Lines handed over that the log's thread has not taken yet: at most kMaxPending, however long
    // a write hangs.
    std::size_t Waiting() const;

private:
    struct Batch {
        int room;
        std::deque<LogLine> lines;
    };
    // Everything the log's thread touches. Shared with that thread, so that a thread left behind
    // by a bounded stop (a write that hangs on a dead network folder) never touches freed memory.
    struct State {
        std::filesystem::path folder;
        std::function<void(const ChatLogNotice&)> onNotice;
        mutable std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable written;
        // Guarded by `mutex`.
        std::deque<Batch> pending;
        std::size_t pendingLines = 0;
        int room = 0;
        bool stop = false;
        bool ended = false;
        unsigned long long handedOver = 0;  // lines
        unsigned long long done = 0;        // lines written or dropped
        // The log thread's own.
        int file = -1;
        std::string fileName;
        bool tailIncomplete = false;  // the file ends inside a line: the next write starts a new one
        bool failing = false;

        void Run();
        bool WriteLines(int room, const std::deque<LogLine>& lines);
        bool OpenDayFile(const std::string& name);
        bool AppendWhole(const std::string& lines);
        void CloseFile();
        void Fail(const std::filesystem::path& path, int error);
        void Tell(ChatLogNotice::Kind kind, std::string what);
    };

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

// Removes the log files in `folder` last written more than `days` days before `now`; returns how
// many. Other files are left alone.
int RemoveOldLogs(const std::filesystem::path& folder, int days, std::filesystem::file_time_type now);

}  // namespace zandrel
