/*
 * Tests of how the room applies the streamer's line rules (blocked senders, only gifts and
 * highlights, highlight and gift colours, merged repeats) to three places: the overlay's view, the
 * room's store of lines and the listeners of linesPassed. The fixture gives the room a clock the
 * test moves by hand and collects every passed line. Each test sets rules and a look through
 * Rules, adds lines, then reads the view back as paragraphs with the time stamps cut off, or reads
 * the character format at a paragraph's start. Paragraphs alternate between a title and a text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include <QSignalSpy>
#include <QTextBlock>

#include "base/TextCodec.h"
#include "overlay/BubbleDlg.h"
#include "support/ChatLines.h"
#include "support/CompileHold.h"
#include "support/LineRulesReady.h"
#include "support/TestServices.h"

namespace zandrel {
namespace {

using test::ChatLine;
using test::CompileHold;
using namespace std::chrono_literals;

// The streamer's rules on the overlay's line path: what the view shows, in which colours, and who
// hears of which line.
class LineRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock reads the fixture's m_now through the captured this, so a test moves time only
        // by changing m_now, as the merge test does to step past its merge window.
        m_room.SetClock([this] { return m_now; });
        m_room.SetPassOn(CRoomModel::PassOn::ShownText);
        // Appends rather than replaces, so m_passed holds every passed line in order across all
        // batches; tests index it as one running list.
        QObject::connect(&m_room, &CRoomModel::linesPassed, [this](const std::vector<PassedLine>& lines) {
            m_passed.insert(m_passed.end(), lines.begin(), lines.end());
        });
    }
    void Rules(const LineRuleSettings& rules, const LineLook& look = {})
    {
        // The look goes in before the rules. ASSERT_TRUE in this void helper leaves only the
        // helper on failure, not the calling test.
        m_overlay.SetLineLook(look);
        ASSERT_TRUE(test::ApplyLineRules(m_room, rules));
    }
    // The view's paragraphs without their time stamps: "name", "text", "name", "text", ...
    std::vector<QString> Paragraphs()
    {
        std::vector<QString> paragraphs;
        // Block 0 is a title, block 1 a text, and so on. A title's last space-separated field is
        // the time: "ann 10:32:07" becomes "ann". A text keeps everything, including a merged
        // count such as " ×3".
        for (QTextBlock block = m_overlay.RichEdit().document()->begin(); block.isValid(); block = block.next())
            paragraphs.push_back(paragraphs.size() % 2 == 0 ? block.text().section(u' ', 0, -2) : block.text());
        return paragraphs;
    }
    // The colour and weight of the text at the start of paragraph `n`.
    QTextCharFormat FormatOf(int n)
    {
        // The first fragment of the block carries the format of the paragraph's opening
        // characters, which is the name in a title and the text in a text paragraph.
        return m_overlay.RichEdit().document()->findBlockByNumber(n).begin().fragment().charFormat();
    }

    std::time_t m_now = 1'000'000;
    CRoomModel m_room;
    // Declared after m_room, so it is built after the room and destroyed before it.
    CBubbleDlg m_overlay{m_room};
    std::vector<PassedLine> m_passed;
};

TEST_F(LineRules, ABlockedSendersLinesAreNeitherShownNorPassedOnButCounted)
{
    LineRuleSettings rules;
    // Senders are newline-separated. "4242" matches eve's line through its fourth ChatLine
    // argument, not her name, so two of the four lines are blocked.
    rules.blockedSenders = "bob\n4242";
    Rules(rules);
    QSignalSpy blocked(&m_room, &CRoomModel::linesBlocked);
    m_room.AddLines({ChatLine("ann", "one"), ChatLine("bob", "two"), ChatLine("eve", "three", LineKind::Chat, "4242"),
                     ChatLine("ann", "four")});
    EXPECT_EQ(Paragraphs(), (std::vector<QString>{"ann", "one", "ann", "four"}));
    // One signal for the whole batch, carrying the count 2.
    ASSERT_EQ(blocked.size(), 1);
    EXPECT_EQ(blocked[0][0].toInt(), 2);
    // Only ann's two lines reach the listeners.
    ASSERT_EQ(m_passed.size(), 2u);
    EXPECT_EQ(m_passed[1].line.text, u"four");
}

TEST_F(LineRules, OnlyGiftsAndHighlightsHidesChatButPassesItOnAsHidden)
{
    LineRuleSettings rules;
    rules.onlyGiftsAndHighlights = true;
    rules.highlightedKeywords = "主播";
    Rules(rules);
    m_room.AddLines({ChatLine("系统信息", "成功连接直播室", LineKind::Own), ChatLine("a", "hi"),
                     ChatLine("b", "主播好"), ChatLine("c", "送给主播10个仙豆", LineKind::Gift)});
    // The session's own line stays without being a gift or highlight; "hi" is the only line
    // dropped from view.
    EXPECT_EQ(Paragraphs(),
              (std::vector<QString>{"系统信息", "成功连接直播室", "b", "主播好", "c", "送给主播10个仙豆"}));
    // All four lines are still passed on: "hi" with the Hide verdict, "主播好" with Highlight.
    ASSERT_EQ(m_passed.size(), 4u);
    EXPECT_EQ(m_passed[1].verdict, LineVerdict::Hide);
    EXPECT_EQ(m_passed[2].verdict, LineVerdict::Highlight);
}

// Turned on while lines are shown: the chat already shown goes at once, gifts, highlights and the
// session's own lines stay.
TEST_F(LineRules, TurningOnOnlyGiftsAndHighlightsTakesAwayTheChatAlreadyShown)
{
    LineRuleSettings rules;
    rules.highlightedKeywords = "主播";
    Rules(rules);
    m_room.AddLines({ChatLine("系统信息", "成功连接直播室", LineKind::Own), ChatLine("a", "hi"),
                     ChatLine("b", "主播好"), ChatLine("c", "送给主播10个仙豆", LineKind::Gift), ChatLine("d", "bye")});
    ASSERT_EQ(m_room.Lines().size(), 5u);
    rules.onlyGiftsAndHighlights = true;
    Rules(rules);
    EXPECT_EQ(Paragraphs(),
              (std::vector<QString>{"系统信息", "成功连接直播室", "b", "主播好", "c", "送给主播10个仙豆"}));
    // The store loses the two plain chat lines, "hi" and "bye", so 5 become 3.
    EXPECT_EQ(m_room.Lines().size(), 3u);
}

struct LookCase {
    const char* label;
    LineKind kind;
    bool highlighted;
    bool giftsStandOut;
    QColor title, text;
    bool bold;
};

TEST_F(LineRules, ColoursOfEachKindOfLine)
{
    const QColor kHighlight(0, 200, 80);
    const QColor kGift(255, 0, 200);
    const QColor kTitle = CBubbleDlg::kTitleColour;
    const QColor kText = CBubbleDlg::kMessageColour;
    // A highlight overrides a gift standing out in colour and drops the bold, as the last case
    // expects.
    const LookCase cases[] = {
        {"chat", LineKind::Chat, false, true, kTitle, kText, false},
        {"gift, not standing out", LineKind::Gift, false, false, kTitle, kText, false},
        {"gift standing out", LineKind::Gift, false, true, kGift, kGift, true},
        {"highlighted chat, whole line", LineKind::Chat, true, true, kHighlight, kHighlight, false},
        {"highlighted gift: the highlight wins", LineKind::Gift, true, true, kHighlight, kHighlight, false},
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.label);
        LineRuleSettings rules;
        rules.highlightedSenders = c.highlighted ? "hl" : "";
        LineLook look;
        look.giftsStandOut = c.giftsStandOut;
        look.giftColour = kGift;
        look.highlightColour = kHighlight;
        Rules(rules, look);
        // Cleared each round, so paragraphs 0 and 1 are always this case's title and text.
        m_room.Clear();
        m_room.AddLine(ChatLine("hl", "text", c.kind));
        EXPECT_EQ(FormatOf(0).foreground().color(), c.title);
        EXPECT_EQ(FormatOf(1).foreground().color(), c.text);
        EXPECT_EQ(FormatOf(1).font().bold(), c.bold);
    }
}

TEST_F(LineRules, RepeatsMergeIntoTheirLineWithACountThatGrowsInPlace)
{
    LineRuleSettings rules;
    rules.mergeRepeats = true;
    Rules(rules);
    // The second "a 666" merges even though b's line lies between them.
    m_room.AddLines({ChatLine("a", "666"), ChatLine("b", "other"), ChatLine("a", "666")});
    m_now += 5;
    // After 5 seconds "a 666" still joins its line (count 3). The newline in c's text is drawn as
    // U+2028, keeping the text in one paragraph.
    m_room.AddLines({ChatLine("c", "first\nsecond"), ChatLine("a", "666")});
    m_room.AddLine(ChatLine("c", "first\nsecond"));
    EXPECT_EQ(Paragraphs(), (std::vector<QString>{"a", "666 ×3", "b", "other", "c", "first\u2028second ×2"}));
    ASSERT_EQ(m_room.Lines().size(), 3u);
    // Six AddLine calls so far leave three stored lines.
    EXPECT_EQ(m_room.Lines()[0].count, 3);
    // Another sender's identical text is another line; so is a repeat once the window has passed.
    m_room.AddLine(ChatLine("b", "666"));
    m_now += 5;
    m_room.AddLine(ChatLine("a", "666"));
    EXPECT_EQ(m_room.Lines().size(), 5u);
    EXPECT_EQ(Paragraphs().back(), "666");
    // What the view shows in place is what a rebuild shows.
    const QString inPlace = m_overlay.RichEdit().toPlainText();
    m_overlay.RefreshAllMessages();
    EXPECT_EQ(m_overlay.RichEdit().toPlainText(), inPlace);
    // Listeners hear of every line, merged ones marked.
    ASSERT_EQ(m_passed.size(), 8u);
    EXPECT_FALSE(m_passed[0].merged);
    EXPECT_TRUE(m_passed[2].merged);
}

struct MergeCase {
    const char* what;
    std::vector<BarrageMessage> lines;
    std::vector<QString> shown;  // paragraphs, time stamps left out
};

// What is a repeat: the same kind of line from the same sender with the same text. The session's
// own lines are never merged: each reconnect is news.
TEST_F(LineRules, OnlyTheSameKindSenderAndTextMerge)
{
    const MergeCase cases[] = {
        {"the same chat", {ChatLine("a", "666"), ChatLine("a", "666")}, {"a", "666 ×2"}},
        {"the same gift",
         {ChatLine("c", "送给主播1个仙豆", LineKind::Gift), ChatLine("c", "送给主播1个仙豆", LineKind::Gift)},
         {"c", "送给主播1个仙豆 ×2"}},
        {"the session's own lines",
         {ChatLine("系统消息", "正在重连...", LineKind::Own), ChatLine("系统消息", "正在重连...", LineKind::Own)},
         {"系统消息", "正在重连...", "系统消息", "正在重连..."}},
        {"a chat line after an identical gift",
         {ChatLine("c", "送给主播1个仙豆", LineKind::Gift), ChatLine("c", "送给主播1个仙豆")},
         {"c", "送给主播1个仙豆", "c", "送给主播1个仙豆"}},
        {"a gift after an identical chat line",
         {ChatLine("c", "送给主播1个仙豆"), ChatLine("c", "送给主播1个仙豆", LineKind::Gift)},
         {"c", "送给主播1个仙豆", "c", "送给主播1个仙豆"}},
        {"another sender", {ChatLine("a", "666"), ChatLine("b", "666")}, {"a", "666", "b", "666"}},
    };
    LineRuleSettings rules;
    rules.mergeRepeats = true;
    // One rule set serves every case; Clear between cases keeps earlier lines from being merge
    // targets.
    Rules(rules);
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_room.Clear();
        for (const BarrageMessage& line : c.lines)
            m_room.AddLine(line);
        EXPECT_EQ(Paragraphs(), c.shown);
    }
}

TEST_F(LineRules, ARepeatAfterATrimGrowsTheRightLine)
{
    LineRuleSettings rules;
    rules.mergeRepeats = true;
    Rules(rules);
    std::vector<BarrageMessage> batch;
    // 480 filler lines, then "a rep", then 30 more: 511 lines in one batch.
    for (int i = 0; i < 480; ++i)
        batch.push_back(ChatLine("n", std::to_string(i).c_str()));
    batch.push_back(ChatLine("a", "rep"));
    for (int i = 0; i < 30; ++i)
        batch.push_back(ChatLine("n", ("x" + std::to_string(i)).c_str()));
    m_room.AddLines(std::move(batch));
    // The "rep" line sits 30 from the end, so it survives a trim that leaves fewer than 100.
    ASSERT_LT(m_room.Lines().size(), 100u);  // trimmed
    m_room.AddLine(ChatLine("a", "rep"));
    const std::vector<QString> paragraphs = Paragraphs();
    const auto rep = std::find(paragraphs.begin(), paragraphs.end(), QStringLiteral("rep ×2"));
    ASSERT_NE(rep, paragraphs.end());
    EXPECT_EQ(*(rep - 1), "a");
    // Two paragraphs per stored line: the view holds exactly the store after the trim.
    EXPECT_EQ(paragraphs.size(), 2 * m_room.Lines().size());
}

TEST_F(LineRules, NewRulesApplyAtOnceToTheShownLines)
{
    m_room.AddLines({ChatLine("ann", "one"), ChatLine("bob", "two"), ChatLine("eve", "three")});
    LineRuleSettings rules;
    rules.blockedSenders = "bob";
    rules.highlightedSenders = "eve";
    const QColor kHighlight(0, 200, 80);
    LineLook look;
    look.highlightColour = kHighlight;
    // The rules come after the lines are shown. Bob's line goes, and eve's text (paragraph 3)
    // takes the highlight colour while ann's (paragraph 1) keeps the message colour.
    Rules(rules, look);
    EXPECT_EQ(Paragraphs(), (std::vector<QString>{"ann", "one", "eve", "three"}));
    EXPECT_EQ(FormatOf(3).foreground().color(), kHighlight);
    EXPECT_EQ(FormatOf(1).foreground().color(), CBubbleDlg::kMessageColour);
}

// Rules are compiled off the UI thread; until they are in force, the rules before them judge. Then
// the stored lines follow them: those stored before they were asked for were judged where they
// were compiled, those stored since are judged as they come into force.
TEST_F(LineRules, TheRulesBeforeJudgeUntilTheNewOnesAreInForce)
{
    LineRuleSettings before;
    before.blockedSenders = "bob";
    Rules(before);  // compile 1
    m_room.AddLine(ChatLine("eve", "early"));
    // Holds the second compile, so the rules below stay pending until Release.
    CompileHold hold(m_room, 2);
    LineRuleSettings after;
    after.blockedSenders = "eve";
    m_room.SetRules(after);
    // Waits until the compile is actually stopped, so the lines after it meet the old rules.
    ASSERT_TRUE(hold.WaitHeld());
    QCoreApplication::processEvents();
    m_room.AddLines({ChatLine("bob", "one"), ChatLine("eve", "two"), ChatLine("ann", "three")});
    EXPECT_TRUE(m_room.RulesPending());
    // The old rules still judge: bob is blocked, eve's lines are shown.
    EXPECT_EQ(Paragraphs(), (std::vector<QString>{"eve", "early", "eve", "two", "ann", "three"}));
    hold.Release();
    ASSERT_TRUE(test::LineRulesReady(m_room));
    // Both of eve's lines go: "early", stored before the request, and "two", stored while it was
    // pending.
    EXPECT_EQ(Paragraphs(), (std::vector<QString>{"ann", "three"}));
    m_room.AddLines({ChatLine("bob", "four"), ChatLine("eve", "five")});
    // Now bob is shown and eve is blocked as lines arrive.
    EXPECT_EQ(Paragraphs(), (std::vector<QString>{"ann", "three", "bob", "four"}));
}

}  // namespace
}  // namespace zandrel
