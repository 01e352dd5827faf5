// How a plain thread hands its result to the UI thread: it lands there, only the newest of a
// burst lands, and an owner that is gone first is never reached.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/PostedResult.h"
#include "support/TestUiThread.h"

namespace zandrel {
namespace {

using test::TestUiThread;

struct Landed {
    std::uint64_t number;
    std::string result;
    bool onUiThread;
};

TEST(PostedResult, AResultFromAThreadLandsOnTheUiThread)
{
    TestUiThread ui;
    std::vector<Landed> landed;
    std::unique_ptr<CPostedResult<std::string>> owner;
    ui.RunSync([&] {
        owner = std::make_unique<CPostedResult<std::string>>([&](std::uint64_t number, std::string result) {
            landed.push_back({number, std::move(result), OnUiThread()});
        });
    });
    std::thread([sender = owner->MakeSender()] { sender.Post(7, "compiled"); }).join();
    ui.RunSync([] {});  // the post was queued before this
    ui.RunSync([&] {
        ASSERT_EQ(landed.size(), 1u);
        EXPECT_EQ(landed[0].number, 7u);
        EXPECT_EQ(landed[0].result, "compiled");
        EXPECT_TRUE(landed[0].onUiThread);
        owner.reset();
    });
}

// While the UI thread is busy, results of a burst of requests wait: the newest lands, once; an
// older one that comes late never replaces it.
TEST(PostedResult, OnlyTheNewestOfABurstLands)
{
    TestUiThread ui;
    std::vector<Landed> landed;
    std::unique_ptr<CPostedResult<std::string>> owner;
    ui.RunSync([&] {
        owner = std::make_unique<CPostedResult<std::string>>([&](std::uint64_t number, std::string result) {
            landed.push_back({number, std::move(result), true});
        });
    });
    ui.Pause();
    std::thread([sender = owner->MakeSender()] {
        sender.Post(1, "one");
        sender.Post(3, "three");
        sender.Post(2, "two, late");
    }).join();
    ui.Resume();
    ui.RunSync([] {});
    ui.RunSync([&] {
        ASSERT_EQ(landed.size(), 1u);
        EXPECT_EQ(landed[0].number, 3u);
        EXPECT_EQ(landed[0].result, "three");
        owner.reset();
    });
}

// A thread that outlives its owner goes on posting into the mailbox it holds; once the owner is
// gone, nothing lands. (Under AddressSanitizer a call into the freed owner would end the test.)
TEST(PostedResult, AnOwnerGoneFirstIsNeverReached)
{
    TestUiThread ui;
    std::atomic<int> calls{0};
    std::unique_ptr<CPostedResult<std::string>> owner;
    ui.RunSync(
        [&] { owner = std::make_unique<CPostedResult<std::string>>([&](std::uint64_t, std::string) { ++calls; }); });
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> posted{0};
    std::thread thread([&, sender = owner->MakeSender()] {
        for (std::uint64_t number = 1; !stop; ++number) {
            sender.Post(number, "a result");
            posted = number;
        }
    });
    while (posted < 1000)
        std::this_thread::yield();
    int callsWhileOwned = 0;
    ui.RunSync([&] {
        owner.reset();
        callsWhileOwned = calls;
    });
    const std::uint64_t postedAtReset = posted;
    while (posted < postedAtReset + 1000)
        std::this_thread::yield();
    stop = true;
    thread.join();
    ui.RunSync([] {});
    EXPECT_GT(callsWhileOwned, 0);
    EXPECT_EQ(calls.load(), callsWhileOwned);
}

}  // namespace
}  // namespace zandrel
