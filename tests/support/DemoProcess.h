#pragma once

#include <string>

#include <sys/types.h>

namespace zandrel::test {

// The demo chat service (the zandrel-demo program) in a process of the test's own, which the test
// stops and starts again on the same port: a service that is down when a session starts, or goes
// away for a while and comes back. The test thread owns it; every wait is bounded, and the
// destructor ends the process.
class CDemoProcess {
public:
    CDemoProcess();
    ~CDemoProcess();
    CDemoProcess(const CDemoProcess&) = delete;
    CDemoProcess& operator=(const CDemoProcess&) = delete;

    // Starts the service on `port` (0: a free one) and returns its port once it listens. Throws
    // when it does not within 10 s.
    int Start(int port = 0);
    // Ends the service: SIGTERM, then SIGKILL after 5 s. Nothing listens on the port afterwards.
    void Stop();
    int Port() const { return m_port; }
    bool Running() const { return m_pid > 0; }

private:
    std::string m_portsFile;
    pid_t m_pid = -1;
    int m_port = 0;
};

}  // namespace zandrel::test
