/*
 * Implements RawClient over one blocking TCP socket to the loopback address. Bytes read land in
 * m_in. ReadSome appends one recv at a time, Fill and ReadHttpResponse read until enough is
 * buffered, and the parsers take what they use from the front, so bytes after an HTTP head stay
 * for ReadFrame. Each read is bounded by a deadline computed once per call and shared by all its
 * inner reads. m_ended records that the server closed the connection, which lets WaitClosed and
 * WaitFeedClosed tell a close from a time-out.
 */
#include "streampage/RawClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>

namespace zandrel::test {
namespace {

using Clock = std::chrono::steady_clock;

// Only ASCII A to Z are lowered, byte by byte, so header names compare without a locale and UTF-8
// bytes pass through unchanged.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

}  // namespace

std::string HostOf(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

bool RawClient::Connect(std::uint16_t port, int receiveBuffer)
{
    // A second Connect on the same object drops the old socket first.
    Close();
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    // Only a positive size is requested, so 0 keeps the system default.
    if (receiveBuffer > 0)
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    const int yes = 1;
    // Disabling Nagle's algorithm sends small requests and frames at once rather than holding them
    // back to combine them.
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        Close();
        return false;
    }
    m_port = port;
    // Buffered bytes and the end flag from an earlier connection must not carry over into this
    // one.
    m_in.clear();
    m_ended = false;
    return true;
}

void RawClient::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
}

