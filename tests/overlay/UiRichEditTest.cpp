#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "overlay/UiRichEdit.h"

namespace zandrel {
namespace {

struct Segment {
    QString text;
    bool link;
    // Defaulted comparison and the stream operator let EXPECT_EQ compare whole segment vectors and
    // print the runs that differ.
    friend bool operator==(const Segment&, const Segment&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Segment& s)
    {
        return out << (s.link ? "link:" : "plain:") << s.text.toStdString();
    }
};

// The view's runs in order, as text and link state; a link run shows underlined, plain text not.
std::vector<Segment> segmentsOf(const CUiRichEdit& view)
{
    std::vector<Segment> segments;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const bool link = fragment.charFormat().isAnchor();
            // Each fragment is checked along the way: its underline must match its link state.
            EXPECT_EQ(fragment.charFormat().fontUnderline(), link) << fragment.text().toStdString();
            segments.push_back({fragment.text(), link});
        }
    }
    return segments;
}

struct LinkCase {
    QString text;
    std::vector<Segment> segments;
};

TEST(UiRichEdit, LinkRunsFollowTheAddressScan)
{
    const std::vector<LinkCase> cases = {
        {"see http://a.b/c?d=1 now", {{"see ", false}, {"http://a.b/c?d=1", true}, {" now", false}}},
        {"http://", {{"http://", false}}},
        {"http:// x", {{"http:// x", false}}},
        {"HTTP://x", {{"HTTP://x", false}}},
        {"https://x", {{"https://x", false}}},
        {"http://a-b", {{"http://a", true}, {"-b", false}}},
        {"http://x.", {{"http://x.", true}}},
        {"xhttp://a", {{"x", false}, {"http://a", true}}},
        {"go http://x)", {{"go ", false}, {"http://x", true}, {")", false}}},
        {"http://a http://b", {{"http://a", true}, {" ", false}, {"http://b", true}}},
        {"a http://!", {{"a http://!", false}}},
        {QStringLiteral("http://x中文"), {{"http://x", true}, {QStringLiteral("中文"), false}}},
        {"http://a=+?#%/:&Z9_", {{"http://a=+?#%/:&Z9", true}, {"_", false}}},
        {"", {}},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        CUiRichEdit view;
        QTextCharFormat format;
        format.setForeground(QColor(1, 2, 3));
        // Every case is checked twice: the run split, and that the plain text survives unchanged.
        EXPECT_TRUE(view.AppendText(c.text, format));
        EXPECT_EQ(segmentsOf(view), c.segments);
        EXPECT_EQ(view.toPlainText(), c.text);
    }
}

TEST(UiRichEdit, RunsKeepTheCallersFormat)
{
    CUiRichEdit view;
    QTextCharFormat format;
    format.setForeground(QColor(10, 160, 255));
    format.setFontPointSize(10);
    view.AppendText("a http://b c", format);
    const QTextBlock block = view.document()->begin();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        EXPECT_EQ(it.fragment().charFormat().foreground().color(), QColor(10, 160, 255));
        EXPECT_EQ(it.fragment().charFormat().fontPointSize(), 10);
    }
}

TEST(UiRichEdit, AddressCharactersAreExactlyTheAsciiSet)
{
    const QString allowed = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.=+?#%/:&";
    // All 65,536 UTF-16 code units are checked, so exactly the 71 listed ASCII characters pass and
    // nothing else.
    for (unsigned ch = 0; ch <= 0xFFFF; ++ch)
        EXPECT_EQ(CUiRichEdit::IsUrlChar(static_cast<char16_t>(ch)), allowed.contains(QChar(ch))) << ch;
}

class ShownView : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_parent.resize(300, 200);
        // The parent widget owns the view and deletes it, so the fixture keeps only a raw pointer.
        m_view = new CUiRichEdit(&m_parent);
        m_view->setGeometry(0, 0, 200, 100);
        m_parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_parent));
    }
    void AppendLines(int count)
    {
        for (int i = 0; i < count; ++i)
            m_view->AppendText(QStringLiteral("line %1\n").arg(i), QTextCharFormat());
    }
    QScrollBar& Scroll() { return *m_view->verticalScrollBar(); }

    QWidget m_parent;
    CUiRichEdit* m_view = nullptr;
};

TEST_F(ShownView, AnAppendScrollsToTheEnd)
{
    AppendLines(50);
    // Waiting until maximum exceeds zero makes sure the 50 lines overflow the 100-pixel view
    // before the scroll position counts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Scroll().maximum() > 0 && Scroll().value() == Scroll().maximum(); }));
    AppendLines(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Scroll().value() == Scroll().maximum(); }));
}

TEST_F(ShownView, ASelectionIsKeptAndTheViewDoesNotScroll)
{
    AppendLines(50);
    QTest::qWait(0);
    QTextCursor selection(m_view->document());
    selection.setPosition(3);
    selection.setPosition(9, QTextCursor::KeepAnchor);
    m_view->setTextCursor(selection);
    Scroll().setValue(0);

    AppendLines(5);
    // The short wait gives any deferred scrolling time to run before the position and selection
    // are checked.
    QTest::qWait(50);
    EXPECT_EQ(m_view->textCursor().selectionStart(), 3);
    EXPECT_EQ(m_view->textCursor().selectionEnd(), 9);
    EXPECT_EQ(Scroll().value(), 0);
}

TEST(UiRichEdit, KeepsNoUndoHistoryAndClearsWhole)
{
    CUiRichEdit view;
    for (int i = 0; i < 100; ++i)
        view.AppendText(QStringLiteral("line %1 http://x/%1\n").arg(i), QTextCharFormat());
    EXPECT_FALSE(view.document()->isUndoRedoEnabled());
    EXPECT_EQ(view.document()->availableUndoSteps(), 0);
    EXPECT_TRUE(view.isReadOnly());
    EXPECT_TRUE(view.ClearText());
    EXPECT_TRUE(view.document()->isEmpty());
    // The view's base colour is black, matching the overlay's dark background.
    EXPECT_EQ(view.palette().color(QPalette::Base), QColor(Qt::black));
}

}  // namespace
}  // namespace zandrel
