#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <libwebsockets.h>

#include "streampage/PageQueue.h"
#include "streampage/StreamPageShared.h"

namespace zandrel {

// The stream page server's libwebsockets side: one context with one listener on 127.0.0.1, the
// page's files over HTTP and the feed over WebSocket, and the pages' queues.
//
// Threads: the server thread alone creates, runs and destroys it; every callback runs inside its
// Run. The API's threads reach it only through StreamPageShared (the inbox, the stylesheet, the
// wake-up, the atomics).
class StreamPageService {
public:
    static constexpr std::size_t kMaxPages = 16;
    static constexpr std::size_t kMaxBytesFromPage = 4 * 1024;
    static constexpr int kMaxHeaderBytes = 4096;

    explicit StreamPageService(StreamPageShared& shared);
    // Closes every connection and destroys the context (their callbacks run inside).
    ~StreamPageService();
    StreamPageService(const StreamPageService&) = delete;
    StreamPageService& operator=(const StreamPageService&) = delete;

    // Creates the context and listens on 127.0.0.1:port (0: a free port), told in `bound`.
    StreamPageStart Open(std::uint16_t port, std::uint16_t& bound);
    // Serves until a stop is requested, applying the program's updates as they come.
    void Run();

    static int Callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t len);

private:
    struct HttpReply;
    struct Page;
    // libwebsockets' per-connection memory, zeroed when a connection binds to the protocol.
    struct Slot {
        HttpReply* http;
        Page* page;
    };

    int OnHttp(lws* wsi, Slot& slot, const char* path);
    int OnHttpWritable(lws* wsi, HttpReply& reply);
    bool AcceptsFeed(lws* wsi);
    void OnPageOpened(lws* wsi, Slot& slot);
    int OnPageWritable(Page& page);
    void OnPageClosed(Slot& slot);
    void DrainInbox();
    void Broadcast(const FeedMessage& message);

    StreamPageShared& m_shared;
    lws_context* m_context = nullptr;
    std::uint16_t m_port = 0;
    std::vector<std::unique_ptr<Page>> m_pages;
};

}  // namespace zandrel