bool RawClient::SendAll(std::string_view bytes)
{
    while (!bytes.empty()) {
        pollfd waitFor{m_fd, POLLOUT, 0};
        // Each chunk waits up to kWait for the socket to accept more. A time-out or poll error
        // gives up, possibly after part of the bytes were sent.
        if (poll(&waitFor, 1, static_cast<int>(std::chrono::milliseconds(kWait).count())) <= 0)
            return false;
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE,
        // which would end the test process.
        const ssize_t sent = send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        // A partial send leaves the rest for the next round.
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool RawClient::ReadSome(Clock::time_point deadline)
{
    if (m_fd < 0)
        return false;
    for (;;) {
        // The remaining time is recomputed on each pass, so retries after EINTR do not extend the
        // deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd waitFor{m_fd, POLLIN, 0};
        const int ready = poll(&waitFor, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[65536];
        const ssize_t got = recv(m_fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero from recv is an orderly close; both that and a real error mark the connection as
        // ended.
        if (got <= 0) {
            m_ended = true;
            return false;
        }
        // Returns after one successful read; callers loop until they have what they need.
        m_in.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
}

bool RawClient::Fill(std::size_t count, Clock::time_point deadline)
{
    while (m_in.size() < count)
        if (!ReadSome(deadline))
            return false;
    return true;
}

std::optional<HttpResponse> RawClient::Get(std::string_view path, std::optional<std::string_view> host,
                                           std::chrono::milliseconds wait)
{
    std::string request = "GET " + std::string(path) + " HTTP/1.1\r\n";
    if (host)
        request += "Host: " + std::string(*host) + "\r\n";
    request += "\r\n";
    if (!SendAll(request))
        return std::nullopt;
    return ReadHttpResponse(wait);
}

std::optional<HttpResponse> RawClient::ReadHttpResponse(std::chrono::milliseconds wait)
{
    const auto deadline = Clock::now() + wait;
    std::size_t end = 0;
    // Each pass searches the whole buffer again, so a terminator split across two reads is still
    // found.
    while ((end = m_in.find("\r\n\r\n")) == std::string::npos)
        if (!ReadSome(deadline))
            return std::nullopt;
    const std::string head = m_in.substr(0, end);
    // Removes the head and its blank line; body or frame bytes that arrived with it stay buffered.
    m_in.erase(0, end + 4);

    HttpResponse response;
    std::size_t lineEnd = head.find("\r\n");
    const std::string statusLine = head.substr(0, lineEnd);
    // The twelve-character minimum guarantees three digits at offset 9; for "HTTP/1.1 200 OK" they
    // give 200.
    if (statusLine.rfind("HTTP/1.", 0) != 0 || statusLine.size() < 12)
        return std::nullopt;
    response.status = std::stoi(statusLine.substr(9, 3));
    // Starts after the status line. A head with only a status line leaves lineEnd at npos, so the
    // loop is skipped.
    while (lineEnd != std::string::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const std::size_t colon = line.find(':');
        // Lines without a colon are ignored, and a repeated header name keeps its last value.
        if (colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        // Only leading spaces are stripped from the value, not tabs or trailing spaces.
        value.erase(0, value.find_first_not_of(' '));
        response.headers[Lower(line.substr(0, colon))] = value;
    }
    // An upgrade answer has no body, and the bytes after it are WebSocket frames that must stay in
    // m_in.
    if (response.status == 101)
        return response;
    const auto length = response.headers.find("content-length");
    // Without Content-Length the body stays empty and nothing more is read.
    if (length != response.headers.end()) {
        const std::size_t size = std::stoul(length->second);
        if (!Fill(size, deadline))
            return std::nullopt;
        response.body = m_in.substr(0, size);
        m_in.erase(0, size);
    }
    return response;
}

int RawClient::Upgrade(std::string_view path, std::optional<std::string_view> host,
                       std::optional<std::string_view> origin, std::optional<std::string_view> protocol)
{
    std::string request = "GET " + std::string(path) + " HTTP/1.1\r\n";
    if (host)
        request += "Host: " + std::string(*host) + "\r\n";
    // The same fixed key is sent every time, and the accept value in the reply is not checked
    // here.
    request += "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
               "Sec-WebSocket-Version: 13\r\n";
    if (origin)
        request += "Origin: " + std::string(*origin) + "\r\n";
    if (protocol)
        request += "Sec-WebSocket-Protocol: " + std::string(*protocol) + "\r\n";
    request += "\r\n";
    if (!SendAll(request))
        return 0;
    const std::optional<HttpResponse> response = ReadHttpResponse();
    // Any status is returned as it is; 0 covers both a failed send and a missing or unparseable
    // response.
    return response ? response->status : 0;
}

std::optional<WsFrame> RawClient::ReadFrame(std::chrono::milliseconds wait)
{
    const auto deadline = Clock::now() + wait;
    if (!Fill(2, deadline))
        return std::nullopt;
    // Reads bytes as unsigned so masks and shifts are not disturbed by sign extension.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(m_in[i]); };
    WsFrame frame;
    frame.fin = (byte(0) & 0x80) != 0;
    frame.opcode = byte(0) & 0x0F;
    // No mask key is read, which matches server frames, since servers send them unmasked.
    std::uint64_t length = byte(1) & 0x7F;
    std::size_t header = 2;
    // A length of 126 or 127 announces a 16-bit or 64-bit big-endian length after the first two
    // bytes. For example, bytes 0x81 0x7E 0x01 0x2C mean a final text frame of 300 bytes behind a
    // 4-byte header.
    if (length == 126) {
        if (!Fill(4, deadline))
            return std::nullopt;
        length = (std::uint64_t{byte(2)} << 8) | byte(3);
        header = 4;
    } else if (length == 127) {
        if (!Fill(10, deadline))
            return std::nullopt;
        length = 0;
        for (std::size_t i = 2; i < 10; ++i)
            length = (length << 8) | byte(i);
        header = 10;
    }
    // A length over 64 MiB gives up before buffering it. No failure consumes anything, so the
    // frame's bytes stay for a later call.
    if (length > 64 * 1024 * 1024 || !Fill(header + length, deadline))
        return std::nullopt;
    frame.payload = m_in.substr(header, length);
    m_in.erase(0, header + length);
    return frame;
}

std::optional<std::string> RawClient::ReadText(std::chrono::milliseconds wait)
{
    const auto deadline = Clock::now() + wait;
    std::string message;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        std::optional<WsFrame> frame = ReadFrame(std::max(left, std::chrono::milliseconds(1)));
        if (!frame || frame->opcode == 0x8)
            return std::nullopt;
        // A ping is answered with a pong carrying the same payload, masked as a client must, and
        // reading goes on.
        if (frame->opcode == 0x9) {
            SendFrame(0xA, frame->payload);
            continue;
        }
        if (frame->opcode == 0xA)
            continue;
        // Payloads of text, binary and continuation frames are all appended until a frame with fin
        // set ends the message.
        message += frame->payload;
        if (frame->fin)
            return message;
    }
}

bool RawClient::SendFrame(int opcode, std::string_view payload, bool masked, bool fin, int rsv)
{
    std::string frame;
    // First byte: fin goes in 0x80, `rsv` is limited to the reserved bits 0x70, and the opcode
    // takes the low four bits; fin with opcode 1 and no rsv gives 0x81.
    frame += static_cast<char>((fin ? 0x80 : 0) | (rsv & 0x70) | (opcode & 0x0F));
    const char maskBit = masked ? static_cast<char>(0x80) : 0;
    // The length form follows the payload size: 300 bytes, masked, gives 0xFE then 0x01 0x2C, and
    // 70000 bytes gives 127 and then eight big-endian bytes.
    if (payload.size() < 126) {
        frame += static_cast<char>(maskBit | static_cast<char>(payload.size()));
    } else if (payload.size() < 65536) {
        frame += static_cast<char>(maskBit | 126);
        frame += static_cast<char>(payload.size() >> 8);
        frame += static_cast<char>(payload.size() & 0xFF);
    } else {
        frame += static_cast<char>(maskBit | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += static_cast<char>((static_cast<std::uint64_t>(payload.size()) >> shift) & 0xFF);
    }
    std::string body(payload);
    if (masked) {
        // A fixed seed makes the masks repeat from run to run; the generator is shared by every
        // client in the process.
        static std::mt19937 random(7);
        char mask[4];
        for (char& m : mask)
            m = static_cast<char>(random() & 0xFF);
        frame.append(mask, 4);
        // Each payload byte is XORed with the mask byte at its index modulo 4; the mask itself
        // goes after the length.
        for (std::size_t i = 0; i < body.size(); ++i)
            body[i] = static_cast<char>(body[i] ^ mask[i % 4]);
    }
    return SendAll(frame + body);
}

bool RawClient::WaitFeedClosed(std::chrono::milliseconds wait)
{
    const auto deadline = Clock::now() + wait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const std::optional<WsFrame> frame = ReadFrame(std::max(left, std::chrono::milliseconds(1)));
        // No frame means either end of stream, which counts as closed, or a time-out, which does
        // not.
        if (!frame)
            return m_ended;
        if (frame->opcode == 0x8)
            return true;
    }
}

bool RawClient::WaitClosed(std::chrono::milliseconds wait)
{
    const auto deadline = Clock::now() + wait;
    for (;;) {
        m_in.clear();  // what comes before the close is of no interest
        // A socket already closed on this side counts as closed.
        if (m_fd < 0)
            return true;
        // Returns true only when the read failed because the server ended the stream, not on a
        // time-out.
        if (!ReadSome(deadline))
            return m_ended;
    }
}

}  // namespace zandrel::test
