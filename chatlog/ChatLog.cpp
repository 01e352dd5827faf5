#include "chatlog/ChatLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace zandrel {
namespace {

std::string errorText(int error) { return std::system_category().message(error); }

// Whether the file open as `file` is still the one at `path`: not removed (with its folder or
// alone), nor moved away and another put in its place.
bool isStillAt(int file, const std::filesystem::path& path)
{
    struct stat opened {};
    struct stat named {};
    return fstat(file, &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// Whether the regular file open as `file` at `path` ends inside a line: half a line left by a
// program killed while writing, or by a write that could not be cut back. (The file is open for
// writing only, which a FIFO needs: it is read through a descriptor of its own.)
bool endsInsideALine(int file, const std::filesystem::path& path)
{
    struct stat status {};
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0)
        return false;
    const int reader = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (reader < 0)
        return false;
    struct stat read {};
    char last = '\n';
    const bool inside = fstat(reader, &read) == 0 && read.st_dev == status.st_dev && read.st_ino == status.st_ino &&
                        pread(reader, &last, 1, status.st_size - 1) == 1 && last != '\n';
    close(reader);
    return inside;
}

}  // namespace

CChatLog::CChatLog(std::filesystem::path folder, std::function<void(const ChatLogNotice&)> onNotice)
    : m_state(std::make_shared<State>())
{
    m_state->folder = std::move(folder);
    m_state->onNotice = std::move(onNotice);
    m_thread = std::thread([state = m_state] { state->Run(); });
}

CChatLog::~CChatLog()
{
    std::unique_lock lock(m_state->mutex);
    m_state->stop = true;
    m_state->wake.notify_one();
    // The thread writes what is left and ends. A write that hangs must not hold the program's exit:
    // after the wait the thread is left to end by itself, with the state it shares.
    const bool ended = m_state->written.wait_for(lock, kStopWait, [this] { return m_state->ended; });
    lock.unlock();
    if (ended)
        m_thread.join();
    else
        m_thread.detach();
}

void CChatLog::SetRoom(int room)
{
    std::lock_guard lock(m_state->mutex);
    m_state->room = room;
}

void CChatLog::Write(std::vector<LogLine> lines)
{
    if (lines.empty())
        return;
    State& s = *m_state;
    bool first = false;
    {
        std::lock_guard lock(s.mutex);
        first = s.pending.empty();
        s.handedOver += lines.size();
        s.pendingLines += lines.size();
        if (s.pending.empty() || s.pending.back().room != s.room)
            s.pending.push_back({s.room, {}});
        auto& tail = s.pending.back().lines;
        tail.insert(tail.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
        // A log that cannot keep up (a write that hangs) drops its oldest lines rather than the
        // program's memory: line by line, so that the newest kMaxPending stay.
        while (s.pendingLines > kMaxPending) {
            auto& oldest = s.pending.front().lines;
            const std::size_t drop = std::min(oldest.size(), s.pendingLines - kMaxPending);
            oldest.erase(oldest.begin(), oldest.begin() + static_cast<std::ptrdiff_t>(drop));
            s.pendingLines -= drop;
            s.done += drop;
            if (oldest.empty())
                s.pending.pop_front();
        }
    }
    if (first)
        s.wake.notify_one();
}

void CChatLog::Flush()
{
    std::unique_lock lock(m_state->mutex);
    const unsigned long long target = m_state->handedOver;
    m_state->wake.notify_one();
    m_state->written.wait_for(lock, kStopWait, [&] { return m_state->done >= target; });
}

std::size_t CChatLog::Waiting() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->pendingLines;
}

void CChatLog::State::Run()
{
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stop || !pending.empty(); });
        // A batch: whatever comes within the delay goes with the first line. A Flush (which
        // notifies) or the stop cuts the wait short.
        if (!stop)
            wake.wait_for(lock, kBatchDelay);
        std::deque<Batch> batches = std::move(pending);
        pending.clear();
        pendingLines = 0;
        std::size_t count = 0;
        for (const Batch& batch : batches)
            count += batch.lines.size();
        lock.unlock();
        for (const Batch& batch : batches) {
            if (WriteLines(batch.room, batch.lines) && failing) {
                failing = false;  // working again: the next failure is told again
                Tell(ChatLogNotice::Kind::Recovered, {});
            }
        }
        lock.lock();
        done += count;
        written.notify_all();
        if (stop && pending.empty())
            break;
    }
    CloseFile();
    ended = true;
    written.notify_all();
}

