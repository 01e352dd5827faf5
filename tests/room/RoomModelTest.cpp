// The room's line path on Qt Core alone: what is stored for the overlay, what is passed on to
// read-aloud and the log (with the whole text the server sent), what is blocked and counted, merged
// repeats, the rules compiled off the UI thread, room changes, and the drain of the session's queue.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <QSignalSpy>
#include <QTest>

#include "base/TextCodec.h"
#include "room/ImgTags.h"
#include "room/RoomModel.h"
#include "support/ChatLines.h"
#include "support/CompileHold.h"
#include "support/LineRulesReady.h"
#include "support/StoredFlood.h"

namespace zandrel {
namespace {

using test::ChatLine;
using test::CompileHold;

std::string utf8(const std::u16string& text) { return QString::fromStdU16String(text).toStdString(); }

const char* verdictName(RoomVerdict verdict)
{
    switch (verdict) {
    case RoomVerdict::Show:
        return "show";
    case RoomVerdict::Highlight:
        return "highlight";
    case RoomVerdict::Hide:
        return "hide";
    case RoomVerdict::Block:
        return "block";
    }
    return "?";
}

class RoomLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_room.SetClock([this] { return m_now; });
        m_room.SetPassOn(CRoomModel::PassOn::WholeText);
        QObject::connect(&m_room, &CRoomModel::linesPassed, [this](const std::vector<PassedLine>& lines) {
            m_passed.insert(m_passed.end(), lines.begin(), lines.end());
        });
        QObject::connect(&m_room, &CRoomModel::linesBlocked, [this](int count) { m_blocked += count; });
    }
    void Rules(const LineRuleSettings& rules) { ASSERT_TRUE(test::ApplyLineRules(m_room, rules)); }
    // The stored lines: "name: text", "!" before a highlighted one, " ×n" after a merged one's
    // text; a separator is its text.
    std::vector<std::string> Stored() const
    {
        std::vector<std::string> stored;
        for (const ShownLine& line : m_room.Lines()) {
            if (line.separator) {
                stored.push_back(utf8(line.text));
                continue;
            }
            std::string shown = (line.highlighted ? "!" : "") + utf8(line.name) + ": " + utf8(line.text);
            if (line.count > 1)
                shown += " ×" + std::to_string(line.count);
            stored.push_back(shown);
        }
        return stored;
    }
    // What was passed on: "name verdict", " merged" after a repeat.
    std::vector<std::string> Passed() const
    {
        std::vector<std::string> passed;
        for (const PassedLine& line : m_passed)
            passed.push_back(utf8(line.line.name) + " " + verdictName(line.verdict) + (line.merged ? " merged" : ""));
        return passed;
    }

    std::time_t m_now = 1'000'000;
    CRoomModel m_room;
    std::vector<PassedLine> m_passed;
    int m_blocked = 0;
};

struct PipelineCase {
    const char* what;
    LineRuleSettings rules;
    std::vector<BarrageMessage> lines;
    std::vector<std::string> stored;
    std::vector<std::string> passed;
    int blocked;
};

LineRuleSettings blocking(const char* senders)
{
    LineRuleSettings rules;
    rules.blockedSenders = senders;
    return rules;
}

LineRuleSettings onlyGiftsAndHighlights()
{
    LineRuleSettings rules;
    rules.onlyGiftsAndHighlights = true;
    rules.highlightedKeywords = "主播";
    return rules;
}

LineRuleSettings merging()
{
    LineRuleSettings rules;
    rules.mergeRepeats = true;
    return rules;
}

