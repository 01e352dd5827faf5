// The stream page's view of the room: whatever the room does (lines, merged repeats, a trim, new
// rules, a clear, a new room), a page that applies what the feed hands over holds the rows the
// overlay holds; and a frame's changes go over as one update.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "room/RoomModel.h"
#include "streampage/FeedMirror.h"
#include "streampage/StreamPageFeed.h"
#include "support/ChatLines.h"
#include "support/LineRulesReady.h"

namespace zandrel {
namespace {

using test::ChatLine;

LineRuleSettings merging()
{
    LineRuleSettings rules;
    rules.mergeRepeats = true;
    return rules;
}

// A row as the test compares it: "id kind name: text ×count", "!" before a highlighted one.
std::string described(const FeedRow& row)
{
    static const char* const kinds[] = {"chat", "gift", "self", "separator"};
    std::string text = std::to_string(row.id) + " " + kinds[static_cast<int>(row.kind)] + " " +
                       (row.highlight ? "!" : "") + row.name + ": " + row.text;
    if (row.count > 1)
        text += " ×" + std::to_string(row.count);
    return text;
}

class StreamPageFeed : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::ApplyLineRules(m_room, merging()));
        m_feed.SetActive(true);
        m_feed.FlushNow();
        m_updates = 0;
    }

    // What the room's store holds, as the page should show it.
    std::vector<std::string> Stored() const
    {
        std::vector<std::string> rows;
        const CLineStore& store = m_room.Store();
        for (std::size_t i = 0; i < store.Lines().size(); ++i)
            rows.push_back(described(CStreamPageFeed::RowOf(store.Lines()[i], store.FirstSerial() + i)));
        return rows;
    }
    // What a page holds after every update handed over so far.
    std::vector<std::string> Shown()
    {
        m_feed.FlushNow();
        std::vector<std::string> rows;
        for (const FeedRow& row : m_page.Rows())
            rows.push_back(described(row));
        return rows;
    }

    CRoomModel m_room;
    FeedMirror m_page;  // the server's own record of what a page is shown
    int m_updates = 0;
    std::size_t m_lastAdded = 0;  // rows the last update carried
    CStreamPageFeed m_feed{m_room, [this](FeedUpdate update) {
                               ++m_updates;
                               m_lastAdded = update.added.size();
                               m_page.Apply(update);
                           }};
};

struct FeedCase {
    const char* what;
    std::function<void(CRoomModel&)> act;
    // The page holds exactly what the store holds; otherwise the store's rows are the page's newest
    // (after the store's trim, a page keeps the rows its own cap lets it).
    bool whole = true;
};

TEST_F(StreamPageFeed, APageHoldsWhatTheOverlayHolds)
{
    const auto lines = [](const char* prefix, int count) {
        std::vector<BarrageMessage> batch;
        for (int i = 0; i < count; ++i)
            batch.push_back(ChatLine("n", (std::string(prefix) + std::to_string(i)).c_str()));
        return batch;
    };
    const FeedCase cases[] = {
        {"chat, a gift and the program's own line",
         [](CRoomModel& room) {
             room.AddLines({ChatLine("ann", "hi"), ChatLine("c", "送给主播10个仙豆", LineKind::Gift),
                            ChatLine("系统信息", "成功连接直播室", LineKind::Own)});
         }},
        {"a repeat grows a row sent in an earlier frame",
         [](CRoomModel& room) { room.AddLine(ChatLine("ann", "hi")); }},
        {"a repeat grows a row of the same frame",
         [](CRoomModel& room) {
             room.AddLines({ChatLine("bob", "666"), ChatLine("x", "y"), ChatLine("bob", "666")});
         }},
        {"a flood past the store's trim, with a repeat of a line after it",
         [&](CRoomModel& room) {
             room.AddLines(lines("f", 530));
             room.AddLine(ChatLine("n", "f520"));
         },
         false},
        {"new rules replace the rows",
         [](CRoomModel& room) {
             LineRuleSettings rules = merging();
             rules.blockedKeywords = "f52";  // among the stored lines
             rules.highlightedSenders = "n";
             ASSERT_TRUE(test::ApplyLineRules(room, rules));
         }},
        {"a new room's separator",
         [](CRoomModel& room) {
             room.BeginRoom(906, false);
             room.AddLine(ChatLine("dee", "new room"));
         }},
        {"a new room that clears, and lines after it in the same frame",
         [](CRoomModel& room) {
             room.BeginRoom(907, true);
             room.AddLines({ChatLine("eve", "first"), ChatLine("eve", "second")});
         }},
        {"a clear", [](CRoomModel& room) { room.Clear(); }},
        {"lines after a clear", [](CRoomModel& room) { room.AddLine(ChatLine("fay", "again")); }},
    };
    for (const FeedCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.act(m_room);
        const std::vector<std::string> shown = Shown();
        const std::vector<std::string> stored = Stored();
        if (c.whole) {
            EXPECT_EQ(shown, stored);
        } else {
            ASSERT_GE(shown.size(), stored.size());
            EXPECT_EQ(std::vector<std::string>(shown.end() - static_cast<std::ptrdiff_t>(stored.size()), shown.end()),
                      stored);
        }
    }
    EXPECT_FALSE(m_page.Rows().empty());
}

