// Stands for a running Zandrel in tests of another start: listens at the instance's socket, answers
// "ok" to each command line it takes and writes the line down. Stopped (SIGSTOP), it is an instance
// that hangs; run as another user, one that would take this user's commands. Its queue of
// connections is short, so that a stopped one's fills up after two starts, as a long-stopped one's
// does after many.
//   fake_instance <socket> <received-file>
// Says "listening" on standard output once connections reach it.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fake_instance <socket> <received-file>\n");
        return 2;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(argv[1]) >= sizeof(address.sun_path)) {
        std::fprintf(stderr, "fake_instance: socket path too long\n");
        return 2;
    }
    std::strcpy(address.sun_path, argv[1]);
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    unlink(argv[1]);
    if (server < 0 || bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(server, 1) != 0) {
        std::fprintf(stderr, "fake_instance: cannot listen at %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    for (;;) {
        const int peer = accept(server, nullptr, nullptr);
        if (peer < 0)
            continue;
        const timeval wait{5, 0};  // a peer that sends no line does not keep the next one waiting
        setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
        std::string line;
        char c = 0;
        while (line.size() < 256 && read(peer, &c, 1) == 1 && c != '\n')
            line += c;
        if (std::FILE* received = std::fopen(argv[2], "a")) {
            std::fprintf(received, "%s\n", line.c_str());
            std::fclose(received);
        }
        if (write(peer, "ok\n", 3) != 3)
            std::fprintf(stderr, "fake_instance: the answer did not go\n");
        close(peer);
    }
}