TEST_F(RoomLines, WhatIsStoredPassedOnAndCounted)
{
    const std::string face = utf8(AnsiToWide(kEmoticonPlaceholder));
    const PipelineCase cases[] = {
        {"a blocked sender, by name or uid, is neither stored nor passed on, but counted",
         blocking("bob\n4242"),
         {ChatLine("ann", "one"), ChatLine("bob", "two"), ChatLine("eve", "three", LineKind::Chat, "4242"),
          ChatLine("ann", "four")},
         {"ann: one", "ann: four"},
         {"ann show", "ann show"},
         2},
        {"only gifts and highlights: chat is passed on as hidden, the session's own lines stay",
         onlyGiftsAndHighlights(),
         {ChatLine("系统信息", "成功连接直播室", LineKind::Own), ChatLine("a", "hi"), ChatLine("b", "主播好"),
          ChatLine("c", "送给主播10个仙豆", LineKind::Gift)},
         {"系统信息: 成功连接直播室", "!b: 主播好", "!c: 送给主播10个仙豆"},
         {"系统信息 show", "a hide", "b highlight", "c highlight"},
         0},
        {"repeats merge into their line, and are passed on marked",
         merging(),
         {ChatLine("a", "666"), ChatLine("b", "other"), ChatLine("a", "666"), ChatLine("a", "666")},
         {"a: 666 ×3", "b: other"},
         {"a show", "b show", "a show merged", "a show merged"},
         0},
        {"only the same kind, sender and text merge; the session's own lines never",
         merging(),
         {ChatLine("系统消息", "正在重连...", LineKind::Own), ChatLine("系统消息", "正在重连...", LineKind::Own),
          ChatLine("c", "1个仙豆", LineKind::Gift), ChatLine("c", "1个仙豆"), ChatLine("c", "1个仙豆", LineKind::Gift),
          ChatLine("b", "1个仙豆")},
         {"系统消息: 正在重连...", "系统消息: 正在重连...", "c: 1个仙豆 ×2", "c: 1个仙豆", "b: 1个仙豆"},
         {"系统消息 show", "系统消息 show", "c show", "c show", "c show merged", "b show"},
         0},
        {"without merging, repeats are lines of their own",
         {},
         {ChatLine("a", "666"), ChatLine("a", "666")},
         {"a: 666", "a: 666"},
         {"a show", "a show"},
         0},
        {"emoticon tags become the placeholder; an empty text is dropped; line breaks stay in one paragraph",
         {},
         {ChatLine("a", "<img src=1 />hi"), ChatLine("b", ""), ChatLine("c", "<img/>"), ChatLine("d", "one\ntwo")},
         {"a: " + face + "hi", "c: " + face, "d: one\u2028two"},
         {"a show", "c show", "d show"},
         0},
    };
    for (const PipelineCase& c : cases) {
        SCOPED_TRACE(c.what);
        Rules(c.rules);
        m_room.Clear();
        m_passed.clear();
        m_blocked = 0;
        m_room.AddLines(c.lines);
        EXPECT_EQ(Stored(), c.stored);
        EXPECT_EQ(Passed(), c.passed);
        EXPECT_EQ(m_blocked, c.blocked);
    }
}

// The log is the room's record: it hears the whole text the server sent, decoded, tags and line
// breaks as they came; the overlay stores and the rules judge the text as it is shown.
TEST_F(RoomLines, TheWholeTextIsPassedOnOnlyWhenAskedForAndTheShownTextIsCut)
{
    std::string big = "big:";
    while (big.size() < 100 * 1024)
        big += "中文弹幕 0123456789 ";
    const std::u16string bigWide = QString::fromStdString(big).toStdU16String();
    struct WholeCase {
        const char* what;
        CRoomModel::PassOn passOn;
        std::string text;
        std::u16string whole;  // what is passed on as the whole text
        std::size_t passed;    // lines passed on
    };
    const WholeCase cases[] = {
        {"a 100 KiB message, whole", CRoomModel::PassOn::WholeText, big, bigWide, 1},
        {"an emoticon tag as it came", CRoomModel::PassOn::WholeText, "表情<img src=\"/static/face/1.gif\" />来了",
         u"表情<img src=\"/static/face/1.gif\" />来了", 1},
        {"line breaks as they came", CRoomModel::PassOn::WholeText, "one\ntwo", u"one\ntwo", 1},
        {"the shown text only: no copy of the whole", CRoomModel::PassOn::ShownText, big, u"", 1},
        {"nobody follows: nothing is passed on", CRoomModel::PassOn::Nothing, big, u"", 0},
    };
    for (const WholeCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_passed.clear();
        m_room.SetPassOn(c.passOn);
        m_room.AddLine(ChatLine("viewer", c.text.c_str()));
        ASSERT_EQ(m_passed.size(), c.passed);
        if (c.passed > 0) {  // not EXPECT_EQ: the big one would flood the report
            EXPECT_TRUE(m_passed[0].wholeText == c.whole)
                << m_passed[0].wholeText.size() << " units passed on, " << c.whole.size() << " expected";
        }
    }
    // The store keeps the overlay's cut of the big one: 1,022 characters and an ellipsis.
    const ShownLine& shown = m_room.Lines()[0];
    ASSERT_EQ(shown.text.size(), 1023u);
    EXPECT_EQ(shown.text.back(), u'\u2026');
    EXPECT_EQ(shown.text.substr(0, 1022), bigWide.substr(0, 1022));
    EXPECT_EQ(m_room.Lines()[1].text, u"表情" + AnsiToWide(kEmoticonPlaceholder) + u"来了");
}

