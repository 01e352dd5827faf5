#pragma once

// A small HTTP and WebSocket client on plain POSIX sockets, for tests that must send what no
// library would: broken frames, unmasked frames, endless headers. Every read waits at most the
// time it is given.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zandrel::test {

using namespace std::chrono_literals;

struct HttpResponse {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

struct WsFrame {
    int opcode = 0;
    bool fin = true;
    std::string payload;
};

class RawClient {
public:
    static constexpr auto kWait = 10s;

    RawClient() = default;
    ~RawClient() { Close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // Connects to 127.0.0.1:port. `receiveBuffer` > 0 makes the socket's receive buffer that
    // small, for a page that must fall behind soon.
    bool Connect(std::uint16_t port, int receiveBuffer = 0);
    bool SendAll(std::string_view bytes);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // A GET with the given Host (none when nullopt), and the response: nullopt when the server
    // closed the connection or said nothing in time.
    std::optional<HttpResponse> Get(std::string_view path, std::optional<std::string_view> host,
                                    std::chrono::milliseconds wait = kWait);
    std::optional<HttpResponse> ReadHttpResponse(std::chrono::milliseconds wait = kWait);

    // The WebSocket upgrade of `path`; the status of the response (101 when upgraded), 0 when the
    // server closed the connection without one.
    int Upgrade(std::string_view path, std::optional<std::string_view> host, std::optional<std::string_view> origin,
                std::optional<std::string_view> protocol = "zandrel-feed");

    // The next frame from the server; nullopt on close or time-out.
    std::optional<WsFrame> ReadFrame(std::chrono::milliseconds wait = kWait);
    // The next text message (pings are answered, other control frames skipped); nullopt on close
    // or time-out.
    std::optional<std::string> ReadText(std::chrono::milliseconds wait = kWait);
    // A frame as a client sends it: masked unless told otherwise. `rsv` is the reserved bits
    // (0x70 of the first byte).
    bool SendFrame(int opcode, std::string_view payload, bool masked = true, bool fin = true, int rsv = 0);
    // Reads and throws away until the server closes the connection. True when it did in time.
    bool WaitClosed(std::chrono::milliseconds wait = kWait);
    // The same on a WebSocket connection, where the server's close frame is enough: the library
    // then waits a while for the answer that a hostile client never gives.
    bool WaitFeedClosed(std::chrono::milliseconds wait = kWait);

    // The port the connection is to, for the Host header of a request.
    std::uint16_t Port() const { return m_port; }

private:
    // Reads until `m_in` holds `count` bytes. False on close or time-out.
    bool Fill(std::size_t count, std::chrono::steady_clock::time_point deadline);
    // Reads once, waiting until `deadline`. False on close, error or time-out.
    bool ReadSome(std::chrono::steady_clock::time_point deadline);

    int m_fd = -1;
    std::uint16_t m_port = 0;
    std::string m_in;      // read but not yet taken
    bool m_ended = false;  // the server closed the connection
};

// "127.0.0.1:PORT"
std::string HostOf(std::uint16_t port);

}  // namespace zandrel::test
