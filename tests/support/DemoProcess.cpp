/*
 * Runs the demo service as a child process through posix_spawn, with its standard output sent to
 * /dev/null, and learns its listening port from a ports file that the child writes. Start first
 * stops any running child and deletes the file. It then spawns the child and polls the file every
 * 20 ms for up to 10 s, and throws if the child exits or the time runs out. Stop sends SIGTERM,
 * polls for up to 5 s, then sends SIGKILL and reaps the child. The destructor stops the child and
 * removes the file.
 */
#include "support/DemoProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zandrel::test {
namespace {

// mkstemp makes a unique empty file and only its path is kept, so the descriptor is closed at
// once.
std::string temporaryFileName()
{
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/demo-ports-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0)
        throw std::runtime_error("cannot create the demo's ports file");
    close(fd);
    return path;
}

// The main listener's port from the demo's ports file ("main=N" a line), or 0 while there is none.
int mainPort(const std::string& file)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("main=", 0) == 0)
            return std::atoi(line.c_str() + 5);
    return 0;
}

}  // namespace

CDemoProcess::CDemoProcess() : m_portsFile(temporaryFileName()) {}

CDemoProcess::~CDemoProcess()
{
    Stop();
    unlink(m_portsFile.c_str());
}

int CDemoProcess::Start(int port)
{
    Stop();
    unlink(m_portsFile.c_str());  // the demo writes it anew once it listens
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string portText = std::to_string(port);
    const char* argv[] = {ZANDREL_DEMO, "--port",       portText.c_str(),    "--rate", "20", "--seed",
                          "7",          "--ports-file", m_portsFile.c_str(), nullptr};
    const int spawned = posix_spawn(&m_pid, ZANDREL_DEMO, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        m_pid = -1;
        throw std::runtime_error("cannot start the demo service");
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((m_port = mainPort(m_portsFile)) == 0) {
        int status = 0;
        // If the child has already been reaped here, it ended before listening. m_pid is reset so
        // that Stop does not signal a reaped process.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            throw std::runtime_error("the demo service ended at start (port " + portText + " taken?)");
        }
        if (std::chrono::steady_clock::now() > deadline) {
            Stop();
            throw std::runtime_error("the demo service did not listen within 10 s");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return m_port;
}

void CDemoProcess::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(m_pid, SIGKILL);
            // The blocking wait reaps the child after SIGKILL, so no zombie is left.
            waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
}

}  // namespace zandrel::test