// Rules are compiled off the UI thread; until they are in force, the rules before them judge. Then
// the stored lines follow them: those stored before they were asked for were judged where they
// were compiled, those stored since are judged as they come into force.
TEST_F(RoomLines, TheRulesBeforeJudgeUntilTheNewOnesAreInForce)
{
    Rules(blocking("bob"));  // compile 1
    m_room.AddLine(ChatLine("eve", "early"));
    CompileHold hold(m_room, 2);
    m_room.SetRules(blocking("eve"));
    ASSERT_TRUE(hold.WaitHeld());
    QCoreApplication::processEvents();
    m_room.AddLines({ChatLine("bob", "one"), ChatLine("eve", "two"), ChatLine("ann", "three")});
    EXPECT_TRUE(m_room.RulesPending());
    EXPECT_EQ(Stored(), (std::vector<std::string>{"eve: early", "eve: two", "ann: three"}));
    QSignalSpy replaced(&m_room, &CRoomModel::storeReplaced);
    hold.Release();
    ASSERT_TRUE(test::LineRulesReady(m_room));
    EXPECT_EQ(replaced.size(), 1);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"ann: three"}));
    m_room.AddLines({ChatLine("bob", "four"), ChatLine("eve", "five")});
    EXPECT_EQ(Stored(), (std::vector<std::string>{"ann: three", "bob: four"}));
}

// New rules judge the stored lines again: those now blocked or hidden go, highlights follow the
// lists; rules that change none of them leave the store (and the views) as they are.
TEST_F(RoomLines, NewRulesApplyToTheStoredLines)
{
    m_room.AddLines({ChatLine("ann", "one"), ChatLine("bob", "two"), ChatLine("eve", "three")});
    QSignalSpy replaced(&m_room, &CRoomModel::storeReplaced);
    LineRuleSettings rules = blocking("bob");
    rules.highlightedSenders = "eve";
    Rules(rules);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"ann: one", "!eve: three"}));
    EXPECT_EQ(replaced.size(), 1);
    rules.blockedKeywords = "nothing like it";
    Rules(rules);
    EXPECT_EQ(replaced.size(), 1);
    rules.onlyGiftsAndHighlights = true;
    Rules(rules);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"!eve: three"}));
    EXPECT_EQ(replaced.size(), 2);
}

TEST_F(RoomLines, ARepeatAfterATrimGrowsTheRightLine)
{
    Rules(merging());
    std::vector<BarrageMessage> batch;
    for (int i = 0; i < 480; ++i)
        batch.push_back(ChatLine("n", std::to_string(i).c_str()));
    batch.push_back(ChatLine("a", "rep"));
    for (int i = 0; i < 30; ++i)
        batch.push_back(ChatLine("n", ("x" + std::to_string(i)).c_str()));
    std::vector<StoredLines> stored;
    QObject::connect(&m_room, &CRoomModel::linesStored, [&](const StoredLines& change) { stored.push_back(change); });
    m_room.AddLines(std::move(batch));
    ASSERT_LT(m_room.Lines().size(), 100u);  // trimmed
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].trimmed);
    const std::uint64_t rep = m_room.Store().NextSerial() - 31;
    ASSERT_EQ(utf8(m_room.Store().Lines()[m_room.Store().IndexOf(rep)].text), "rep");
    m_room.AddLine(ChatLine("a", "rep"));
    EXPECT_EQ(m_room.Store().Lines()[m_room.Store().IndexOf(rep)].count, 2);
    ASSERT_EQ(stored.size(), 2u);
    const StoredLines& grown = stored[1];
    EXPECT_FALSE(grown.trimmed);
    EXPECT_EQ(grown.added, 0u);
    EXPECT_EQ(grown.grown, std::vector<std::uint64_t>{rep});
    EXPECT_EQ(m_passed.back().into, rep);
    EXPECT_EQ(m_passed.back().count, 2);
}

