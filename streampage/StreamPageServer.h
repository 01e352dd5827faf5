#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "streampage/PageAssets.h"
#include "streampage/StreamFeed.h"
#include "streampage/StreamPageShared.h"

namespace zandrel {

// The chat page a streaming program shows as a browser source: a small HTTP and WebSocket server
// on 127.0.0.1 that serves the page's files (and the streamer's stylesheet at /custom.css) and
// feeds every open page the room's rows as they change (/feed).
//
// Threads: its owner's thread (the UI thread) constructs it, calls everything here and destroys
// it; a Stop whose thread did not end in time leaves that thread its own state and takes a fresh
// one, which no other thread may be reading then. The server runs on a thread of its own, which
// alone touches its libwebsockets context; the owner only queues into a mutex-guarded inbox and
// wakes it (lws_cancel_service). Nothing the owner does waits on a page.
class StreamPageServer {
public:
    using StartResult = StreamPageStart;
    static constexpr std::size_t kMaxCustomCssBytes = 256 * 1024;

    // The files to serve; copied, so the views need not outlive the server.
    explicit StreamPageServer(std::span<const PageAsset> assets = BuiltInPageAssets());
    // Stops the server.
    ~StreamPageServer();
    StreamPageServer(const StreamPageServer&) = delete;
    StreamPageServer& operator=(const StreamPageServer&) = delete;

    // Listens on 127.0.0.1:port (0: a free port, for tests) and starts the thread. Waits for the
    // thread to say whether it listens (a few seconds at most). A server that serves already is
    // stopped first.
    StartResult Start(std::uint16_t port);
    // The port it listens on; 0 when it does not.
    std::uint16_t Port() const { return m_port; }
    // Closes every page and ends the thread, within about a second whatever the pages do. Safe to
    // call twice, and without a Start.
    void Stop();

    // One change of the rows or the look, for every open page and every page that
    // opens later. Never waits on a page. Before Start, or after Stop, it is kept for the next start.
    void Publish(FeedUpdate update);
    // The streamer's stylesheet, served at /custom.css; cut at kMaxCustomCssBytes. Bump the look's
    // cssVersion after it, so that open pages fetch it again.
    void SetCustomCss(std::string css);

    // For the status line and tests.
    int PagesConnected() const;
    std::uint64_t PagesRefused() const;
    // Messages thrown away from the queues of pages that did not read them in time.
    std::uint64_t MessagesDropped() const;

private:
    std::shared_ptr<StreamPageShared> m_shared;
    std::thread m_thread;
    std::uint16_t m_port = 0;
};

}  // namespace zandrel
