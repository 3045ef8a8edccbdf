/*
 * Checks the sender/receiver pair from make_channel: values arrive in order without blocking,
 * try_recv tells an empty queue from a closed one, send fails once the receiver is dropped, and
 * copies of a sender may be used from several threads. Also checks that copies of a StopFlag share
 * one flag.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/channel.hpp"
#include "platform/stop_flag.hpp"

namespace talvane {
namespace {

TEST(Channel, DeliversInOrderWithoutBlocking) {
    auto [tx, rx] = make_channel<int>();
    int out = 0;
    EXPECT_EQ(rx.try_recv(out), RecvStatus::Empty);
    EXPECT_TRUE(tx.send(1));
    EXPECT_TRUE(tx.send(2));
    EXPECT_EQ(rx.try_recv(out), RecvStatus::Value);
    EXPECT_EQ(out, 1);
    EXPECT_EQ(rx.try_recv(out), RecvStatus::Value);
    EXPECT_EQ(out, 2);
    EXPECT_EQ(rx.try_recv(out), RecvStatus::Empty);
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
    auto [tx, rx] = make_channel<int>();
    { auto dropped = std::move(rx); }
    EXPECT_FALSE(tx.send(1));
}

// Closed needs both: every copy of the sender destroyed and every queued value taken; the value
// queued by a sender that is already gone is still delivered.
TEST(Channel, ReceiverReportsClosedOnlyWhenEverySenderIsGoneAndDrained) {
    auto [tx, rx] = make_channel<int>();
    auto second = tx;
    tx.send(7);
    { auto dropped = std::move(tx); }
    int out = 0;
    EXPECT_EQ(rx.try_recv(out), RecvStatus::Value);
    EXPECT_EQ(rx.try_recv(out), RecvStatus::Empty); // `second` still lives
    second.send(8);
    { auto dropped = std::move(second); }
    EXPECT_EQ(rx.try_recv(out), RecvStatus::Value);
    EXPECT_EQ(out, 8);
    EXPECT_EQ(rx.try_recv(out), RecvStatus::Closed);
}

// Each thread captures its own copy of the sender and the original is dropped, so once all threads
// are joined no sender is left; the 4000 values must all arrive, followed by Closed.
TEST(Channel, ManyProducersLoseNothing) {
    auto [tx, rx] = make_channel<int>();
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([tx = tx] {
            for (int i = 0; i < 1000; ++i) {
                tx.send(i);
            }
        });
    }
    { auto dropped = std::move(tx); }
    for (auto& t : producers) {
        t.join();
    }
    int count = 0;
    int out = 0;
    while (rx.try_recv(out) == RecvStatus::Value) {
        ++count;
    }
    EXPECT_EQ(count, 4000);
    EXPECT_EQ(rx.try_recv(out), RecvStatus::Closed);
}

TEST(StopFlag, CopiesShareOneFlagAndNewFlagsAreSeparate) {
    StopFlag first;
    StopFlag clone = first;
    StopFlag second;
    first.set();
    EXPECT_TRUE(clone.is_set());
    EXPECT_FALSE(second.is_set());
    EXPECT_TRUE(clone.shares_with(first));
    EXPECT_FALSE(second.shares_with(first));
}

} // namespace
} // namespace talvane
