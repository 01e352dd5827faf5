/*
 * Installs a hook on the room's rules compiler that stops the compile with the given number on its
 * compile thread once it reaches the Built stage, and keeps it there until Release runs or 30 s
 * pass. The test calls WaitHeld to learn that the compile is parked, does its work, then calls
 * Release. The destructor also releases, so the compile thread is never left waiting on a
 * destroyed object.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "room/RoomModel.h"

namespace zandrel::test {

// Holds the room's compile of the given number on the compile thread, once built, until released.
class CompileHold {
public:
    CompileHold(CRoomModel& room, std::uint64_t number)
    {
        room.RulesCompiler().SetTestHook([this, number](std::uint64_t built, CLineFilterCompiler::Stage stage) {
            if (built != number || stage != CLineFilterCompiler::Stage::Built)
                return;
            std::unique_lock lock(m_mutex);
            m_held = true;
            m_changed.notify_all();
            // The 30 s bound lets the compile go on even if no Release ever comes.
            m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; });
        });
    }
    CompileHold(const CompileHold&) = delete;
    CompileHold& operator=(const CompileHold&) = delete;
    bool WaitHeld()
    {
        std::unique_lock lock(m_mutex);
        // Returns false after 10 s if the compile never reached Built.
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_held; });
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    ~CompileHold() { Release(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};

}  // namespace zandrel::test
