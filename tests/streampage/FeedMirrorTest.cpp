/*
 * Runs FeedMirror through scripted sequences of FeedUpdate values and checks three things a newly
 * opened page depends on: which rows the mirror keeps and their counts, which of those rows
 * HelloMessage writes, and which messages the final Apply returned. Small builders make updates
 * that each set one part (added, grown, cleared, replaced or look), and the parameter table pairs
 * each sequence with its expected outcome. A second test calls HelloMessage between updates to
 * check that it follows each change.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "streampage/FeedMirror.h"
#include "support/ParamNames.h"

namespace zandrel {
namespace {

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in void functions. On bad
// text the test still fails, and an empty value comes back.
Json::Value Parse(const std::string& text)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
    return value;
}

// Ids run from first to first+count-1, each a chat row with count 1; Rows(4, 2) gives ids 4 and 5.
std::vector<FeedRow> Rows(std::uint64_t first, std::uint64_t count)
{
    std::vector<FeedRow> rows;
    for (std::uint64_t id = first; id < first + count; ++id)
        rows.push_back({id, FeedRow::Kind::Chat, "n" + std::to_string(id), "t", "00:00:00", false, 1});
    return rows;
}

FeedUpdate Added(std::uint64_t first, std::uint64_t count)
{
    FeedUpdate update;
    update.added = Rows(first, count);
    return update;
}

// The pair sets row `id` to `count`. The "count grows in place" case applies 2 then 3 and expects
// 3, so the new value replaces the old one rather than adding to it.
FeedUpdate Grown(std::uint64_t id, int count)
{
    FeedUpdate update;
    update.grown = {{id, count}};
    return update;
}

FeedUpdate Cleared()
{
    FeedUpdate update;
    update.cleared = true;
    return update;
}

FeedUpdate Replaced(std::uint64_t first, std::uint64_t count)
{
    FeedUpdate update;
    update.replaced = Rows(first, count);
    return update;
}

// A default look with only its row count changed; that count bounds the rows the hello carries.
FeedUpdate LookWithRows(int rows)
{
    FeedUpdate update;
    update.look = FeedLook{};
    update.look->rows = rows;
    return update;
}

struct MirrorCase {
    const char* what;
    std::vector<FeedUpdate> updates;
    // The mirror's rows after them: first id, last id, and the counts that are not 1 (id, count).
    std::uint64_t firstId;
    std::uint64_t lastId;
    std::vector<std::pair<std::uint64_t, int>> counts;
    // The hello's rows: first and last id (0, 0: none).
    std::uint64_t helloFirst;
    std::uint64_t helloLast;
    // The types of the last update's messages, and the rows each carries.
    std::vector<std::pair<std::string, std::size_t>> lastMessages;
};

class FeedMirrorTest : public testing::TestWithParam<MirrorCase> {};

TEST_P(FeedMirrorTest, KeepsWhatANewPageMustSee)
{
    const MirrorCase& c = GetParam();
    FeedMirror mirror;
    std::vector<FeedMessage> messages;
    // Only the messages from the last Apply are kept for the check at the end.
    for (const FeedUpdate& update : c.updates)
        messages = mirror.Apply(update);

    if (c.lastId == 0) {
        EXPECT_TRUE(mirror.Rows().empty());
    } else {
        ASSERT_FALSE(mirror.Rows().empty());
        EXPECT_EQ(mirror.Rows().front().id, c.firstId);
        EXPECT_EQ(mirror.Rows().back().id, c.lastId);
        // With the first and last ids already matched, this size check proves the kept ids are
        // contiguous.
        EXPECT_EQ(mirror.Rows().size(), c.lastId - c.firstId + 1);
    }
    for (const FeedRow& row : mirror.Rows()) {
        int expected = 1;
        for (const auto& [id, count] : c.counts)
            if (id == row.id)
                expected = count;
        EXPECT_EQ(row.count, expected) << "row " << row.id;
    }

    // The dropped count passed in is echoed unchanged in the hello.
    const Json::Value hello = Parse(mirror.HelloMessage(4));
    EXPECT_EQ(hello["type"].asString(), "hello");
    EXPECT_EQ(hello["dropped"].asUInt64(), 4u);
    const Json::Value& rows = hello["rows"];
    if (c.helloLast == 0) {
        EXPECT_EQ(rows.size(), 0u);
    } else {
        // Hello rows are the newest of the kept rows, in id order, and each carries the count the
        // mirror holds for it.
        ASSERT_EQ(rows.size(), c.helloLast - c.helloFirst + 1);
        for (Json::ArrayIndex i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]["id"].asUInt64(), c.helloFirst + i);
            int expected = 1;
            for (const auto& [id, count] : c.counts)
                if (id == c.helloFirst + i)
                    expected = count;
            EXPECT_EQ(rows[i]["count"].asInt(), expected);
        }
    }

    ASSERT_EQ(messages.size(), c.lastMessages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(Parse(messages[i].json)["type"].asString(), c.lastMessages[i].first);
        EXPECT_EQ(messages[i].rows, c.lastMessages[i].second);
    }
}

// Every part in one update. The expected messages come out in the order clear, replace, batch,
// look. The counts land on row 101, from the replacement, and on row 104, from the added rows, so
// growth is applied after both.
FeedUpdate Everything()
{
    FeedUpdate update;
    update.cleared = true;
    update.replaced = Rows(100, 3);
    update.added = Rows(103, 2);
    update.grown = {{101, 5}, {104, 2}};
    update.look = FeedLook{};
    return update;
}

// Worked bounds: 600 added rows keep ids 101 to 600, the newest 500, while the hello carries the
// default look's 50 rows, 551 to 600. A look of 1000 rows gives the hello all 500 kept rows. A
// replacement of 700 keeps 201 to 700, and its message carries 500 rows. A growth for an unknown
// id changes nothing but still yields an empty batch, while an empty update yields no message at
// all.
INSTANTIATE_TEST_SUITE_P(
    Sequences, FeedMirrorTest,
    testing::Values(
        MirrorCase{"nothing yet", {}, 0, 0, {}, 0, 0, {}},
        MirrorCase{"rows added", {Added(1, 3), Added(4, 2)}, 1, 5, {}, 1, 5, {{"batch", 2}}},
        MirrorCase{
            "a count grows in place", {Added(1, 3), Grown(2, 2), Grown(2, 3)}, 1, 3, {{2, 3}}, 1, 3, {{"batch", 0}}},
        MirrorCase{"a count of a row long gone", {Added(1, 3), Grown(99, 4)}, 1, 3, {}, 1, 3, {{"batch", 0}}},
        MirrorCase{"the newest 500 kept", {Added(1, 300), Added(301, 300)}, 101, 600, {}, 551, 600, {{"batch", 300}}},
        MirrorCase{
            "the hello keeps the look's rows", {Added(1, 30), LookWithRows(10)}, 1, 30, {}, 21, 30, {{"look", 0}}},
        MirrorCase{"a look with more rows than kept",
                   {Added(1, 600), LookWithRows(1000)},
                   101,
                   600,
                   {},
                   101,
                   600,
                   {{"look", 0}}},
        MirrorCase{"cleared", {Added(1, 5), Cleared()}, 0, 0, {}, 0, 0, {{"clear", 0}}},
        MirrorCase{"cleared then new rows", {Added(1, 5), Cleared(), Added(6, 2)}, 6, 7, {}, 6, 7, {{"batch", 2}}},
        MirrorCase{"replaced", {Added(1, 5), Replaced(6, 3)}, 6, 8, {}, 6, 8, {{"replace", 3}}},
        MirrorCase{"replaced by more than is kept", {Replaced(1, 700)}, 201, 700, {}, 651, 700, {{"replace", 500}}},
        MirrorCase{"an empty update", {Added(1, 2), FeedUpdate{}}, 1, 2, {}, 1, 2, {}},
        MirrorCase{"everything at once, in its order",
                   {Added(1, 5), Everything()},
                   100,
                   104,
                   {{101, 5}, {104, 2}},
                   100,
                   104,
                   {{"clear", 0}, {"replace", 3}, {"batch", 2}, {"look", 0}}}),
    [](const testing::TestParamInfo<MirrorCase>& row) { return test::TestName(row.param.what); });

// Each call to HelloMessage follows a different kind of change, so a hello cached from an earlier
// state would fail one of the checks.
TEST(FeedMirrorHelloTest, FollowsEveryChangeAfterItWasWritten)
{
    // The hello's rows are written once and kept; a change must not leave a stale one behind.
    FeedMirror mirror;
    mirror.Apply(Added(1, 2));
    EXPECT_EQ(Parse(mirror.HelloMessage(0))["rows"].size(), 2u);
    mirror.Apply(Grown(2, 7));
    EXPECT_EQ(Parse(mirror.HelloMessage(0))["rows"][1]["count"].asInt(), 7);
    // A look of one row trims the hello to the newest kept row, id 2.
    mirror.Apply(LookWithRows(1));
    const Json::Value hello = Parse(mirror.HelloMessage(9));
    EXPECT_EQ(hello["look"]["rows"].asInt(), 1);
    ASSERT_EQ(hello["rows"].size(), 1u);
    EXPECT_EQ(hello["rows"][0]["id"].asUInt64(), 2u);
    EXPECT_EQ(hello["dropped"].asUInt64(), 9u);
}

}  // namespace
}  // namespace zandrel
