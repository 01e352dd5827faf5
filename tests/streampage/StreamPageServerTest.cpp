#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "streampage/RawClient.h"
#include "streampage/StreamPageServer.h"
#include "support/Watchdog.h"

namespace zandrel {
namespace {

using namespace std::chrono_literals;
using test::HostOf;
using test::RawClient;

Json::Value Parse(const std::string& text)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
        ADD_FAILURE() << "not JSON: " << errors << "\n" << text.substr(0, 200);
    return value;
}

// Waits until `condition` holds, looking again every few milliseconds; false after `bound`.
template <typename Condition> bool WaitFor(Condition condition, std::chrono::milliseconds bound = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

std::vector<FeedRow> Rows(std::uint64_t first, std::uint64_t count, std::size_t textBytes = 8)
{
    std::vector<FeedRow> rows;
    for (std::uint64_t id = first; id < first + count; ++id)
        rows.push_back(
            {id, FeedRow::Kind::Chat, "观众" + std::to_string(id), std::string(textBytes, 't'), "20:00:00", false, 1});
    return rows;
}

FeedUpdate Added(std::uint64_t first, std::uint64_t count, std::size_t textBytes = 8)
{
    FeedUpdate update;
    update.added = Rows(first, count, textBytes);
    return update;
}

class StreamPageServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_server.Start(0), StreamPageServer::StartResult::Listening);
        m_port = m_server.Port();
        ASSERT_NE(m_port, 0);
    }

    // Opens the feed as OBS does (no Origin) and reads its hello.
    Json::Value OpenPage(RawClient& client)
    {
        EXPECT_TRUE(client.Connect(m_port));
        EXPECT_EQ(client.Upgrade("/feed", HostOf(m_port), std::nullopt), 101);
        const std::optional<std::string> hello = client.ReadText();
        EXPECT_TRUE(hello.has_value());
        const Json::Value value = hello ? Parse(*hello) : Json::Value();
        EXPECT_EQ(value["type"].asString(), "hello");
        return value;
    }

    Json::Value NextMessage(RawClient& client)
    {
        const std::optional<std::string> text = client.ReadText();
        EXPECT_TRUE(text.has_value()) << "no message";
        return text ? Parse(*text) : Json::Value();
    }

    // A page opens, gets its hello and then a batch published after it: the server serves.
    void ExpectAPageIsServed()
    {
        RawClient page;
        OpenPage(page);
        m_server.Publish(Added(m_nextId, 1));
        const Json::Value batch = NextMessage(page);
        EXPECT_EQ(batch["type"].asString(), "batch");
        EXPECT_EQ(batch["rows"][0]["id"].asUInt64(), m_nextId);
        ++m_nextId;
        RawClient http;
        ASSERT_TRUE(http.Connect(m_port));
        const auto response = http.Get("/", HostOf(m_port));
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 200);
    }

    StreamPageServer m_server;
    std::uint16_t m_port = 0;
    std::uint64_t m_nextId = 1000000;
};

std::string_view BuiltIn(std::string_view path)
{
    for (const PageAsset& asset : BuiltInPageAssets())
        if (asset.path == path)
            return asset.body;
    ADD_FAILURE() << "no built-in " << path;
    return {};
}

TEST_F(StreamPageServerTest, ServesThePageFilesAndNothingElse)
{
    struct Case {
        const char* path;
        int status;
        const char* type;
        std::string body;
    };
    const Case cases[] = {
        {"/", 200, "text/html", std::string(BuiltIn("/"))},
        {"/page.css", 200, "text/css", std::string(BuiltIn("/page.css"))},
        {"/page.js", 200, "text/javascript", std::string(BuiltIn("/page.js"))},
        {"/custom.css", 200, "text/css", ""},
        {"/custom.css?v=3", 200, "text/css", ""},
        {"/index.html", 404, "text/plain", "not found\n"},
        {"/feed", 404, "text/plain", "not found\n"},
        {"/page.js/", 404, "text/plain", "not found\n"},
        {"/nope", 404, "text/plain", "not found\n"},
        {"/../../etc/passwd", 404, "text/plain", "not found\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RawClient client;
        ASSERT_TRUE(client.Connect(m_port));
        auto response = client.Get(c.path, HostOf(m_port));
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status);
        EXPECT_EQ(response->headers["content-type"].rfind(c.type, 0), 0u) << response->headers["content-type"];
        EXPECT_EQ(response->headers["x-content-type-options"], "nosniff");
        EXPECT_EQ(response->body, c.body);
    }
}

