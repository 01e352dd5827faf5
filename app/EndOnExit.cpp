#include "app/EndOnExit.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "base/WindowMessage.h"

namespace zandrel {
namespace {

std::atomic<std::function<void()>*> g_end{nullptr};

// Registered once, after the program's own static data exists, so that it runs before that goes.
void endAtExit()
{
    std::function<void()>* end = g_end.exchange(nullptr);
    if (end && OnUiThread())
        (*end)();
}

}  // namespace

CEndOnExit::CEndOnExit(std::function<void()> end) : m_end(std::move(end))
{
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(endAtExit); });
    g_end.store(&m_end);
}

CEndOnExit::~CEndOnExit() { g_end.store(nullptr); }

}  // namespace zandrel
