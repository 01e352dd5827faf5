/*
 * Checks PageQueue, the outgoing queue of one page. It holds nothing until HelloSent and shares
 * message objects between queues. When a push would exceed its message or byte limit, it empties
 * itself, reports how many messages were lost and waits for a new hello that carries the dropped
 * row count. Push returns that loss count, or zero when nothing was lost.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "streampage/PageQueue.h"
#include "support/ParamNames.h"

namespace zandrel {
namespace {

// A payload of `bytes` 'x' characters standing for `rows` feed rows; Bytes() sums the payload
// sizes.
std::shared_ptr<WireMessage> Message(std::size_t bytes, std::size_t rows)
{
    return std::make_shared<WireMessage>(std::string(bytes, 'x'), 16, rows);
}

TEST(PageQueueTest, ANewPageNeedsItsHelloFirstAndGetsNothingBeforeIt)
{
    // The first argument limits the number of messages held and the second limits the bytes.
    PageQueue queue(4, 1000);
    EXPECT_TRUE(queue.NeedsHello());
    EXPECT_EQ(queue.Push(Message(10, 3)), 0u);
    // Before its hello a page's queue takes nothing, and Push reports no loss.
    EXPECT_TRUE(queue.Empty());  // the hello, written later, shows it
    queue.HelloSent();
    EXPECT_FALSE(queue.NeedsHello());
    EXPECT_EQ(queue.Push(Message(10, 3)), 0u);
    EXPECT_EQ(queue.Size(), 1u);
}

TEST(PageQueueTest, SharesTheMessageAndKeepsItsOrder)
{
    // Both queues hold the same shared objects, not copies, as the pointer checks show. Bytes is 5
    // + 6 = 11 and falls to 6 after Pop.
    PageQueue a;
    PageQueue b;
    a.HelloSent();
    b.HelloSent();
    const auto first = Message(5, 1);
    const auto second = Message(6, 1);
    for (PageQueue* queue : {&a, &b}) {
        queue->Push(first);
        queue->Push(second);
    }
    EXPECT_EQ(a.Front().get(), first.get());
    EXPECT_EQ(b.Front().get(), first.get());
    EXPECT_EQ(a.Bytes(), 11u);
    a.Pop();
    EXPECT_EQ(a.Front().get(), second.get());
    EXPECT_EQ(a.Bytes(), 6u);
}

struct OverflowCase {
    const char* what;
    std::size_t maxMessages;
    std::size_t maxBytes;
    std::size_t messageBytes;
    std::size_t pushes;  // of 10 rows each
    std::size_t lostAt;  // the push (1-based) that overflows; 0: none does
};

class PageQueueOverflowTest : public testing::TestWithParam<OverflowCase> {};

TEST_P(PageQueueOverflowTest, EmptiesAndAsksForAHelloThatCountsTheLostRows)
{
    const OverflowCase& c = GetParam();
    PageQueue queue(c.maxMessages, c.maxBytes);
    queue.HelloSent();
    std::size_t lostAt = 0;
    std::size_t lost = 0;
    // A worked case, "too many bytes": three 30-byte messages hold 90 bytes and a fourth would
    // make 120, over the limit of 100, so push 4 reports 4 lost.
    for (std::size_t i = 1; i <= c.pushes; ++i) {
        const std::size_t now = queue.Push(Message(c.messageBytes, 10));
        if (now && !lostAt) {
            lostAt = i;
            lost = now;
        }
        EXPECT_LE(queue.Size(), c.maxMessages);
        // A single message larger than the byte limit is still held: the "one message over the
        // bytes alone" case holds 150 bytes against a limit of 100.
        EXPECT_TRUE(queue.Size() <= 1 || queue.Bytes() <= c.maxBytes);
    }
    EXPECT_EQ(lostAt, c.lostAt);
    if (c.lostAt) {
        EXPECT_EQ(lost, c.lostAt);  // everything queued and the one that did not fit
        EXPECT_TRUE(queue.NeedsHello());
        EXPECT_TRUE(queue.Empty());
        // Each message carries ten rows, so the dropped count is 10 times the messages lost;
        // HelloSent below resets it to zero.
        EXPECT_EQ(queue.Dropped(), 10 * c.lostAt);
        queue.HelloSent();
        EXPECT_EQ(queue.Dropped(), 0u);
        EXPECT_EQ(queue.Push(Message(1, 1)), 0u);
        EXPECT_EQ(queue.Size(), 1u);
    } else {
        EXPECT_FALSE(queue.NeedsHello());
        EXPECT_EQ(queue.Size(), c.pushes);
    }
}

INSTANTIATE_TEST_SUITE_P(Bounds, PageQueueOverflowTest,
                         testing::Values(OverflowCase{"within both", 4, 100, 10, 4, 0},
                                         OverflowCase{"too many messages", 4, 1000, 10, 6, 5},
                                         OverflowCase{"too many bytes", 100, 100, 30, 6, 4},
                                         OverflowCase{"one message over the bytes alone", 4, 100, 150, 1, 0},
                                         OverflowCase{"a second one after it", 4, 100, 150, 2, 2}),
                         [](const testing::TestParamInfo<OverflowCase>& row) {
                             return test::TestName(row.param.what);
                         });

TEST(PageQueueTest, ABehindPageQueuesNothingUntilItsHelloGoesOut)
{
    PageQueue queue(2, 1000);
    queue.HelloSent();
    queue.Push(Message(1, 4));
    queue.Push(Message(1, 4));
    // Two messages fit, and the third overflows, reporting 3 lost and 12 rows dropped. While the
    // queue waits for its hello, later pushes are neither held nor added to Dropped.
    EXPECT_EQ(queue.Push(Message(1, 4)), 3u);
    // A page that never reads: whatever comes now costs it nothing.
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(queue.Push(Message(100, 4)), 0u);
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Bytes(), 0u);
    EXPECT_EQ(queue.Dropped(), 12u);
}

}  // namespace
}  // namespace zandrel