TEST_F(StreamPageServerTest, ServesTheStreamersStylesheetCutToItsBound)
{
    RawClient client;
    ASSERT_TRUE(client.Connect(m_port));
    m_server.SetCustomCss("body { color: red; }");
    auto response = client.Get("/custom.css", HostOf(m_port));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, "body { color: red; }");

    // Larger than the bound, ending in a character of three bytes that straddles it.
    std::string big(StreamPageServer::kMaxCustomCssBytes - 1, 'a');
    big += "字";
    big += std::string(40000, 'b');
    m_server.SetCustomCss(big);
    response = client.Get("/custom.css", HostOf(m_port));  // the same connection, kept alive
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, big.substr(0, StreamPageServer::kMaxCustomCssBytes - 1));
}

TEST_F(StreamPageServerTest, AnswersOnlyRequestsThatNameItself)
{
    struct Case {
        std::optional<std::string> host;
        bool allowed;
    };
    const Case cases[] = {
        {"127.0.0.1:" + std::to_string(m_port), true},
        {"localhost:" + std::to_string(m_port), true},
        {"LOCALHOST:" + std::to_string(m_port), true},
        {"127.0.0.1:" + std::to_string(m_port + 1), false},
        {"127.0.0.1", false},
        {"example.com:" + std::to_string(m_port), false},
        {"evil.example:" + std::to_string(m_port), false},
        {std::nullopt, false},
    };
    std::uint64_t refused = m_server.PagesRefused();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.value_or("(no Host)"));
        RawClient http;
        ASSERT_TRUE(http.Connect(m_port));
        const auto response = http.Get("/", c.host ? std::optional<std::string_view>(*c.host) : std::nullopt);
        if (c.allowed) {
            ASSERT_TRUE(response);
            EXPECT_EQ(response->status, 200);
        } else {
            EXPECT_TRUE(!response || response->status == 403) << response->status;
        }

        RawClient feed;
        ASSERT_TRUE(feed.Connect(m_port));
        const int status =
            feed.Upgrade("/feed", c.host ? std::optional<std::string_view>(*c.host) : std::nullopt, std::nullopt);
        EXPECT_EQ(status == 101, c.allowed) << status;
        if (!c.allowed && c.host) {  // a request without a Host never reaches the feed's own check
            EXPECT_EQ(m_server.PagesRefused(), ++refused);
        }
    }
}

TEST_F(StreamPageServerTest, OpensTheFeedOnlyForNoOriginOrThePageItself)
{
    const std::string p = std::to_string(m_port);
    struct Case {
        std::optional<std::string> origin;
        bool allowed;
    };
    const Case cases[] = {
        {std::nullopt, true},
        {"http://127.0.0.1:" + p, true},
        {"http://localhost:" + p, true},
        {"http://evil.example", false},
        {"http://evil.example:" + p, false},
        {"https://127.0.0.1:" + p, false},
        {"http://127.0.0.1:" + std::to_string(m_port + 1), false},
        {"null", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin.value_or("(no Origin)"));
        RawClient feed;
        ASSERT_TRUE(feed.Connect(m_port));
        const int status =
            feed.Upgrade("/feed", HostOf(m_port), c.origin ? std::optional<std::string_view>(*c.origin) : std::nullopt);
        EXPECT_EQ(status == 101, c.allowed) << status;
        if (c.allowed) {
            const auto hello = feed.ReadText();
            ASSERT_TRUE(hello);
            EXPECT_EQ(Parse(*hello)["type"].asString(), "hello");
        }
    }
    // A page that names no subprotocol is served too.
    RawClient bare;
    ASSERT_TRUE(bare.Connect(m_port));
    EXPECT_EQ(bare.Upgrade("/feed", HostOf(m_port), std::nullopt, std::nullopt), 101);
    EXPECT_TRUE(bare.ReadText());
    // The feed is at /feed alone.
    RawClient elsewhere;
    ASSERT_TRUE(elsewhere.Connect(m_port));
    EXPECT_NE(elsewhere.Upgrade("/other", HostOf(m_port), std::nullopt), 101);
}