bool CChatLog::State::WriteLines(int batchRoom, const std::deque<LogLine>& lines)
{
    std::size_t i = 0;
    while (i < lines.size()) {
        // Each day's lines go to that day's file.
        const std::string name = LogFileName(batchRoom, lines[i].at);
        std::string chunk;
        for (; i < lines.size() && LogFileName(batchRoom, lines[i].at) == name; ++i)
            chunk += FormatLogLine(lines[i]);
        if (!OpenDayFile(name))
            return false;
        if (!AppendWhole(chunk)) {
            Fail(folder / name, errno);
            CloseFile();
            return false;
        }
    }
    return true;
}

// The day's file, open for appending: a room's file of the day is added to, whenever it is opened
// again (another room in between, a restart).
bool CChatLog::State::OpenDayFile(const std::string& name)
{
    const std::filesystem::path path = folder / name;
    bool remade = false;
    if (file >= 0) {
        if (name == fileName && isStillAt(file, path))
            return true;
        // Lines written to a file that is gone are lost unseen: its folder or file is made again.
        remade = name == fileName;
        CloseFile();
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    file = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (file < 0) {
        Fail(path, errno);
        return false;
    }
    fileName = name;
    tailIncomplete = endsInsideALine(file, path);
    if (remade)
        Tell(ChatLogNotice::Kind::Remade, path.string());
    return true;
}

// Appends `lines` (whole lines) to the open file. A write cut short is cut back to the last whole
// line, so that no half line is left for the next write to be glued to; where it cannot be cut
// back (not a regular file), the next write starts on a new line. False with errno set when not
// every line went in.
bool CChatLog::State::AppendWhole(const std::string& lines)
{
    const std::string bytes = tailIncomplete ? "\n" + lines : lines;
    struct stat before {};
    const bool regular = fstat(file, &before) == 0 && S_ISREG(before.st_mode);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = write(file, bytes.data() + sent, bytes.size() - sent);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n == 0)
            errno = EIO;
        else if (errno == EINTR)
            continue;
        if (n <= 0)
            break;
    }
    if (sent == bytes.size()) {
        tailIncomplete = false;
        return true;
    }
    const int error = errno;
    const std::size_t lastBreak = bytes.rfind('\n', sent == 0 ? 0 : sent - 1);
    const std::size_t whole = sent == 0 || lastBreak == std::string::npos ? 0 : lastBreak + 1;
    std::size_t end = sent;  // where the file ends now, counted from where this write began
    if (sent > whole && regular && ftruncate(file, before.st_size + static_cast<off_t>(whole)) == 0)
        end = whole;
    if (end > 0)
        tailIncomplete = end > whole;
    errno = error;
    return false;
}

void CChatLog::State::CloseFile()
{
    if (file >= 0)
        close(file);
    file = -1;
    fileName.clear();
}

void CChatLog::State::Fail(const std::filesystem::path& path, int error)
{
    if (failing)
        return;
    failing = true;
    Tell(ChatLogNotice::Kind::Failed, path.string() + ": " + errorText(error));
}

void CChatLog::State::Tell(ChatLogNotice::Kind kind, std::string what)
{
    if (onNotice)
        onNotice({kind, std::move(what)});
}

int RemoveOldLogs(const std::filesystem::path& folder, int days, std::filesystem::file_time_type now)
{
    std::error_code error;
    int removed = 0;
    const auto limit = now - std::chrono::hours(24) * days;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code fileError;
        if (!it->is_regular_file(fileError) || !name.starts_with("room-") || !name.ends_with(".txt"))
            continue;
        const auto written = it->last_write_time(fileError);
        if (!fileError && written < limit && std::filesystem::remove(it->path(), fileError))
            ++removed;
    }
    return removed;
}

}  // namespace zandrel
