/*
 * Checks that a bounded message queue keeps its order across a broken connection and picks the
 * right message to drop when full. Each case pushes payloads, takes some into flight, calls
 * requeueInFlight and then drains the queue with sendAll to read off the order. Taking a message
 * does not free its place: it counts towards size until it is acknowledged.
 */
#include "publish/publishqueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zrm {
namespace {

// Nothing is acknowledged here, so whatever this takes stays in flight and can be requeued.
std::vector<std::string> sendAll(PublishQueue& queue) {
    std::vector<std::string> sent;
    while (const auto* message = queue.takeNext())
        sent.push_back(message->payload);
    return sent;
}

TEST(PublishQueueTest, UnacknowledgedSamplesGoOutAgainFirstAndInOrder) {
    PublishQueue queue(10);
    for (const char* p : {"a", "b", "c", "d"})
        queue.push(p);
    const auto* a = queue.takeNext();
    const auto* b = queue.takeNext();
    const auto* c = queue.takeNext();
    ASSERT_TRUE(a && b && c);
    // An acknowledged message is gone, with the pointer to it.
    const auto bSequence = b->sequence;
    EXPECT_TRUE(queue.acknowledge(bSequence));
    EXPECT_FALSE(queue.acknowledge(bSequence));
    EXPECT_EQ(queue.inFlight(), 2u);
    queue.push("e");

    queue.requeueInFlight(); // the connection broke: a and c were not acknowledged
    EXPECT_EQ(queue.inFlight(), 0u);
    EXPECT_EQ(sendAll(queue), (std::vector<std::string>{"a", "c", "d", "e"}));
    EXPECT_EQ(queue.size(), 4u);
}

TEST(PublishQueueTest, AFullQueueDropsTheOldestWaitingSample) {
    PublishQueue queue(3);
    EXPECT_FALSE(queue.push("1"));
    EXPECT_FALSE(queue.push("2"));
    const auto* first = queue.takeNext(); // "1" is in flight and stays
    ASSERT_TRUE(first);
    EXPECT_FALSE(queue.push("3"));
    EXPECT_TRUE(queue.push("4")); // drops "2", the oldest that waits
    EXPECT_TRUE(queue.push("5")); // drops "3"
    EXPECT_EQ(queue.size(), 3u);
    queue.requeueInFlight();
    EXPECT_EQ(sendAll(queue), (std::vector<std::string>{"1", "4", "5"}));
}

TEST(PublishQueueTest, ANewSampleIsDroppedWhenEverythingIsInFlight) {
    PublishQueue queue(2);
    queue.push("1");
    queue.push("2");
    sendAll(queue);
    // Nothing waits that could make room, so true here reports the loss of "3" itself.
    EXPECT_TRUE(queue.push("3"));
    EXPECT_EQ(queue.size(), 2u);
    queue.requeueInFlight();
    EXPECT_EQ(sendAll(queue), (std::vector<std::string>{"1", "2"}));
}

} // namespace
} // namespace zrm