TEST_F(StreamPageServerTest, GreetsAPageThenSendsEachBatchInOrderWithCountsGrowing)
{
    m_server.Publish(Added(1, 3));
    RawClient page;
    const Json::Value hello = OpenPage(page);
    EXPECT_EQ(hello["dropped"].asUInt64(), 0u);
    ASSERT_EQ(hello["rows"].size(), 3u);
    for (Json::ArrayIndex i = 0; i < 3; ++i)
        EXPECT_EQ(hello["rows"][i]["id"].asUInt64(), 1 + i);
    EXPECT_EQ(hello["look"]["rows"].asInt(), 50);

    FeedUpdate update = Added(4, 2);
    update.grown = {{2, 2}};
    m_server.Publish(update);
    FeedUpdate grown;
    grown.grown = {{2, 3}, {5, 2}};
    m_server.Publish(grown);
    m_server.Publish(Added(6, 1));

    const Json::Value first = NextMessage(page);
    EXPECT_EQ(first["type"].asString(), "batch");
    ASSERT_EQ(first["rows"].size(), 2u);
    EXPECT_EQ(first["rows"][0]["id"].asUInt64(), 4u);
    EXPECT_EQ(first["rows"][1]["id"].asUInt64(), 5u);
    ASSERT_EQ(first["counts"].size(), 1u);
    EXPECT_EQ(first["counts"][0]["id"].asUInt64(), 2u);
    EXPECT_EQ(first["counts"][0]["count"].asInt(), 2);

    const Json::Value second = NextMessage(page);
    EXPECT_EQ(second["rows"].size(), 0u);
    ASSERT_EQ(second["counts"].size(), 2u);
    EXPECT_EQ(second["counts"][0]["count"].asInt(), 3);
    EXPECT_EQ(second["counts"][1]["id"].asUInt64(), 5u);

    const Json::Value third = NextMessage(page);
    ASSERT_EQ(third["rows"].size(), 1u);
    EXPECT_EQ(third["rows"][0]["id"].asUInt64(), 6u);

    // A page that opens now is greeted with all of it, counts included.
    RawClient later;
    const Json::Value laterHello = OpenPage(later);
    ASSERT_EQ(laterHello["rows"].size(), 6u);
    EXPECT_EQ(laterHello["rows"][1]["count"].asInt(), 3);
    EXPECT_EQ(laterHello["rows"][4]["count"].asInt(), 2);
    EXPECT_EQ(m_server.PagesConnected(), 2);
}

TEST_F(StreamPageServerTest, ClearsReplacesAndChangesTheLookOnEveryPage)
{
    m_server.Publish(Added(1, 5));
    RawClient page;
    OpenPage(page);

    FeedUpdate clear;
    clear.cleared = true;
    m_server.Publish(clear);
    EXPECT_EQ(NextMessage(page)["type"].asString(), "clear");

    FeedUpdate replace;
    replace.replaced = Rows(10, 2);
    m_server.Publish(replace);
    const Json::Value replaced = NextMessage(page);
    EXPECT_EQ(replaced["type"].asString(), "replace");
    ASSERT_EQ(replaced["rows"].size(), 2u);
    EXPECT_EQ(replaced["rows"][0]["id"].asUInt64(), 10u);

    FeedUpdate look;
    look.look = FeedLook{};
    look.look->style = FeedLook::Style::Overlay;
    look.look->cssVersion = 4;
    m_server.Publish(look);
    const Json::Value looked = NextMessage(page);
    EXPECT_EQ(looked["type"].asString(), "look");
    EXPECT_EQ(looked["look"]["style"].asString(), "overlay");
    EXPECT_EQ(looked["look"]["cssVersion"].asUInt64(), 4u);

    FeedUpdate all;
    all.cleared = true;
    all.replaced = Rows(20, 1);
    all.added = Rows(21, 1);
    all.grown = {{20, 2}};
    all.look = FeedLook{};
    m_server.Publish(all);
    for (const char* type : {"clear", "replace", "batch", "look"})
        EXPECT_EQ(NextMessage(page)["type"].asString(), type);

    RawClient later;
    const Json::Value hello = OpenPage(later);
    EXPECT_EQ(hello["look"]["style"].asString(), "outline");
    ASSERT_EQ(hello["rows"].size(), 2u);
    EXPECT_EQ(hello["rows"][0]["id"].asUInt64(), 20u);
    EXPECT_EQ(hello["rows"][0]["count"].asInt(), 2);
}

