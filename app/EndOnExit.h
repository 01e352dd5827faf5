#pragma once

#include <functional>

namespace zandrel {

// When the window system's connection breaks (an X server or Xwayland that goes away with its
// desktop), Qt ends the program with exit() from inside the event loop: no destructor of Run()'s
// runs, and the session's threads would still be running while the process's static data goes.
// While one of these lives, such an exit first calls `end` on the UI thread, which stops what runs
// and writes what must last; an exit from another thread, or after it is gone, calls nothing. One at
// a time; UI thread.
class CEndOnExit {
public:
    explicit CEndOnExit(std::function<void()> end);
    ~CEndOnExit();
    CEndOnExit(const CEndOnExit&) = delete;
    CEndOnExit& operator=(const CEndOnExit&) = delete;

private:
    std::function<void()> m_end;
};

}  // namespace zandrel
