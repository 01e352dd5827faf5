// A server's name or text never reorders what the overlay draws beside it: the time after a name
// and the count after a text read in order, in their places, whatever direction controls or
// right-to-left letters the name or text holds. Looked at where the document lays the characters
// out and in the overlay's pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "base/TextCodec.h"
#include "overlay/BidiIsolation.h"
#include "overlay/BubbleDlg.h"
#include "support/ChatLines.h"
#include "support/LineRulesReady.h"
#include "support/TestServices.h"

namespace zandrel {
namespace {

using test::ChatLine;

struct IsolationCase {
    const char* what;
    std::u16string run;
    std::u16string drawn;
};

TEST(BidiIsolation, RunsThatCouldReorderTheirNeighboursAreIsolatedAndBalanced)
{
    const IsolationCase cases[] = {
        {"latin", u"abc 123", u"abc 123"},
        {"chinese, with an LRM", u"中文\u200E", u"中文\u200E"},
        {"empty", u"", u""},
        {"hebrew", u"שלום", u"\u2068שלום\u2069"},
        {"arabic digits", u"x١٢", u"\u2068x١٢\u2069"},
        {"an RLM", u"a\u200Fb", u"\u2068a\u200Fb\u2069"},
        {"right-to-left beyond the BMP", u"\U00010900", u"\u2068\U00010900\u2069"},
        {"an override left open", u"\u202Eabc", u"\u2068\u202Eabc\u2069"},
        {"an embedding and a stray PDF", u"\u202Ba\u202C\u202Cb", u"\u2068\u202Ba\u202C\u202Cb\u2069"},
        {"an isolate left open", u"\u2067abc", u"\u2068\u2067abc\u2069\u2069"},
        {"isolates nested and left open", u"\u2066\u2068a\u2069\u2067",
         u"\u2068\u2066\u2068a\u2069\u2067\u2069\u2069\u2069"},
        {"a PDI that would close the wrapper", u"\u2069\u202E10", u"\u2068\u202E10\u2069"},
        {"closed isolates stay as they are", u"\u2067a\u2069b\u2069", u"\u2068\u2067a\u2069b\u2069"},
        {"a lone surrogate", {u'a', char16_t{0xD800}, u'b'}, {u'a', char16_t{0xD800}, u'b'}},
    };
    for (const IsolationCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsolatedRun(c.run), QString::fromStdU16String(c.drawn));
    }
}

// 10:32:07 local time on some day.
std::time_t at103207()
{
    std::tm local{};
    local.tm_year = 126;
    local.tm_mon = 0;
    local.tm_mday = 15;
    local.tm_hour = 10;
    local.tm_min = 32;
    local.tm_sec = 7;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// Where a character is drawn: the left and right edges of its glyph in its row, and the row.
struct Drawn {
    qreal left, right;
    int row;
};

// Where each character of `block` from `from` on (`count` of them) is drawn.
std::vector<Drawn> drawnAt(const QTextBlock& block, int from, int count)
{
    block.document()->documentLayout()->blockBoundingRect(block);  // laid out
    const QTextLayout& layout = *block.layout();
    std::vector<Drawn> drawn;
    for (int i = from; i < from + count; ++i) {
        const QTextLine row = layout.lineForTextPosition(i);
        int at = i;
        const qreal leading = row.cursorToX(&at, QTextLine::Leading);
        at = i;
        const qreal trailing = row.cursorToX(&at, QTextLine::Trailing);
        drawn.push_back({std::min(leading, trailing), std::max(leading, trailing), row.lineNumber()});
    }
    return drawn;
}

// True when the characters are drawn one after another from left to right, in one row, all to the
// right of whatever of `before` is drawn in that row.
::testing::AssertionResult readsInOrderAfter(const std::vector<Drawn>& chars, const std::vector<Drawn>& before)
{
    for (std::size_t i = 1; i < chars.size(); ++i) {
        if (chars[i].row != chars[0].row)
            return ::testing::AssertionFailure() << "character " << i << " is in another row";
        if (chars[i].left + 0.5 < chars[i - 1].right)
            return ::testing::AssertionFailure() << "character " << i << " is drawn at " << chars[i].left
                                                 << ", left of the one before it (" << chars[i - 1].right << ")";
    }
    for (const Drawn& other : before)
        if (other.row == chars[0].row && other.right > chars[0].left + 0.5)
            return ::testing::AssertionFailure() << "something of the run before it is drawn right of it, at "
                                                 << other.right << " (it starts at " << chars[0].left << ")";
    return ::testing::AssertionSuccess();
}

std::string repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

struct OrderCase {
    const char* what;
    std::string name, text;  // UTF-8
};

// The time reads "10:32:07", to the right of the name; a merged count reads "×3", to the right of
// the text.
TEST(Bidi, TheTimeAndTheCountReadInOrderBesideAnyNameOrText)
{
    const OrderCase cases[] = {
        {"plain", "Ann", "hello"},
        {"an override in the name", "\u202Eabc", "hello"},
        {"an override in the text", "Ann", "\u202Ehello"},
        {"an embedding, a PDI and an override", "\u202Bx\u2069\u202Ey", "\u2069\u202Ex"},
        {"hebrew", "שלום", "שלום עולם"},
        {"arabic letters and digits", "علي ١٢٣", "مرحبا ٤٥"},
        {"ending in digits", "דני 42", "שלום 7"},
        {"an isolate the cut leaves open", "\u2067" + repeat("ש", 300), "\u2067" + repeat("ש", 1100)},
        {"an override the cut leaves open", "\u202E" + repeat("b", 300), "\u202E" + repeat("w", 1100)},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        CRoomModel overlayRoom;
        CBubbleDlg overlay(overlayRoom);
        overlayRoom.SetClock([] { return at103207(); });
        LineRuleSettings merging;
        merging.mergeRepeats = true;
        ASSERT_TRUE(test::ApplyLineRules(overlayRoom, merging));
        for (int i = 0; i < 3; ++i)
            overlayRoom.AddLine(ChatLine(c.name.c_str(), c.text.c_str()));
        ASSERT_EQ(overlayRoom.Lines().size(), 1u);
        overlayRoom.ApplyCommands({{OverlayCommand::Kind::Show, {}}});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));

        const QTextBlock title = overlay.RichEdit().document()->begin();
        const QString titleText = title.text();
        ASSERT_TRUE(titleText.endsWith(u" 10:32:07")) << titleText.toStdString();
        const int time = static_cast<int>(titleText.size()) - 8;
        EXPECT_TRUE(readsInOrderAfter(drawnAt(title, time, 8), drawnAt(title, 0, time - 1)));

        const QTextBlock text = title.next();
        const QString textText = text.text();
        ASSERT_TRUE(textText.endsWith(u" ×3")) << textText.toStdString();
        const int count = static_cast<int>(textText.size()) - 2;
        EXPECT_TRUE(readsInOrderAfter(drawnAt(text, count, 2), drawnAt(text, 0, count - 1)));
    }
}

