/*
 * Lays out each shared message with room in front of its text for the frame header. Keeps one
 * page's queue within its message and byte bounds, and turns an overflow into a wait for a hello.
 */
#include "streampage/PageQueue.h"

#include <cstring>

namespace zandrel {

WireMessage::WireMessage(std::string_view text, std::size_t headroomBytes, std::size_t rowCount)
    : buffer(headroomBytes + text.size()), headroom(headroomBytes), rows(rowCount)
{
    // An empty text leaves a buffer holding only the headroom.
    if (!text.empty())
        std::memcpy(buffer.data() + headroom, text.data(), text.size());
}

std::size_t PageQueue::Push(std::shared_ptr<WireMessage> message)
{
    if (m_needsHello)
        return 0;
    const std::size_t size = message->TextSize();
    // The bound applies only when something is already queued. With 256 queued and a 257th pushed,
    // all 257 are lost and 257 is returned.
    if (!m_messages.empty() && (m_messages.size() + 1 > m_maxMessages || m_bytes + size > m_maxBytes)) {
        const std::size_t lost = m_messages.size() + 1;
        for (const auto& queued : m_messages)
            m_dropped += queued->rows;
        m_dropped += message->rows;
        m_messages.clear();
        m_bytes = 0;
        m_needsHello = true;
        return lost;
    }
    m_bytes += size;
    m_messages.push_back(std::move(message));
    return 0;
}

void PageQueue::HelloSent()
{
    m_needsHello = false;
    m_dropped = 0;
}

void PageQueue::Pop()
{
    // m_bytes is the sum of the queued texts' sizes, so each pop subtracts what Push added.
    m_bytes -= m_messages.front()->TextSize();
    m_messages.pop_front();
}

}  // namespace zandrel