TEST_F(StreamPageServerTest, RefusesTheSeventeenthPage)
{
    std::vector<std::unique_ptr<RawClient>> pages;
    for (int i = 0; i < 16; ++i) {
        pages.push_back(std::make_unique<RawClient>());
        OpenPage(*pages.back());
    }
    EXPECT_EQ(m_server.PagesConnected(), 16);
    RawClient extra;
    ASSERT_TRUE(extra.Connect(m_port));
    EXPECT_NE(extra.Upgrade("/feed", HostOf(m_port), std::nullopt), 101);
    EXPECT_EQ(m_server.PagesRefused(), 1u);

    pages.pop_back();
    ASSERT_TRUE(WaitFor([&] { return m_server.PagesConnected() == 15; }));
    RawClient again;
    OpenPage(again);
    EXPECT_EQ(m_server.PagesConnected(), 16);
}

TEST_F(StreamPageServerTest, APageThatNeverReadsNeitherGrowsNorSlowsAReadingPage)
{
    constexpr std::uint64_t kRows = 50000;
    constexpr std::uint64_t kBatch = 100;
    // A page that reads its handshake and nothing more, with a small window so it is full soon.
    RawClient stalled;
    ASSERT_TRUE(stalled.Connect(m_port, 4096));
    ASSERT_EQ(stalled.Upgrade("/feed", HostOf(m_port), std::nullopt), 101);

    RawClient reader;
    OpenPage(reader);

    struct Seen {
        std::atomic<std::uint64_t> lastId = 0;
        std::uint64_t batches = 0;
        std::uint64_t batchesSinceHello = 0;
        std::atomic<bool> failed = false;
        std::uint64_t hellos = 0;
        std::uint64_t dropped = 0;
        std::string fault;
    } seen;
    const auto fail = [&](std::string fault) {
        seen.fault = std::move(fault);
        seen.failed = true;
    };
    std::thread reading([&] {
        while (seen.lastId < kRows && seen.fault.empty()) {
            const std::optional<std::string> text = reader.ReadText(30s);
            if (!text) {
                fail("the feed ended at row " + std::to_string(seen.lastId));
                return;
            }
            const Json::Value message = Parse(*text);
            const Json::Value& rows = message["rows"];
            if (message["type"] == "batch") {
                ++seen.batches;
                ++seen.batchesSinceHello;
                for (const Json::Value& row : rows) {
                    if (row["id"].asUInt64() != seen.lastId + 1) {
                        fail("row " + row["id"].asString() + " after " + std::to_string(seen.lastId));
                        return;
                    }
                    seen.lastId = row["id"].asUInt64();
                }
            } else if (message["type"] == "hello") {
                ++seen.hellos;
                seen.batchesSinceHello = 0;
                if (message["dropped"].asUInt64() == 0) {
                    fail("a hello again without a count of rows missed");
                    return;
                }
                seen.dropped += message["dropped"].asUInt64();
                if (!rows.empty())
                    seen.lastId = rows[rows.size() - 1]["id"].asUInt64();
            } else {
                fail("a message of type " + message["type"].asString());
                return;
            }
        }
    });

    // The first half as fast as it goes, so that the reader may fall behind too; the second at
    // most ten batches ahead of the reader, so that it is seen to go on with batches after a hello.
    for (std::uint64_t first = 1; first <= kRows; first += kBatch) {
        if (first > kRows / 2) {
            EXPECT_TRUE(WaitFor([&] { return seen.lastId + 10 * kBatch >= first || seen.failed; }, 30s));
        }
        m_server.Publish(Added(first, kBatch, 300));
    }
    reading.join();

    EXPECT_EQ(seen.fault, "");
    EXPECT_EQ(seen.lastId, kRows);
    // After its last hello (if it had one) the reader went on with batches: at least most of the
    // paced half came as batches.
    EXPECT_GE(seen.batchesSinceHello, kRows / 2 / kBatch - 20);
    // The stalled page's queue overflowed (it alone, unless the reader fell behind too) and it is
    // still open, waiting for the hello it will get when it reads.
    EXPECT_GT(m_server.MessagesDropped(), 0u);
    EXPECT_EQ(m_server.PagesConnected(), 2);
    const std::optional<std::string> stalledFirst = stalled.ReadText();
    ASSERT_TRUE(stalledFirst);
    EXPECT_EQ(Parse(*stalledFirst)["type"].asString(), "hello");
    std::cout << "reader: " << seen.batches << " batches, " << seen.hellos << " hellos after falling behind, "
              << seen.dropped << " rows missed; messages dropped " << m_server.MessagesDropped() << "\n";
}

