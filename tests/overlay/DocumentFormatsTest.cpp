// The view's document keeps every character format it was ever given (its format collection never
// shrinks, not even when the text goes), so anything that makes a format per line grows memory for
// as long as the room runs. Counted here, through trims and rebuilds: whatever the lines carry, the
// number of formats stops growing once each kind of line has been shown.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QTextDocument>

#include "overlay/BubbleDlg.h"
#include "overlay/UiRichEdit.h"
#include "support/ChatLines.h"
#include "support/LineRulesReady.h"
#include "support/TestServices.h"

namespace zandrel {
namespace {

using test::ChatLine;

int formatsOf(const QTextDocument& document) { return static_cast<int>(document.allFormats().size()); }

TEST(DocumentFormats, ADistinctLinkPerAppendAddsNoFormat)
{
    CUiRichEdit view;
    QTextCharFormat format;
    format.setForeground(QColor(252, 252, 252));
    const auto append = [&](int i) { view.AppendText(QStringLiteral("see http://a.example/%1 now").arg(i), format); };
    for (int i = 0; i < 10; ++i)
        append(i);
    const int warm = formatsOf(*view.document());
    for (int i = 10; i < 600; ++i)
        append(i);
    EXPECT_EQ(formatsOf(*view.document()), warm);
    view.ClearText();
    for (int i = 600; i < 700; ++i)
        append(i);
    EXPECT_EQ(formatsOf(*view.document()), warm);
}

struct FormatCase {
    const char* what;
    LineRuleSettings rules;
    LineLook look;
    // The i-th line of the room.
    std::function<BarrageMessage(int)> line;
};

LineRuleSettings merging()
{
    LineRuleSettings rules;
    rules.mergeRepeats = true;
    rules.mergeSeconds = 3600;
    return rules;
}

LineRuleSettings highlighting()
{
    LineRuleSettings rules;
    rules.highlightedKeywords = "hl";
    return rules;
}

// 1,500 lines after a warm-up of 50: three trims of the store, each rebuilding the view.
TEST(DocumentFormats, LinesOfEveryKindStopAddingFormats)
{
    const auto text = [](const char* piece, int i) { return std::string(piece) + std::to_string(i); };
    const FormatCase cases[] = {
        {"a distinct link in each text",
         {},
         {},
         [&](int i) { return ChatLine("ann", text("go http://x.y/?id=", i).c_str()); }},
        {"a distinct link in each name", {}, {}, [&](int i) { return ChatLine(text("http://n", i).c_str(), "hi"); }},
        {"links side by side",
         {},
         {},
         [&](int i) { return ChatLine("ann", (text("http://a/", i) + text(" http://b/", i) + "http://c").c_str()); }},
        {"a count that keeps growing", merging(), {}, [](int) { return ChatLine("ann", "666"); }},
        {"counts, links and new lines mixed",
         merging(),
         {},
         [&](int i) {
             return i % 3 == 0 ? ChatLine("ann", "666 http://x") : ChatLine("bob", text("http://y/", i).c_str());
         }},
        {"gifts standing out and highlights", highlighting(), LineLook{true},
         [&](int i) {
             return i % 2 ? ChatLine("c", text("送给主播 http://g/", i).c_str(), LineKind::Gift)
                          : ChatLine("d", text("hl http://h/", i).c_str());
         }},
        {"the session's own lines", {}, {}, [](int) { return ChatLine("系统消息", "正在重连...", LineKind::Own); }},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        CRoomModel overlayRoom;
        CBubbleDlg overlay(overlayRoom);
        std::time_t now = 1'000'000;
        overlayRoom.SetClock([&] { return now; });
        overlay.SetLineLook(c.look);
        ASSERT_TRUE(test::ApplyLineRules(overlayRoom, c.rules));
        for (int i = 0; i < 50; ++i)
            overlayRoom.AddLine(c.line(i));
        const int warm = formatsOf(*overlay.RichEdit().document());
        for (int i = 50; i < 1550; ++i) {
            overlayRoom.AddLine(c.line(i));
            now += i % 7 == 0;
        }
        EXPECT_EQ(formatsOf(*overlay.RichEdit().document()), warm);
        ASSERT_FALSE(overlayRoom.Lines().empty());
    }
}

}  // namespace
}  // namespace zandrel
