/*
 * Runs the libwebsockets side on the server thread. Open makes a context with one listener on
 * 127.0.0.1. Run loops lws_service and, after each return, drains the shared inbox, applies each
 * update to the mirror and broadcasts the resulting messages to every page's queue. The static
 * Callback finds the service through the context's user pointer and keeps per-connection state in
 * a Slot: an HttpReply for plain requests, or a Page for a feed socket. Each page gets a hello
 * from the mirror first, then its queued messages.
 */
#include "streampage/StreamPageService.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "streampage/RequestRules.h"

namespace zandrel {
namespace {

constexpr const char* kFeedPath = "/feed";
constexpr const char* kCustomCssPath = "/custom.css";
// Largest piece of an HTTP body written per writable callback.
constexpr std::size_t kHttpChunkBytes = 16 * 1024;
// Connections at once, the listener's own included: a storm of them is closed at accept.
constexpr unsigned kMaxConnections = 256;
// Requests whose headers are being read at once.
constexpr unsigned short kHeaderPool = 32;

// The per-connection size of two pointers matches Slot; the all-null entry ends the list.
const lws_protocols kProtocols[] = {
    {"zandrel-feed", StreamPageService::Callback, sizeof(void*) * 2, 0, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

std::optional<std::string> HeaderOf(lws* wsi, lws_token_indexes token)
{
    // A missing or empty header yields nullopt.
    const int length = lws_hdr_total_length(wsi, token);
    if (length <= 0)
        return std::nullopt;
    // One extra byte is allocated for the terminator lws_hdr_copy writes; the string is then cut
    // to the copied length.
    std::string value(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = lws_hdr_copy(wsi, value.data(), length + 1, token);
    if (copied < 0)
        return std::nullopt;
    value.resize(static_cast<std::size_t>(copied));
    return value;
}

// Whether 127.0.0.1:port is taken: what a listener that could not be made most likely met.
bool PortIsTaken(std::uint16_t port)
{
    // Probes by binding a fresh socket to the same address. If no socket can be made, the port is
    // reported as not taken.
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const int yes = 1;
    // SO_REUSEADDR lets a port held only by lingering closed connections bind, so only a live
    // listener counts as taken.
    setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Only EADDRINUSE counts; any other bind failure reports the port as free.
    const bool taken =
        bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno == EADDRINUSE;
    close(probe);
    return taken;
}

}  // namespace

struct StreamPageService::HttpReply {
    unsigned status = 200;
    std::string mime;
    std::string_view body;
    // Keeps the stylesheet alive while the reply is written, even if SetCustomCss replaces it
    // meanwhile.
    std::shared_ptr<const std::string> keep;  // what `body` points into, when not an asset
    std::size_t sent = 0;
    bool headersSent = false;
};

struct StreamPageService::Page {
    lws* wsi = nullptr;
    PageQueue queue;
    std::size_t received = 0;  // bytes the page has sent, all of them dropped
};

StreamPageService::StreamPageService(StreamPageShared& shared) : m_shared(shared) {}

StreamPageService::~StreamPageService()
{
    if (!m_context)
        return;
    {
        std::lock_guard lock(m_shared.contextMutex);
        m_shared.context = nullptr;
    }
    lws_context_destroy(m_context);  // each page's close callback frees it
}

StreamPageStart StreamPageService::Open(std::uint16_t port, std::uint16_t& bound)
{
    lws_context_creation_info info{};
    // With explicit vhosts the context makes no listener itself; the vhost below does.
    info.options = LWS_SERVER_OPTION_EXPLICIT_VHOSTS;
    info.gid = -1;
    info.uid = -1;
    // Lets the static Callback get back to this object through lws_context_user.
    info.user = this;
    // Headers beyond this end the request; so does a request line or a header longer.
    info.max_http_header_data = kMaxHeaderBytes;
    info.max_http_header_pool = kHeaderPool;
    info.fd_limit_per_thread = kMaxConnections;
    m_context = lws_create_context(&info);
    if (!m_context)
        return StreamPageStart::Failed;

    lws_context_creation_info vhostInfo{};
    vhostInfo.port = port;
    vhostInfo.iface = "127.0.0.1";
    vhostInfo.protocols = kProtocols;
    vhostInfo.vhost_name = "stream-page";
    vhostInfo.options = LWS_SERVER_OPTION_DISABLE_IPV6;
    lws_vhost* vhost = lws_create_vhost(m_context, &vhostInfo);
    // Port 0 asks for any free port, so only an explicit port is probed for being taken.
    if (!vhost)
        return port != 0 && PortIsTaken(port) ? StreamPageStart::PortInUse : StreamPageStart::Failed;
    const int listening = lws_get_vhost_listen_port(vhost);
    // Checked before narrowing to 16 bits.
    if (listening <= 0 || listening > 65535)
        return StreamPageStart::Failed;
    m_port = static_cast<std::uint16_t>(listening);
    bound = m_port;

    // The context is published only once it listens, so Wake only ever reaches a serving context.
    std::lock_guard lock(m_shared.contextMutex);
    m_shared.context = m_context;
    return StreamPageStart::Listening;
}

void StreamPageService::Run()
{
    // Updates published before the context could be woken are in the inbox already.
    DrainInbox();
    while (!m_shared.stopRequested.load(std::memory_order_acquire)) {
        // Wake's lws_cancel_service makes this return, so the stop flag and the inbox are checked
        // promptly; a negative result ends serving.
        if (lws_service(m_context, 0) < 0)
            break;
        DrainInbox();
    }
}

void StreamPageService::DrainInbox()
{
    std::vector<FeedUpdate> updates;
    {
        std::lock_guard lock(m_shared.inboxMutex);
        // Swapping takes the whole inbox under the lock, and applying happens outside it, so
        // Publish never waits on a broadcast.
        updates.swap(m_shared.inbox);
    }
    for (const FeedUpdate& update : updates)
        for (const FeedMessage& message : m_shared.mirror.Apply(update))
            Broadcast(message);
}

void StreamPageService::Broadcast(const FeedMessage& message)
{
    // Written once; every page's queue holds the same bytes.
    const auto wire = std::make_shared<WireMessage>(message.json, LWS_PRE, message.rows);
    for (const auto& page : m_pages) {
        // Push reports how many messages it threw away from a page that fell behind; they are
        // added to the shared counter.
        if (const std::size_t lost = page->queue.Push(wire))
            m_shared.messagesDropped.fetch_add(lost, std::memory_order_relaxed);
        lws_callback_on_writable(page->wsi);
    }
}

int StreamPageService::Callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t len)
{
    lws_context* context = lws_get_context(wsi);
    auto* service = context ? static_cast<StreamPageService*>(lws_context_user(context)) : nullptr;
    auto* slot = static_cast<Slot*>(user);
    // Without a service there is nothing to act on, so the event is ignored.
    if (!service)
        return 0;
    switch (reason) {
    case LWS_CALLBACK_HTTP:
        // Returning -1 closes the connection, which happens for an HTTP request with no slot.
        return slot ? service->OnHttp(wsi, *slot, static_cast<const char*>(in)) : -1;
    case LWS_CALLBACK_HTTP_WRITEABLE:
        return slot && slot->http ? service->OnHttpWritable(wsi, *slot->http) : 0;
    case LWS_CALLBACK_CLOSED_HTTP:
    case LWS_CALLBACK_HTTP_DROP_PROTOCOL:  // the slot goes with the protocol's binding
        if (slot) {
            delete slot->http;
            slot->http = nullptr;
        }
        return 0;
    case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION:
        // A nonzero result refuses the WebSocket upgrade.
        return service->AcceptsFeed(wsi) ? 0 : 1;
    case LWS_CALLBACK_ESTABLISHED:
        if (!slot)
            return -1;
        service->OnPageOpened(wsi, *slot);
        return 0;
    case LWS_CALLBACK_RECEIVE:
        // A page has nothing to say: what it sends is dropped, and too much of it ends the page.
        if (!slot || !slot->page)
            return -1;
        slot->page->received += len;
        // With the 4 KiB bound, a page that sends 4097 bytes in total is closed.
        return slot->page->received > kMaxBytesFromPage ? -1 : 0;
    case LWS_CALLBACK_SERVER_WRITEABLE:
        return slot && slot->page ? service->OnPageWritable(*slot->page) : 0;
    case LWS_CALLBACK_CLOSED:
        if (slot)
            service->OnPageClosed(*slot);
        return 0;
    default:
        return 0;
    }
}

int StreamPageService::OnHttp(lws* wsi, Slot& slot, const char* path)
{
    auto reply = std::make_unique<HttpReply>();
    const std::string target = path ? path : "";
    const std::optional<std::string> host = HeaderOf(wsi, WSI_TOKEN_HOST);
    // Host is checked before the path, so a foreign Host gets 403 whatever it asks for; a request
    // without a GET URI gets 405.
    if (!host || !IsAllowedHost(*host, m_port)) {
        reply->status = 403;
        reply->body = "forbidden\n";
    } else if (lws_hdr_total_length(wsi, WSI_TOKEN_GET_URI) <= 0) {
        reply->status = 405;
        reply->body = "only GET\n";
    } else if (target == kCustomCssPath) {
        {
            std::lock_guard lock(m_shared.cssMutex);
            reply->keep = m_shared.customCss;
        }
        reply->mime = "text/css; charset=utf-8";
        // The body views the string `keep` holds.
        reply->body = *reply->keep;
    } else {
        const std::vector<OwnedPageAsset>& assets = *m_shared.assets;
        const auto asset =
            std::find_if(assets.begin(), assets.end(), [&](const OwnedPageAsset& a) { return a.path == target; });
        if (asset != assets.end()) {
            reply->mime = asset->mime;
            // The body views the shared asset list, which never changes and outlives the service.
            reply->body = asset->body;
        } else {
            reply->status = 404;
            reply->body = "not found\n";
        }
    }
    if (reply->mime.empty())
        reply->mime = "text/plain; charset=utf-8";
    delete slot.http;  // a kept-alive connection's previous request
    slot.http = reply.release();
    // Headers and body are written from OnHttpWritable.
    lws_callback_on_writable(wsi);
    return 0;
}

int StreamPageService::OnHttpWritable(lws* wsi, HttpReply& reply)
{
    if (!reply.headersSent) {
        // All headers must fit in 1024 bytes after LWS_PRE; a header that does not fit makes its
        // add fail, and the connection closes.
        unsigned char buffer[LWS_PRE + 1024];
        unsigned char* start = buffer + LWS_PRE;
        unsigned char* p = start;
        unsigned char* end = buffer + sizeof buffer - 1;
        const auto header = [&](const char* name, std::string_view value) {
            return lws_add_http_header_by_name(wsi, reinterpret_cast<const unsigned char*>(name),
                                               reinterpret_cast<const unsigned char*>(value.data()),
                                               static_cast<int>(value.size()), &p, end);
        };
        if (lws_add_http_common_headers(wsi, reply.status, reply.mime.c_str(), reply.body.size(), &p, end) ||
            header("cache-control:", "no-store") || header("x-content-type-options:", "nosniff") ||
            header("referrer-policy:", "no-referrer") || lws_finalize_write_http_header(wsi, start, &p, end))
            return -1;
        reply.headersSent = true;
        // An empty body completes the transaction right after the headers; a nonzero result from
        // lws_http_transaction_completed closes the connection.
        if (reply.body.empty())
            return lws_http_transaction_completed(wsi) ? -1 : 0;
        lws_callback_on_writable(wsi);
        return 0;
    }
    // A chunk per callback, so that a large stylesheet never sits whole in the library's buffers.
    const std::size_t chunk = std::min(kHttpChunkBytes, reply.body.size() - reply.sent);
    const bool last = reply.sent + chunk == reply.body.size();
    unsigned char buffer[LWS_PRE + kHttpChunkBytes];
    // The data is placed after LWS_PRE bytes of headroom, which lws_write needs before its
    // payload.
    std::memcpy(buffer + LWS_PRE, reply.body.data() + reply.sent, chunk);
    if (lws_write(wsi, buffer + LWS_PRE, chunk, last ? LWS_WRITE_HTTP_FINAL : LWS_WRITE_HTTP) < 0)
        return -1;
    reply.sent += chunk;
    if (last)
        return lws_http_transaction_completed(wsi) ? -1 : 0;
    lws_callback_on_writable(wsi);
    return 0;
}

bool StreamPageService::AcceptsFeed(lws* wsi)
{
    const std::optional<std::string> path = HeaderOf(wsi, WSI_TOKEN_GET_URI);
    const std::optional<std::string> host = HeaderOf(wsi, WSI_TOKEN_HOST);
    const std::optional<std::string> origin = HeaderOf(wsi, WSI_TOKEN_ORIGIN);
    // With kMaxPages 16, a seventeenth page is refused. Any refusal adds one to pagesRefused.
    const bool accepted = path == kFeedPath && host && IsAllowedHost(*host, m_port) &&
                          IsAllowedOrigin(origin ? std::optional<std::string_view>(*origin) : std::nullopt, m_port) &&
                          m_pages.size() < kMaxPages;
    if (!accepted)
        m_shared.pagesRefused.fetch_add(1, std::memory_order_relaxed);
    return accepted;
}

void StreamPageService::OnPageOpened(lws* wsi, Slot& slot)
{
    auto page = std::make_unique<Page>();
    page->wsi = wsi;
    slot.page = page.get();
    m_pages.push_back(std::move(page));
    // The count is republished from the list's size, never incremented, so it stays equal to the
    // open pages.
    m_shared.pagesConnected.store(static_cast<int>(m_pages.size()), std::memory_order_relaxed);
    lws_callback_on_writable(wsi);  // its hello
}

int StreamPageService::OnPageWritable(Page& page)
{
    // One message per callback; the next callback is asked for while more waits.
    std::shared_ptr<WireMessage> message;
    const bool hello = page.queue.NeedsHello();
    // The hello comes before anything queued. It is built from the mirror's current state and told
    // how many messages the queue dropped.
    if (hello)
        message = std::make_shared<WireMessage>(m_shared.mirror.HelloMessage(page.queue.Dropped()), LWS_PRE, 0);
    else if (!page.queue.Empty())
        message = page.queue.Front();
    else
        return 0;
    if (lws_write(page.wsi, message->Text(), message->TextSize(), LWS_WRITE_TEXT) < 0)
        return -1;
    if (hello)
        page.queue.HelloSent();
    else
        page.queue.Pop();
    // A write is requested again only while messages wait; after a hello with an empty queue, the
    // page waits for the next broadcast.
    if (!page.queue.Empty())
        lws_callback_on_writable(page.wsi);
    return 0;
}

void StreamPageService::OnPageClosed(Slot& slot)
{
    if (!slot.page)
        return;
    const auto found =
        std::find_if(m_pages.begin(), m_pages.end(), [&](const auto& page) { return page.get() == slot.page; });
    // Erasing frees the Page; the slot's pointer is cleared so a later callback on this connection
    // never reaches it.
    if (found != m_pages.end())
        m_pages.erase(found);
    slot.page = nullptr;
    m_shared.pagesConnected.store(static_cast<int>(m_pages.size()), std::memory_order_relaxed);
}

}  // namespace zandrel
