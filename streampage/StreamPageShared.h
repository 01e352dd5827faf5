#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "streampage/FeedMirror.h"
#include "streampage/StreamFeed.h"

struct lws_context;

namespace zandrel {

enum class StreamPageStart { Listening, PortInUse, Failed };

// A page asset the server keeps a copy of: the caller's views need not outlive it.
struct OwnedPageAsset {
    std::string path;
    std::string mime;
    std::string body;
};

// What the stream page server's owner thread and its server thread share. Both hold it through a
// shared_ptr, so a thread that were ever to outlive Stop's bounded wait still has all it uses.
struct StreamPageShared {
    explicit StreamPageShared(std::shared_ptr<const std::vector<OwnedPageAsset>> pageAssets)
        : assets(std::move(pageAssets))
    {}

    // Any thread: wakes the server thread's service call, if it has a context.
    void Wake();

    // Never changed.
    const std::shared_ptr<const std::vector<OwnedPageAsset>> assets;

    // The program's updates on their way to the server thread, and the mirror they are applied to.
    // While serviceOwnsMirror (set and cleared by the server thread under inboxMutex), the mirror
    // is the server thread's alone and Publish only queues; otherwise no thread serves and Publish
    // applies the update to the mirror itself, under inboxMutex, so that a later start shows it.
    std::mutex inboxMutex;
    std::vector<FeedUpdate> inbox;
    bool serviceOwnsMirror = false;
    FeedMirror mirror;

    // The streamer's stylesheet, replaced whole by SetCustomCss; a request takes a reference.
    std::mutex cssMutex;
    std::shared_ptr<const std::string> customCss = std::make_shared<const std::string>();

    // Set by the server thread once its context exists, cleared before it is destroyed.
    std::mutex contextMutex;
    lws_context* context = nullptr;

    std::atomic<bool> stopRequested{false};
    std::atomic<int> pagesConnected{0};
    std::atomic<std::uint64_t> pagesRefused{0};
    std::atomic<std::uint64_t> messagesDropped{0};

    // The server thread's start and end, told to the owner's thread.
    enum class Phase { Starting, Serving, Ended };
    std::mutex phaseMutex;
    std::condition_variable phaseChanged;
    Phase phase = Phase::Starting;
    StreamPageStart startResult = StreamPageStart::Failed;
    std::uint16_t port = 0;
};

}  // namespace zandrel
