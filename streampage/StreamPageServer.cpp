#include "streampage/StreamPageServer.h"

#include <chrono>
#include <cstdio>

#include "streampage/StreamPageService.h"

namespace zandrel {
namespace {

// How long Start waits for the thread to listen, and Stop for it to end. Neither takes more than a
// moment; the bounds keep the UI thread from hanging should the system not answer.
constexpr std::chrono::seconds kStartBound{5};
constexpr std::chrono::seconds kStopBound{1};

std::shared_ptr<const std::vector<OwnedPageAsset>> CopyOf(std::span<const PageAsset> assets)
{
    auto copies = std::make_shared<std::vector<OwnedPageAsset>>();
    copies->reserve(assets.size());
    for (const PageAsset& asset : assets)
        copies->push_back({std::string(asset.path), std::string(asset.mime), std::string(asset.body)});
    return copies;
}

void SetPhase(StreamPageShared& shared, StreamPageShared::Phase phase)
{
    {
        std::lock_guard lock(shared.phaseMutex);
        shared.phase = phase;
    }
    shared.phaseChanged.notify_all();
}

// The server thread, from its start to its end. It holds the shared state itself, so that it never
// runs on anything its owner has freed.
void ServeOnThread(std::shared_ptr<StreamPageShared> shared, std::uint16_t port)
{
    {
        std::lock_guard lock(shared->inboxMutex);
        shared->serviceOwnsMirror = true;
    }
    {
        StreamPageService service(*shared);
        std::uint16_t bound = 0;
        const StreamPageStart result = service.Open(port, bound);
        {
            std::lock_guard lock(shared->phaseMutex);
            shared->startResult = result;
            shared->port = bound;
            shared->phase = StreamPageShared::Phase::Serving;
        }
        shared->phaseChanged.notify_all();
        if (result == StreamPageStart::Listening)
            service.Run();
    }  // every page closed, the context gone
    {
        // What came after the last service call goes into the mirror for the next start.
        std::lock_guard lock(shared->inboxMutex);
        for (const FeedUpdate& update : shared->inbox)
            shared->mirror.Apply(update);
        shared->inbox.clear();
        shared->serviceOwnsMirror = false;
    }
    shared->pagesConnected.store(0, std::memory_order_relaxed);
    SetPhase(*shared, StreamPageShared::Phase::Ended);
}

}  // namespace

void StreamPageShared::Wake()
{
    std::lock_guard lock(contextMutex);
    if (context)
        lws_cancel_service(context);
}

StreamPageServer::StreamPageServer(std::span<const PageAsset> assets)
    : m_shared(std::make_shared<StreamPageShared>(CopyOf(assets)))
{}

StreamPageServer::~StreamPageServer() { Stop(); }

StreamPageServer::StartResult StreamPageServer::Start(std::uint16_t port)
{
    Stop();
    m_shared->stopRequested.store(false, std::memory_order_release);
    {
        std::lock_guard lock(m_shared->phaseMutex);
        m_shared->phase = StreamPageShared::Phase::Starting;
        m_shared->startResult = StartResult::Failed;
        m_shared->port = 0;
    }
    try {
        m_thread = std::thread(ServeOnThread, m_shared, port);
    } catch (const std::system_error&) {
        return StartResult::Failed;
    }
    StartResult result = StartResult::Failed;
    {
        std::unique_lock lock(m_shared->phaseMutex);
        if (m_shared->phaseChanged.wait_for(lock, kStartBound,
                                            [&] { return m_shared->phase != StreamPageShared::Phase::Starting; })) {
            result = m_shared->startResult;
            m_port = m_shared->port;
        }
    }
    if (result != StartResult::Listening) {
        Stop();
        m_port = 0;
    }
    return result;
}

void StreamPageServer::Stop()
{
    if (!m_thread.joinable())
        return;
    m_shared->stopRequested.store(true, std::memory_order_release);
    m_shared->Wake();
    bool ended = false;
    {
        std::unique_lock lock(m_shared->phaseMutex);
        ended = m_shared->phaseChanged.wait_for(lock, kStopBound,
                                                [&] { return m_shared->phase == StreamPageShared::Phase::Ended; });
    }
    if (ended) {
        m_thread.join();
    } else {
        // It holds the shared state itself and ends once its service call returns; the UI thread
        // does not wait for that.
        std::fprintf(stderr, "stream page: the server thread did not end in time; left to end by itself\n");
        m_thread.detach();
        // A later start must not share state with it: it starts over with the files and the
        // stylesheet (the rows come again with the program's next replace).
        auto fresh = std::make_shared<StreamPageShared>(m_shared->assets);
        {
            std::lock_guard lock(m_shared->cssMutex);
            fresh->customCss = m_shared->customCss;
        }
        m_shared = std::move(fresh);
    }
    m_port = 0;
}

void StreamPageServer::Publish(FeedUpdate update)
{
    bool queued = false;
    {
        std::lock_guard lock(m_shared->inboxMutex);
        if (m_shared->serviceOwnsMirror) {
            m_shared->inbox.push_back(std::move(update));
            queued = true;
        } else {
            m_shared->mirror.Apply(update);  // nobody serves: only a later start's hello shows it
        }
    }
    if (queued)
        m_shared->Wake();
}

void StreamPageServer::SetCustomCss(std::string css)
{
    if (css.size() > kMaxCustomCssBytes) {
        // Cut at a character's start, so that the stylesheet stays UTF-8.
        std::size_t cut = kMaxCustomCssBytes;
        while (cut > 0 && (static_cast<unsigned char>(css[cut]) & 0xC0) == 0x80)
            --cut;
        css.resize(cut);
    }
    auto shared = std::make_shared<const std::string>(std::move(css));
    std::lock_guard lock(m_shared->cssMutex);
    m_shared->customCss = std::move(shared);
}

int StreamPageServer::PagesConnected() const { return m_shared->pagesConnected.load(std::memory_order_relaxed); }

std::uint64_t StreamPageServer::PagesRefused() const { return m_shared->pagesRefused.load(std::memory_order_relaxed); }

std::uint64_t StreamPageServer::MessagesDropped() const
{
    return m_shared->messagesDropped.load(std::memory_order_relaxed);
}

}  // namespace zandrel
