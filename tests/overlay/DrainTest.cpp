// The overlay's side of the session's queue: a worker pushes, the UI thread drains, and the view
// repaints at most once per display frame. Each test here goes red when one piece of the drain is
// missing: a drain not scheduled again while commands remain, the once-per-frame hold-back, or the
// view's painting left off after a held-back drain.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <QElapsedTimer>
#include <QTest>

#include "overlay/BubbleDlg.h"
#include "support/StoredFlood.h"

namespace zandrel {
namespace {

using namespace std::chrono_literals;

BarrageMessage numbered(int i)
{
    BarrageMessage line;
    line.SetCmd("cst");
    line.SetName("viewer");
    line.SetText(std::to_string(i));
    return line;
}

// Counts the paints of a widget.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

class Drain : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_room.ApplyCommands({{OverlayCommand::Kind::Show, {}}});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_overlay));
    }
    bool ViewEndsWith(const QString& text) { return m_overlay.RichEdit().toPlainText().endsWith(text); }

    CRoomModel m_room;
    CBubbleDlg m_overlay{m_room};
};

// More than one drain's budget and chunk, from a worker as the session sends: every line reaches
// the store and the view, in order, with no further drain message for what the first left behind.
TEST_F(Drain, TwoThousandLinesFromAWorkerAllReachTheView)
{
    constexpr int kLines = 2048;
    std::thread worker([&queue = m_room.Queue(), target = m_room.Handle()] {
        for (int i = 0; i < kLines; ++i)
            ASSERT_TRUE(queue.Push(target, {OverlayCommand::Kind::Line, numbered(i)}));
    });
    worker.join();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_room.Queue().Size() == 0 && ViewEndsWith(QStringLiteral("\n2047")); }, 20000))
        << m_room.Queue().Size() << " commands still wait";
    test::ExpectTheNewestOfAFloodInOrder(m_room.Lines(), 2047);
}

// A drain that comes within a frame of the last paint holds the view's painting back until the frame
// is due; then the view paints what it holds, and paints on after it.
TEST_F(Drain, ADrainWithinAFrameIsPaintedWhenTheFrameIsDue)
{
    PaintCounter counter(*m_overlay.RichEdit().viewport());
    auto& queue = m_room.Queue();
    const HWND target = m_room.Handle();
    // Spins the event loop until the view ends with `text`, without sleeping in between.
    const auto drainUntil = [&](const QString& text) {
        QElapsedTimer spin;
        spin.start();
        while (!ViewEndsWith(text) && spin.elapsed() < 2000)
            QCoreApplication::processEvents();
        return ViewEndsWith(text);
    };
    // Two drains a few milliseconds apart: the second is within the first's frame. A machine that
    // stalls for a whole frame in between is given another go.
    bool heldBack = false;
    int n = 0;
    for (int attempt = 0; attempt < 10 && !heldBack; ++attempt) {
        QTest::qWait(2 * CBubbleDlg::kFrameMs);  // a frame has passed: the next drain paints at once
        ASSERT_TRUE(queue.Push(target, {OverlayCommand::Kind::Line, numbered(++n)}));
        ASSERT_TRUE(drainUntil(QStringLiteral("\n%1").arg(n)));
        ASSERT_TRUE(queue.Push(target, {OverlayCommand::Kind::Line, numbered(++n)}));
        ASSERT_TRUE(drainUntil(QStringLiteral("\n%1").arg(n)));
        heldBack = !m_overlay.updatesEnabled();
    }
    ASSERT_TRUE(heldBack) << "no drain within a frame was held back";
    const int before = counter.paints;
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_overlay.updatesEnabled(); }, 1000))
        << "the view's painting stayed off after the frame";
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > before; }, 1000))
        << "the held-back lines were never painted";
    // And painting goes on after it.
    QTest::qWait(2 * CBubbleDlg::kFrameMs);
    const int after = counter.paints;
    ASSERT_TRUE(queue.Push(target, {OverlayCommand::Kind::Line, numbered(++n)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > after; }, 1000));
    EXPECT_TRUE(ViewEndsWith(QStringLiteral("\n%1").arg(n)));
}

}  // namespace
}  // namespace zandrel
