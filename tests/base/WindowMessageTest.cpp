#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "base/WindowMessage.h"
#include "support/RecordingWindow.h"
#include "support/TestUiThread.h"

namespace zandrel {
namespace {

using namespace std::chrono_literals;
using test::RecordedEvent;
using test::RecordingWindow;
using test::TestUiThread;

TEST(WindowMessage, MessageIdsAreTheProgramsOwn)
{
    EXPECT_EQ(WM_BARRAGE_FAIL, 0x465u);
    EXPECT_EQ(WM_BARRAGE_DRAIN, 0x466u);
    EXPECT_EQ(WM_BARRAGE_STATUS, 0x467u);
}

// A worker's posts arrive on the UI thread, in the order they were posted, with their parameters.
TEST(WindowMessage, PostsFromAWorkerArriveInOrderOnTheUiThread)
{
    TestUiThread ui;
    RecordingWindow window;
    std::thread::id handledOn;
    window.SetOnMessage([&](RecordedEvent::Kind) { handledOn = std::this_thread::get_id(); });

    std::thread worker([&] {
        for (int i = 0; i < 200; ++i)
            PostWindowMessage(window.Handle(), WM_BARRAGE_STATUS, static_cast<WPARAM>(i), -i);
        PostWindowMessage(window.Handle(), WM_BARRAGE_FAIL, 1, 0);
    });
    worker.join();
    ASSERT_TRUE(window.WaitForCount(RecordedEvent::Kind::Fail, 1));

    const auto events = window.Events();
    ASSERT_EQ(events.size(), 201u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(events[static_cast<std::size_t>(i)].kind, RecordedEvent::Kind::Status);
        EXPECT_EQ(events[static_cast<std::size_t>(i)].wParam, static_cast<WPARAM>(i));
        EXPECT_EQ(events[static_cast<std::size_t>(i)].lParam, -i);
    }
    EXPECT_EQ(events.back().kind, RecordedEvent::Kind::Fail);
    EXPECT_EQ(events.back().wParam, 1u);
    EXPECT_NE(handledOn, std::thread::id());
    EXPECT_NE(handledOn, worker.get_id());
}

TEST(WindowMessage, MessagesToAWindowThatIsGoneAreDropped)
{
    TestUiThread ui;
    HWND gone;
    {
        RecordingWindow window;
        gone = window.Handle();
    }
    EXPECT_FALSE(IsWindow(gone));
    PostWindowMessage(gone, WM_BARRAGE_FAIL, 1, 0);
    PostWindowMessage(HWND::Null, WM_BARRAGE_FAIL, 1, 0);
    ui.RunSync([] {});  // the posts have been handled, harmlessly
}

// A UI-thread entry point called from another thread ends the program, saying where: in the checked
// builds the check is compiled in wherever an entry point names it.
TEST(WindowMessageDeathTest, AnEntryPointOffTheUiThreadEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto offTheUiThread = [](const std::function<void()>& entry) {
        test::TestUiThread ui;
        std::thread(entry).join();
    };
    EXPECT_DEATH(offTheUiThread([] { AssertUiThread("CBubbleDlg::ApplyCommands"); }),
                 "CBubbleDlg::ApplyCommands runs on a thread that is not the UI thread");
#ifdef ZANDREL_CHECK_THREADS
    EXPECT_DEATH(offTheUiThread([] { ZANDREL_ASSERT_UI_THREAD(); }), "not the UI thread");
#endif
    test::TestUiThread ui;
    ui.RunSync([] { AssertUiThread("on the UI thread"); });
    EXPECT_FALSE(OnUiThread());
}

}  // namespace
}  // namespace zandrel