TEST_F(StreamPageServerTest, RefusesEndlessHeaders)
{
    const std::string mib(1024 * 1024, 'a');
    struct Case {
        const char* what;
        std::string request;
    };
    std::string manyHeaders = "GET / HTTP/1.1\r\nHost: " + HostOf(m_port) + "\r\n";
    for (int i = 0; i < 10000; ++i)
        manyHeaders += "X-" + std::to_string(i) + ": " + std::string(100, 'v') + "\r\n";
    const Case cases[] = {
        {"a header of 16 KiB",
         "GET / HTTP/1.1\r\nHost: " + HostOf(m_port) + "\r\nX-Big: " + std::string(16384, 'h') + "\r\n\r\n"},
        {"a header of 1 MiB", "GET / HTTP/1.1\r\nHost: " + HostOf(m_port) + "\r\nX-Big: " + mib + "\r\n\r\n"},
        {"a path of 1 MiB", "GET /" + mib + " HTTP/1.1\r\nHost: " + HostOf(m_port) + "\r\n\r\n"},
        {"ten thousand headers", manyHeaders + "\r\n"},
        {"a feed upgrade with a header of 1 MiB",
         "GET /feed HTTP/1.1\r\nHost: " + HostOf(m_port) +
             "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
             "Sec-WebSocket-Version: 13\r\nX-Big: " +
             mib + "\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawClient client;
        ASSERT_TRUE(client.Connect(m_port));
        client.SendAll(c.request);  // the server may hang up before it has all of it
        const auto response = client.ReadHttpResponse(5s);
        EXPECT_TRUE(!response || response->status >= 400) << response->status;
        EXPECT_TRUE(client.WaitClosed());
    }
    EXPECT_EQ(m_server.PagesConnected(), 0);
    ExpectAPageIsServed();
}

TEST_F(StreamPageServerTest, ClosesAPageThatSendsGarbageOrTooMuchWhileAnotherGoesOn)
{
    struct Case {
        const char* what;
        std::function<void(RawClient&)> send;
    };
    const Case cases[] = {
        // The library takes a client's unmasked frame as it comes; its bytes count all the same.
        {"more than 4 KiB unmasked", [](RawClient& c) { c.SendFrame(0x1, std::string(5000, 'u'), false); }},
        {"a reserved opcode", [](RawClient& c) { c.SendFrame(0x3, "x"); }},
        {"reserved bits", [](RawClient& c) { c.SendFrame(0x1, "x", true, true, 0x40); }},
        {"more than 4 KiB in small frames",
         [](RawClient& c) {
             for (int i = 0; i < 6; ++i)
                 c.SendFrame(0x1, std::string(1000, 'a'));
         }},
        {"more than 4 KiB in binary", [](RawClient& c) { c.SendFrame(0x2, std::string(5000, '\0')); }},
        {"a frame that says 1 GiB follows",
         [](RawClient& c) {
             std::string header = "\x81\xFF";
             for (int shift = 56; shift >= 0; shift -= 8)
                 header += static_cast<char>((std::uint64_t{1} << 30 >> shift) & 0xFF);
             header += std::string("\x01\x02\x03\x04", 4);
             c.SendAll(header + std::string(8000, 'z'));
         }},
        {"bytes that are no frame", [](RawClient& c) { c.SendAll(std::string("\xFF\x00\xFE\x13garbage\r\n", 12)); }},
        {"a continuation without a start", [](RawClient& c) { c.SendFrame(0x0, "x"); }},
        {"a ping of 200 bytes", [](RawClient& c) { c.SendFrame(0x9, std::string(200, 'p')); }},
    };
    RawClient good;
    OpenPage(good);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawClient bad;
        OpenPage(bad);
        c.send(bad);
        EXPECT_TRUE(bad.WaitFeedClosed());
        m_server.Publish(Added(m_nextId, 1));
        const Json::Value batch = NextMessage(good);
        EXPECT_EQ(batch["rows"][0]["id"].asUInt64(), m_nextId);
        ++m_nextId;
    }
    ASSERT_TRUE(WaitFor([&] { return m_server.PagesConnected() == 1; }));
}

