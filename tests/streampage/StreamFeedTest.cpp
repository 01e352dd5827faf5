/*
 * Tests the JSON writing in StreamFeed: AppendJsonString's escaping and its repair of bad UTF-8,
 * the fields of each feed message type, and how FeedLook values are clamped or replaced before a
 * page sees them. Every output goes through a strict reader, so trailing text or a repeated key
 * fails a test just as a wrong field does.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>

#include "streampage/StreamFeed.h"
#include "support/ParamNames.h"

namespace zandrel {
namespace {

Json::Value Parse(const std::string& text)
{
    Json::CharReaderBuilder builder;
    // failIfExtra rejects text after the first value, and rejectDupKeys rejects an object that
    // repeats a key; a lenient reader would accept either.
    builder["failIfExtra"] = true;
    builder["rejectDupKeys"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    // The raw text is added to the failure message so a broken message can be read in the log.
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors << "\n" << text;
    return value;
}

std::string JsonString(std::string_view text)
{
    std::string out;
    // Starting from an empty `out` leaves just the quoted literal.
    AppendJsonString(out, text);
    return out;
}

struct EscapeCase {
    const char* what;
    std::string input;
    std::string written;  // the JSON text
    std::string read;     // what a JSON reader makes of it
};

class JsonStringTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(JsonStringTest, WritesValidJsonThatReadsBackAsTheText)
{
    const EscapeCase& c = GetParam();
    const std::string written = JsonString(c.input);
    EXPECT_EQ(written, c.written);
    // Wrapping in an array lets the reader take the literal as element 0 for comparison with the
    // expected text.
    const Json::Value value = Parse("[" + written + "]");
    ASSERT_TRUE(value.isArray());
    EXPECT_EQ(value[0].asString(), c.read);
}

// Valid UTF-8 passes through unescaped. Quote, backslash, control bytes, 0x7F, <, >, & and
// U+2028/U+2029 become escapes, with \n, \r and \t in short form. Each byte that cannot start or
// continue a valid sequence becomes one U+FFFD: a cut three-byte sequence gives two, an overlong
// two-byte form two, an encoded surrogate three and a code point above U+10FFFF four.
INSTANTIATE_TEST_SUITE_P(
    Strings, JsonStringTest,
    testing::Values(
        EscapeCase{"plain", "abc", "\"abc\"", "abc"},
        EscapeCase{"Chinese", "直播室 906", "\"直播室 906\"", "直播室 906"},
        EscapeCase{"astral", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\"", "\xF0\x9F\x98\x80"},
        EscapeCase{"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\"", "a\"b\\c"},
        EscapeCase{"controls", std::string("a\nb\rc\td\x01\x1f\x7f"), "\"a\\nb\\rc\\td\\u0001\\u001f\\u007f\"",
                   std::string("a\nb\rc\td\x01\x1f\x7f")},
        EscapeCase{"nul", std::string("a\0b", 3), "\"a\\u0000b\"", std::string("a\0b", 3)},
        EscapeCase{"markup", "</script><b>&amp;", "\"\\u003c/script\\u003e\\u003cb\\u003e\\u0026amp;\"",
                   "</script><b>&amp;"},
        EscapeCase{"line and paragraph separators",
                   "a\xE2\x80\xA8"
                   "b\xE2\x80\xA9",
                   "\"a\\u2028b\\u2029\"",
                   "a\xE2\x80\xA8"
                   "b\xE2\x80\xA9"},
        EscapeCase{"stray continuation byte", "a\x80z", "\"a\xEF\xBF\xBDz\"", "a\xEF\xBF\xBDz"},
        EscapeCase{"cut sequence at the end", "a\xE7\x9B", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\"",
                   "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        EscapeCase{"overlong slash", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        EscapeCase{"encoded surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
                   "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        EscapeCase{"beyond U+10FFFF", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
                   "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        EscapeCase{"GB18030 bytes", "\xD6\xD0\xCE\xC4", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
                   "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}),
    [](const testing::TestParamInfo<EscapeCase>& row) { return test::TestName(row.param.what); });

// Every row gets the fixed time 12:34:56, so tests vary only the fields they check.
FeedRow Row(std::uint64_t id, FeedRow::Kind kind, std::string name, std::string text, bool highlight = false,
            int count = 1)
{
    return {id, kind, std::move(name), std::move(text), "12:34:56", highlight, count};
}

TEST(FeedMessageTest, EachMessageIsOneObjectOfVersionOneWithItsFields)
{
    // Only style and cssVersion are set, so the other look fields show their defaults: font 20, 50
    // rows, no fade, both flags off and the two default colours.
    FeedLook look;
    look.style = FeedLook::Style::Bubbles;
    look.cssVersion = 3;
    const std::vector<FeedRow> rows = {
        Row(7, FeedRow::Kind::Chat, "观众", "你好"), Row(8, FeedRow::Kind::Gift, "老板", "送出 火箭 x1", true, 2),
        Row(9, FeedRow::Kind::Self, "", "已连接"), Row(10, FeedRow::Kind::Separator, "", "—— 直播室 906 ——")};

    const Json::Value hello = Parse(FeedHelloMessage(look, rows, 12));
    EXPECT_EQ(hello["v"].asInt(), 1);
    EXPECT_EQ(hello["type"].asString(), "hello");
    EXPECT_EQ(hello["dropped"].asUInt64(), 12u);
    EXPECT_EQ(hello["look"]["style"].asString(), "bubbles");
    EXPECT_EQ(hello["look"]["fontSize"].asInt(), 20);
    EXPECT_EQ(hello["look"]["rows"].asInt(), 50);
    EXPECT_EQ(hello["look"]["fadeSeconds"].asInt(), 0);
    EXPECT_FALSE(hello["look"]["giftsAndHighlightsOnly"].asBool());
    EXPECT_FALSE(hello["look"]["showOwn"].asBool());
    EXPECT_EQ(hello["look"]["giftColour"].asString(), "#ff8000");
    EXPECT_EQ(hello["look"]["highlightColour"].asString(), "#ffe600");
    EXPECT_EQ(hello["look"]["cssVersion"].asUInt64(), 3u);
    ASSERT_EQ(hello["rows"].size(), 4u);
    // Kinds are written as lower-case names, in row order.
    const char* kinds[] = {"chat", "gift", "self", "separator"};
    for (Json::ArrayIndex i = 0; i < 4; ++i) {
        EXPECT_EQ(hello["rows"][i]["id"].asUInt64(), 7 + i);
        EXPECT_EQ(hello["rows"][i]["kind"].asString(), kinds[i]);
        EXPECT_EQ(hello["rows"][i]["time"].asString(), "12:34:56");
    }
    EXPECT_EQ(hello["rows"][1]["name"].asString(), "老板");
    EXPECT_EQ(hello["rows"][1]["text"].asString(), "送出 火箭 x1");
    EXPECT_TRUE(hello["rows"][1]["highlight"].asBool());
    EXPECT_EQ(hello["rows"][1]["count"].asInt(), 2);

    // Counts are written as objects of id and count, in the order given; a batch may list counts
    // for rows it does not carry.
    const Json::Value batch = Parse(FeedBatchMessage({rows[0]}, {{5, 3}, {7, 2}}));
    EXPECT_EQ(batch["type"].asString(), "batch");
    ASSERT_EQ(batch["rows"].size(), 1u);
    ASSERT_EQ(batch["counts"].size(), 2u);
    EXPECT_EQ(batch["counts"][0]["id"].asUInt64(), 5u);
    EXPECT_EQ(batch["counts"][0]["count"].asInt(), 3);
    EXPECT_EQ(batch["counts"][1]["id"].asUInt64(), 7u);

    EXPECT_EQ(Parse(FeedClearMessage())["type"].asString(), "clear");
    const Json::Value replace = Parse(FeedReplaceMessage(rows));
    EXPECT_EQ(replace["type"].asString(), "replace");
    EXPECT_EQ(replace["rows"].size(), 4u);
    // A replace carries only rows, without the look.
    EXPECT_FALSE(replace.isMember("look"));
    const Json::Value lookMessage = Parse(FeedLookMessage(look));
    EXPECT_EQ(lookMessage["type"].asString(), "look");
    EXPECT_EQ(lookMessage["look"]["style"].asString(), "bubbles");
}

TEST(FeedMessageTest, HostileRowStringsStayPlainTextInValidJson)
{
    // Quotes and brackets must stay inside the strings. 0x01 and U+2028 read back unchanged after
    // escaping, while 0xFF, which is invalid in UTF-8, reads back as U+FFFD.
    const std::string nasty = "\"},{\"id\":1}]<script>\x01\xFF\xE2\x80\xA8";
    const Json::Value batch = Parse(FeedBatchMessage({Row(1, FeedRow::Kind::Chat, nasty, nasty)}, {}));
    ASSERT_EQ(batch["rows"].size(), 1u);
    EXPECT_EQ(batch["rows"][0]["name"].asString(), "\"},{\"id\":1}]<script>\x01\xEF\xBF\xBD\xE2\x80\xA8");
    EXPECT_EQ(batch["rows"][0]["text"].asString(), batch["rows"][0]["name"].asString());
    EXPECT_EQ(batch["counts"].size(), 0u);
}

struct LookCase {
    const char* what;
    FeedLook look;
    const char* field;
    Json::Value expected;
};

// Takes a lambda without captures, converted to a function pointer, and applies it to a default
// look.
FeedLook With(void (*change)(FeedLook&))
{
    FeedLook look;
    change(look);
    return look;
}

class FeedLookTest : public testing::TestWithParam<LookCase> {};

TEST_P(FeedLookTest, WritesOnlyWhatThePageCanUse)
{
    const Json::Value look = Parse(FeedLookMessage(GetParam().look))["look"];
    EXPECT_EQ(look[GetParam().field], GetParam().expected) << GetParam().what;
}

// Out-of-range numbers are clamped: rows to 1..500, font size to 6..200 and a negative fade to 0.
// A colour is kept only when it is a # followed by hex digits, three-digit form included, with
// letter case unchanged. Anything else, even the right digits without the #, falls back to the
// default colour.
INSTANTIATE_TEST_SUITE_P(
    Settings, FeedLookTest,
    testing::Values(
        LookCase{"overlay style", With([](FeedLook& l) { l.style = FeedLook::Style::Overlay; }), "style", "overlay"},
        LookCase{"no rows", With([](FeedLook& l) { l.rows = 0; }), "rows", 1},
        LookCase{"too many rows", With([](FeedLook& l) { l.rows = 100000; }), "rows", 500},
        LookCase{"tiny font", With([](FeedLook& l) { l.fontSize = -5; }), "fontSize", 6},
        LookCase{"huge font", With([](FeedLook& l) { l.fontSize = 5000; }), "fontSize", 200},
        LookCase{"negative fade", With([](FeedLook& l) { l.fadeSeconds = -1; }), "fadeSeconds", 0},
        LookCase{"short colour", With([](FeedLook& l) { l.giftColour = "#0F0"; }), "giftColour", "#0F0"},
        LookCase{"colour with CSS in it",
                 With([](FeedLook& l) { l.giftColour = "red;background:url(http://evil.example/)"; }), "giftColour",
                 "#ff8000"},
        LookCase{"colour without hash", With([](FeedLook& l) { l.highlightColour = "ffe600"; }), "highlightColour",
                 "#ffe600"},
        LookCase{"colour not hex", With([](FeedLook& l) { l.highlightColour = "#ggg"; }), "highlightColour", "#ffe600"},
        LookCase{"own rows shown", With([](FeedLook& l) { l.showOwn = true; }), "showOwn", true},
        LookCase{"gifts and highlights only", With([](FeedLook& l) { l.giftsAndHighlightsOnly = true; }),
                 "giftsAndHighlightsOnly", true}),
    [](const testing::TestParamInfo<LookCase>& row) { return test::TestName(row.param.what); });

}  // namespace
}  // namespace zandrel
