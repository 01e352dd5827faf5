#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

namespace zandrel {

// A feed message ready for the socket, written once and shared by every page it goes to. The
// buffer holds `headroom` bytes in front of the text, where the socket library writes the frame's
// header on each send (on the server's thread, one send at a time); the text itself is never
// changed.
struct WireMessage {
    WireMessage(std::string_view text, std::size_t headroom, std::size_t rowCount);
    unsigned char* Text() { return buffer.data() + headroom; }
    std::size_t TextSize() const { return buffer.size() - headroom; }

    std::vector<unsigned char> buffer;
    std::size_t headroom;
    std::size_t rows;  // rows it carries: what a page that loses it has missed
};

// What one page has still to be sent. A new page first needs a hello; then it gets every message in
// turn. A page whose queue would pass its bounds (messages or bytes) loses everything queued, is
// behind, and needs a hello again, which tells it how many rows it missed; until that hello goes
// out nothing is queued for it, as the hello will show the state it missed. So a page that never
// reads costs at most the bounds, and never slows the others.
//
// Threads: the stream page server's thread alone.
class PageQueue {
public:
    static constexpr std::size_t kMaxMessages = 256;
    static constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;

    explicit PageQueue(std::size_t maxMessages = kMaxMessages, std::size_t maxBytes = kMaxBytes)
        : m_maxMessages(maxMessages), m_maxBytes(maxBytes)
    {}

    // Queues `message`, unless the page waits for a hello. Returns how many messages the page lost
    // (0, or everything it had queued and this one, when they would pass the bounds). A single
    // message larger than the byte bound still goes to a page with nothing else queued.
    std::size_t Push(std::shared_ptr<WireMessage> message);

    // The page must be sent a hello before anything else, with Dropped() as its count.
    bool NeedsHello() const { return m_needsHello; }
    std::uint64_t Dropped() const { return m_dropped; }
    // The hello has been sent: the count starts over, and messages are queued again.
    void HelloSent();

    bool Empty() const { return m_messages.empty(); }
    std::shared_ptr<WireMessage> Front() const { return m_messages.front(); }
    void Pop();
    std::size_t Size() const { return m_messages.size(); }
    std::size_t Bytes() const { return m_bytes; }

private:
    const std::size_t m_maxMessages;
    const std::size_t m_maxBytes;
    std::deque<std::shared_ptr<WireMessage>> m_messages;
    std::size_t m_bytes = 0;
    bool m_needsHello = true;
    std::uint64_t m_dropped = 0;  // rows lost since the last hello
};

}  // namespace zandrel
