// The rules compiled off the UI thread: the result comes back on the UI thread with the lines
// judged, a burst of changes lands once (the last), a compile superseded while under way or
// already on its way never lands, and going away never waits for a compile that hangs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "linerules/LineFilterCompiler.h"

namespace zandrel {
namespace {

using namespace std::chrono_literals;

// Runs the event loop until `done`, for at most `ms`.
template <typename Done> bool waitFor(Done done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::yield();
    }
    return done();
}

FilterRequest blocking(const QString& sender, std::vector<LineToJudge> lines = {})
{
    FilterRequest request;
    request.rules.blockedSenders = sender;
    request.lines = std::move(lines);
    return request;
}

// A latch that the compile thread waits on, released by the test (or after a long bound).
struct Latch {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    bool timedOut = false;

    void EnterAndWait()
    {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        timedOut = !changed.wait_for(lock, 30s, [this] { return released; });
    }
    bool WaitEntered()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [this] { return entered; });
    }
    void Release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

class Compiler : public ::testing::Test {
protected:
    std::vector<CompiledFilter> m_landed;
    std::vector<bool> m_onUiThread;
    CLineFilterCompiler m_compiler{[this](CompiledFilter compiled) {
        m_onUiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        m_landed.push_back(std::move(compiled));
    }};
};

TEST_F(Compiler, TheFilterComesBackOnTheUiThreadWithTheLinesJudged)
{
    m_compiler.Compile(blocking(QStringLiteral("bob"), {{LineKind::Chat, u"bob", u"", u"hi"},
                                                        {LineKind::Chat, u"ann", u"", u"hi"},
                                                        {LineKind::Own, u"bob", u"", u"系统"}}));
    EXPECT_TRUE(m_compiler.IsBusy());
    ASSERT_TRUE(waitFor([&] { return !m_landed.empty(); }));
    EXPECT_FALSE(m_compiler.IsBusy());
    ASSERT_EQ(m_landed.size(), 1u);
    EXPECT_TRUE(m_onUiThread[0]);
    const CompiledFilter& compiled = m_landed[0];
    EXPECT_EQ(compiled.rules.blockedSenders, QStringLiteral("bob"));
    EXPECT_EQ(compiled.verdicts, (std::vector<LineVerdict>{LineVerdict::Block, LineVerdict::Show, LineVerdict::Show}));
    EXPECT_EQ(compiled.filter->Judge(LineKind::Chat, u"BOB", {}, u"x"), LineVerdict::Block);
}

TEST_F(Compiler, ABurstOfChangesLandsOnceWithTheLast)
{
    for (const char* sender : {"a", "b", "c", "d"})
        m_compiler.Compile(blocking(QString::fromLatin1(sender)));
    ASSERT_TRUE(waitFor([&] { return !m_compiler.IsBusy(); }));
    QCoreApplication::processEvents();  // anything else on its way
    ASSERT_EQ(m_landed.size(), 1u);
    EXPECT_EQ(m_landed[0].rules.blockedSenders, QStringLiteral("d"));
}

TEST_F(Compiler, ACompileSupersededWhileUnderWayNeverLands)
{
    Latch latch;
    m_compiler.SetTestHook([&](std::uint64_t number, CLineFilterCompiler::Stage stage) {
        if (number == 1 && stage == CLineFilterCompiler::Stage::Built)
            latch.EnterAndWait();
    });
    m_compiler.Compile(blocking(QStringLiteral("first")));
    ASSERT_TRUE(latch.WaitEntered());  // built, not yet handed over
    m_compiler.Compile(blocking(QStringLiteral("second")));
    latch.Release();
    ASSERT_TRUE(waitFor([&] { return !m_compiler.IsBusy(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(m_landed.size(), 1u);
    EXPECT_EQ(m_landed[0].rules.blockedSenders, QStringLiteral("second"));
}

TEST_F(Compiler, ACompileSupersededOnItsWayNeverLands)
{
    std::atomic<bool> handedOver{false};
    m_compiler.SetTestHook([&](std::uint64_t number, CLineFilterCompiler::Stage stage) {
        handedOver = handedOver || (number == 1 && stage == CLineFilterCompiler::Stage::HandedOver);
    });
    m_compiler.Compile(blocking(QStringLiteral("first")));
    // The first is handed over (queued to this thread) before the second is asked for; the event
    // loop has not run in between.
    for (int i = 0; i < 10000 && !handedOver; ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(handedOver);
    m_compiler.Compile(blocking(QStringLiteral("second")));
    ASSERT_TRUE(waitFor([&] { return !m_compiler.IsBusy(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(m_landed.size(), 1u);
    EXPECT_EQ(m_landed[0].rules.blockedSenders, QStringLiteral("second"));
}

// A compile that does not end (here held in the hook) does not hold the compiler's owner: going
// away waits a bounded time, then leaves the thread to end alone, touching nothing freed.
TEST(CompilerGoingAway, DoesNotWaitForACompileThatHangs)
{
    auto latch = std::make_shared<Latch>();
    bool landed = false;
    {
        CLineFilterCompiler compiler([&](CompiledFilter) { landed = true; });
        compiler.SetTestHook([latch](std::uint64_t, CLineFilterCompiler::Stage stage) {
            if (stage == CLineFilterCompiler::Stage::Built)
                latch->EnterAndWait();
        });
        compiler.Compile(blocking(QStringLiteral("bob")));
        ASSERT_TRUE(latch->WaitEntered());
    }
    // Gone while the compile still hangs: had going away waited for it, the compile would have
    // given up waiting on its own first.
    latch->Release();
    std::unique_lock lock(latch->mutex);
    EXPECT_FALSE(latch->timedOut);
    lock.unlock();
    QCoreApplication::processEvents();
    EXPECT_FALSE(landed);
}

}  // namespace
}  // namespace zandrel