// Before the first rules set are in force, the session's lines wait in the queue: none is stored
// that they would block.
TEST_F(RoomLines, TheQueueWaitsForTheFirstRules)
{
    CompileHold hold(m_room, 1);
    m_room.SetRules(blocking("bob"));
    ASSERT_TRUE(hold.WaitHeld());
    for (const char* name : {"bob", "ann"})
        ASSERT_TRUE(m_room.Queue().Push(m_room.Handle(), {OverlayCommand::Kind::Line, ChatLine(name, "hi")}));
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();  // the drain comes, and waits
    EXPECT_EQ(m_room.Queue().Size(), 2u);
    EXPECT_TRUE(m_room.Lines().empty());
    hold.Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_room.Queue().Size() == 0 && !m_room.Lines().empty(); }, 10000));
    EXPECT_EQ(Stored(), (std::vector<std::string>{"ann: hi"}));
    EXPECT_EQ(m_blocked, 1);
}

// An expression that the room's lines keep making exceed its bound is told once, with the lines
// that did it (whether the room judged them or the compile did), and stays off when the lists are
// compiled again in the same run.
TEST_F(RoomLines, AnExpressionThatKeepsExceedingIsToldOnceAndStaysOff)
{
    std::vector<RuleProblem> told;
    QObject::connect(&m_room, &CRoomModel::expressionTurnedOff,
                     [&](const RuleProblem& problem) { told.push_back(problem); });
    int changes = 0;
    QObject::connect(&m_room, &CRoomModel::rulesChanged, [&] { ++changes; });
    LineRuleSettings rules;
    rules.keywordsAreRegex = true;
    rules.blockedKeywords = "spam\n(a|aa)+$";
    Rules(rules);
    const std::string flood = std::string(1000, 'a') + "!";
    for (int i = 1; i <= CKeywordList::kStrikes + 2; ++i) {
        const int changesBefore = changes;
        m_room.AddLine(ChatLine("viewer", flood.c_str()));
        EXPECT_EQ(told.size(), i < CKeywordList::kStrikes ? 0u : 1u) << "line " << i;
        EXPECT_EQ(changes - changesBefore, i == CKeywordList::kStrikes ? 1 : 0) << "line " << i;
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].list, CLineFilter::kBlockedKeywordsName);
    EXPECT_EQ(told[0].line, 2);
    EXPECT_EQ(told[0].entry, "(a|aa)+$");
    EXPECT_EQ(told[0].reason, CKeywordList::TurnedOffReason());
    EXPECT_EQ(m_room.Lines().size(), static_cast<std::size_t>(CKeywordList::kStrikes + 2));

    // Another list changes: compiled again, the expression starts off and is not told again.
    rules.highlightedSenders = "ann";
    Rules(rules);
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(m_room.Filter().TurnedOffCount(), 1);
    EXPECT_EQ(m_room.Filter().Problems().size(), 1u);

    // A new expression that the stored lines make exceed as the compile judges them.
    rules.highlightedKeywords = "(a+)+$";
    Rules(rules);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].list, CLineFilter::kHighlightedKeywordsName);
    EXPECT_EQ(told[1].entry, "(a+)+$");
    EXPECT_EQ(m_room.Lines().size(), static_cast<std::size_t>(CKeywordList::kStrikes + 2));
}

struct RoomChangeCase {
    const char* what;
    int room;
    bool clear;
    bool linesBefore;
    std::vector<std::string> stored;
    int clears;  // how often the store was emptied by the new room
};