TEST_F(StreamPageServerTest, KeepsAPageThatSaysALittle)
{
    RawClient page;
    OpenPage(page);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(page.SendFrame(0x1, std::string(1000, 'a')));
    ASSERT_TRUE(page.SendFrame(0x9, "ping"));
    m_server.Publish(Added(1, 1));
    const Json::Value batch = NextMessage(page);  // the pong is skipped
    EXPECT_EQ(batch["type"].asString(), "batch");
    EXPECT_EQ(m_server.PagesConnected(), 1);
}

TEST_F(StreamPageServerTest, StillServesAfterAThousandConnectionsOpenedAndDropped)
{
    const std::string upgrade = "GET /feed HTTP/1.1\r\nHost: " + HostOf(m_port) +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
                                "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    for (int round = 0; round < 20; ++round) {
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < 50; ++i) {
            auto client = std::make_unique<RawClient>();
            ASSERT_TRUE(client->Connect(m_port));
            switch (i % 4) {
            case 0:
                break;  // says nothing
            case 1:
                client->SendAll("GET / HTTP/1.1\r\nHost: 127");  // half a request
                break;
            case 2:
                client->SendAll(upgrade);  // a page that goes before its hello
                break;
            case 3:
                client->SendAll("GET /page.js HTTP/1.1\r\nHost: " + HostOf(m_port) + "\r\n\r\n");
                break;
            }
            clients.push_back(std::move(client));
        }
    }
    ASSERT_TRUE(WaitFor([&] { return m_server.PagesConnected() == 0; }));
    ExpectAPageIsServed();
}

TEST_F(StreamPageServerTest, TellsThatThePortIsInUse)
{
    StreamPageServer second;
    EXPECT_EQ(second.Start(m_port), StreamPageServer::StartResult::PortInUse);
    EXPECT_EQ(second.Port(), 0);
    ExpectAPageIsServed();
}

TEST_F(StreamPageServerTest, StopsWithPagesOpenAndStartsAgainWithTheRowsItHad)
{
    test::CWatchdog watchdog(60s, "stopping the stream page server with pages open");
    m_server.Publish(Added(1, 2));
    std::vector<std::unique_ptr<RawClient>> pages;
    for (int i = 0; i < 4; ++i) {
        pages.push_back(std::make_unique<RawClient>());
        if (i % 2) {
            OpenPage(*pages.back());
        } else {  // never reads, with plenty waiting for it
            ASSERT_TRUE(pages.back()->Connect(m_port, 4096));
            ASSERT_EQ(pages.back()->Upgrade("/feed", HostOf(m_port), std::nullopt), 101);
        }
    }
    for (std::uint64_t first = 3; first < 3 + 200 * 100; first += 100)
        m_server.Publish(Added(first, 100, 300));
    watchdog.Note("Stop");
    m_server.Stop();
    EXPECT_EQ(m_server.Port(), 0);
    EXPECT_EQ(m_server.PagesConnected(), 0);
    m_server.Stop();  // twice is harmless
    for (auto& page : pages)
        EXPECT_TRUE(page->WaitClosed());

    // Published while stopped: kept for the next start.
    m_server.Publish(Added(20003, 1));
    watchdog.Note("Start again");
    ASSERT_EQ(m_server.Start(0), StreamPageServer::StartResult::Listening);
    m_port = m_server.Port();
    RawClient page;
    const Json::Value hello = OpenPage(page);
    ASSERT_EQ(hello["rows"].size(), 50u);
    EXPECT_EQ(hello["rows"][49]["id"].asUInt64(), 20003u);
}

TEST(StreamPageServerLifeTest, AServerNeverStartedStopsAndGoes)
{
    StreamPageServer server;
    server.Publish(Added(1, 1));
    server.Stop();
    EXPECT_EQ(server.Port(), 0);
    EXPECT_EQ(server.PagesConnected(), 0);
}

TEST(StreamPageServerLifeTest, TheDestructorStopsAServerWithAPageOpen)
{
    test::CWatchdog watchdog(60s, "destroying the stream page server");
    RawClient page;
    {
        StreamPageServer server;
        ASSERT_EQ(server.Start(0), StreamPageServer::StartResult::Listening);
        ASSERT_TRUE(page.Connect(server.Port()));
        ASSERT_EQ(page.Upgrade("/feed", HostOf(server.Port()), std::nullopt), 101);
    }
    EXPECT_TRUE(page.WaitClosed());
}

}  // namespace
}  // namespace zandrel