// A frame's lines, however many batches the room stored them in, go over as one update; nothing
// changed, nothing goes.
TEST_F(StreamPageFeed, AFramesChangesGoOverAsOneUpdate)
{
    for (int i = 0; i < 100; ++i)
        m_room.AddLine(ChatLine("n", std::to_string(i).c_str()));
    m_feed.FlushNow();
    EXPECT_EQ(m_updates, 1);
    m_feed.FlushNow();
    EXPECT_EQ(m_updates, 1);
    EXPECT_EQ(m_page.Rows().size(), 100u);
}

// A flood that the store trims several times within one frame: only the rows the store still holds
// at the frame are converted and handed over, not every line that came.
TEST_F(StreamPageFeed, AFloodWithinAFrameHandsOverOnlyWhatTheStoreStillHolds)
{
    for (int batch = 0; batch < 6; ++batch) {
        std::vector<BarrageMessage> lines;
        for (int i = 0; i < 400; ++i)
            lines.push_back(ChatLine("n", ("b" + std::to_string(batch) + "-" + std::to_string(i)).c_str()));
        m_room.AddLines(lines);
    }
    m_feed.FlushNow();
    EXPECT_EQ(m_updates, 1);
    EXPECT_EQ(m_lastAdded, m_room.Store().Lines().size());
    EXPECT_EQ(Shown(), Stored());
}

// While no server serves the page, the feed follows nothing and hands over nothing: a flood costs
// it no conversion. Turned on, it hands over what the room holds.
TEST_F(StreamPageFeed, AFeedThatNobodyServesHandsNothingOver)
{
    m_feed.SetActive(false);
    for (int i = 0; i < 100; ++i)
        m_room.AddLine(ChatLine("n", std::to_string(i).c_str()));
    FeedLook look;
    look.fontSize = 33;
    m_feed.SetLook(look);
    m_feed.FlushNow();
    EXPECT_EQ(m_updates, 0);
    m_feed.SetActive(true);
    m_feed.FlushNow();
    EXPECT_EQ(m_updates, 1);
    EXPECT_EQ(Shown(), Stored());
    EXPECT_EQ(m_page.Look().fontSize, 33);
}

// A server that starts later gets every row the room holds, and the look.
TEST_F(StreamPageFeed, AServerThatStartsGetsEveryRowAndTheLook)
{
    m_room.AddLines({ChatLine("ann", "one"), ChatLine("bob", "two")});
    m_feed.FlushNow();
    FeedMirror later;
    FeedLook look;
    look.rows = 7;
    m_feed.SetLook(look);
    CStreamPageFeed again(m_room, [&](FeedUpdate update) { later.Apply(update); });
    again.SetLook(look);
    again.SetActive(true);
    again.FlushNow();
    std::vector<std::string> rows;
    for (const FeedRow& row : later.Rows())
        rows.push_back(described(row));
    EXPECT_EQ(rows, Stored());
    EXPECT_EQ(later.Look().rows, 7);
}

}  // namespace
}  // namespace zandrel