// From the screen's side: a line whose name and text hold direction controls around letters that
// read the same either way ("AAAA", "WWW") looks exactly like the same line without them. Before
// isolation, the override turned the time around ("70:23:01 AAAA") and the count ("3× WWW").
TEST(Bidi, DirectionControlsAroundAPalindromeChangeNoPixel)
{
    const auto render = [](const std::string& name, const std::string& text) {
        CRoomModel overlayRoom;
        CBubbleDlg overlay(overlayRoom);
        overlayRoom.SetClock([] { return at103207(); });
        LineRuleSettings merging;
        merging.mergeRepeats = true;
        EXPECT_TRUE(test::ApplyLineRules(overlayRoom, merging));
        for (int i = 0; i < 3; ++i)
            overlayRoom.AddLine(ChatLine(name.c_str(), text.c_str()));
        QImage image(overlay.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        overlay.render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    };
    const QImage plain = render("AAAA", "WWW");
    const OrderCase cases[] = {
        {"overrides", "\u202EAAAA", "\u202EWWW"},
        {"a PDI before an override", "\u2069\u202EAAAA", "\u2069\u202EWWW"},
        {"an override in an isolate left open", "\u2067\u202EAAAA", "\u2067\u202EWWW"},
        {"a right-to-left mark", "AAAA\u200F", "WWW\u200F"},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage controlled = render(c.name, c.text);
        ASSERT_EQ(controlled.size(), plain.size());
        int differ = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                differ += controlled.pixel(x, y) != plain.pixel(x, y);
        EXPECT_EQ(differ, 0) << "pixels differ from the same line without the controls";
    }
}

}  // namespace
}  // namespace zandrel
