#pragma once

// How a plain C++ thread hands a result to its owner on the UI thread: the one way every plain
// thread takes (see WindowMessage.h). The thread leaves the result in a mailbox, under the
// mailbox's mutex, and posts WM_POSTED_RESULT to the owner's handle; the owner takes it on the UI
// thread. The thread holds the mailbox, never the owner, so an owner that is gone first is no
// danger: its handle is unregistered and the message is dropped.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/WindowMessage.h"

namespace zandrel {

template <typename T> class CPostedResult final : private IMessageReceiver {
    struct Mailbox {
        std::mutex mutex;
        // Only the newest result waits: every owner drops one that a newer request superseded.
        std::optional<std::pair<std::uint64_t, T>> waiting;
        HWND owner = HWND::Null;
    };

public:
    // What a thread keeps to hand its result over; copied into the thread, it outlives the owner.
    class Sender {
    public:
        // Any thread: leaves the result of request `number` and tells the owner. Returns at once.
        void Post(std::uint64_t number, T result) const
        {
            HWND owner = HWND::Null;
            {
                std::lock_guard lock(m_mailbox->mutex);
                if (m_mailbox->waiting && m_mailbox->waiting->first > number)
                    return;  // a newer request's result is already waiting
                m_mailbox->waiting.emplace(number, std::move(result));
                owner = m_mailbox->owner;
            }
            PostWindowMessage(owner, WM_POSTED_RESULT, 0, 0);
        }

    private:
        friend class CPostedResult;
        explicit Sender(std::shared_ptr<Mailbox> mailbox) : m_mailbox(std::move(mailbox)) {}
        std::shared_ptr<Mailbox> m_mailbox;
    };

    // UI thread. `land` is called on the UI thread with each result taken, while this lives.
    explicit CPostedResult(std::function<void(std::uint64_t, T)> land)
        : m_land(std::move(land)), m_mailbox(std::make_shared<Mailbox>())
    {
        m_mailbox->owner = RegisterWindow(*this);
    }
    // Once this returns, no result lands any more; one posted later is dropped with the mailbox.
    ~CPostedResult() { UnregisterWindow(m_mailbox->owner); }
    CPostedResult(const CPostedResult&) = delete;
    CPostedResult& operator=(const CPostedResult&) = delete;

    Sender MakeSender() const { return Sender(m_mailbox); }

private:
    LRESULT OnWindowMessage(UINT message, WPARAM, LPARAM) override
    {
        ZANDREL_ASSERT_UI_THREAD();
        if (message != WM_POSTED_RESULT)
            return 0;
        std::optional<std::pair<std::uint64_t, T>> taken;
        {
            std::lock_guard lock(m_mailbox->mutex);
            taken.swap(m_mailbox->waiting);
        }
        // Empty when an earlier message took this one's result with its own.
        if (taken)
            m_land(taken->first, std::move(taken->second));
        return 0;
    }

    std::function<void(std::uint64_t, T)> m_land;
    std::shared_ptr<Mailbox> m_mailbox;
};

}  // namespace zandrel