TEST_F(RoomLines, TheNewRoomsLinesFollowASeparatorOrAnEmptiedStore)
{
    const RoomChangeCase cases[] = {
        {"separator", 123, false, true, {"ann: old", "—— 直播室 123 ——", "系统消息: 加入成功", "bob: new"}, 0},
        {"room 0 is a room too", 0, false, true, {"ann: old", "—— 直播室 0 ——", "系统消息: 加入成功", "bob: new"}, 0},
        {"cleared", 123, true, true, {"系统消息: 加入成功", "bob: new"}, 1},
        {"nothing to separate", 123, false, false, {"系统消息: 加入成功", "bob: new"}, 0},
    };
    for (const RoomChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_room.Clear();
        if (c.linesBefore)
            m_room.AddLine(ChatLine("ann", "old"));
        QSignalSpy started(&m_room, &CRoomModel::roomStarted);
        QSignalSpy cleared(&m_room, &CRoomModel::cleared);
        m_room.BeginRoom(c.room, c.clear);
        EXPECT_EQ(started.size(), 0);  // not before its first line
        m_room.AddLine(ChatLine("系统消息", "加入成功", LineKind::Own));
        m_room.AddLine(ChatLine("bob", "new"));
        EXPECT_EQ(Stored(), c.stored);
        ASSERT_EQ(started.size(), 1);
        EXPECT_EQ(started[0][0].toInt(), c.room);
        EXPECT_EQ(cleared.size(), c.clears);
    }
}

TEST_F(RoomLines, WhatTheOldSessionQueuedComesBeforeTheSeparatorAndOnlyOneIsStored)
{
    m_room.AddLine(ChatLine("ann", "old"));
    // The old session's last line, still queued when the streamer changed rooms.
    m_room.Queue().Push(m_room.Handle(), {OverlayCommand::Kind::Line, ChatLine("ann", "queued")});
    m_room.BeginRoom(5, false);
    EXPECT_EQ(m_room.Queue().Size(), 0u);
    // A room that refused the session stores nothing; the next room is the one that is marked.
    m_room.BeginRoom(6, false);
    m_room.AddLine(ChatLine("系统消息", "加入成功", LineKind::Own));
    m_room.AddLine(ChatLine("系统消息", "加入成功 again", LineKind::Own));  // a rejoin is no new room
    EXPECT_EQ(Stored(), (std::vector<std::string>{"ann: old", "ann: queued", "—— 直播室 6 ——", "系统消息: 加入成功",
                                                  "系统消息: 加入成功 again"}));
}

// More than one drain's budget and chunk, and more than the queue holds, from a worker as the
// session sends, with the overlay's commands among the lines: every line reaches the store, in
// order, with no further drain message for what the first left behind, and the commands keep their
// place.
TEST_F(RoomLines, TwoThousandLinesFromAWorkerAllReachTheStoreWithTheCommandsInTheirPlace)
{
    constexpr int kLines = 2048;
    std::vector<std::string> events;
    QObject::connect(&m_room, &CRoomModel::showRequested, [&] { events.push_back("show"); });
    QObject::connect(&m_room, &CRoomModel::raiseRequested, [&] { events.push_back("raise at " + Stored().back()); });
    QObject::connect(&m_room, &CRoomModel::hideRequested, [&] { events.push_back("hide at " + Stored().back()); });
    std::thread worker([&queue = m_room.Queue(), target = m_room.Handle()] {
        ASSERT_TRUE(queue.Push(target, {OverlayCommand::Kind::Show, {}}));
        for (int i = 0; i < kLines; ++i) {
            ASSERT_TRUE(
                queue.Push(target, {OverlayCommand::Kind::Line, ChatLine("viewer", std::to_string(i).c_str())}));
            if (i == 1000) {
                ASSERT_TRUE(queue.Push(target, {OverlayCommand::Kind::Raise, {}}));
            }
        }
        ASSERT_TRUE(queue.Push(target, {OverlayCommand::Kind::Hide, {}}));
    });
    // More than the queue holds: the worker waits for the drains, which run meanwhile.
    const bool drained = QTest::qWaitFor([&] { return m_room.Queue().Size() == 0 && events.size() == 3; }, 20000);
    if (!drained)
        m_room.Queue().Cancel();  // frees the worker
    worker.join();
    ASSERT_TRUE(drained) << m_room.Queue().Size() << " commands still wait";
    EXPECT_EQ(events, (std::vector<std::string>{"show", "raise at viewer: 1000", "hide at viewer: 2047"}));
    test::ExpectTheNewestOfAFloodInOrder(m_room.Lines(), 2047);
}

}  // namespace
}  // namespace zandrel
