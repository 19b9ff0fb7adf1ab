// SPDX-License-Identifier: MIT
// The X display's lane of background sends: its work runs in order on a
// worker while the caller goes on, work asked for meanwhile joins behind
// it, waiting ends when all of it has run, and the event loop is woken when
// it empties.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "display/x11/send_lane.h"
#include "testing/testing.h"

namespace quorvel::platform {
namespace {

class SendLaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (quorvel::testing::StartAllWorkers() < 1) {
            GTEST_SKIP() << "no worker threads: the lane runs on the caller";
        }
    }
};

TEST_F(SendLaneTest, WorkRunsInOrderBehindTheSendOnAWorker) {
    SendLane lane;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::mutex lock;
    std::vector<int> order;
    std::thread::id sender;
    // Empty: work that does not start the lane is the caller's to do now.
    EXPECT_FALSE(lane.Queue([] { ADD_FAILURE() << "ran on an idle lane"; }, false));
    ASSERT_TRUE(lane.Queue(
        [&] {
            released.wait();
            std::lock_guard<std::mutex> hold(lock);
            sender = std::this_thread::get_id();
            order.push_back(0);
        },
        true));
    // The caller goes on while the send waits; what it asks joins behind.
    EXPECT_TRUE(lane.Busy());
    for (int i = 1; i <= 5; ++i) {
        EXPECT_TRUE(lane.Queue(
            [&, i] {
                std::lock_guard<std::mutex> hold(lock);
                order.push_back(i);
            },
            i % 2 == 0));
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_TRUE(order.empty());
    }
    release.set_value();
    lane.Wait();
    EXPECT_FALSE(lane.Busy());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_NE(sender, std::this_thread::get_id());
    EXPECT_FALSE(lane.Queue([] { ADD_FAILURE() << "ran on an idle lane"; }, false));
}

// Without workers enough for it, the lane is the caller: its work runs at
// once, on the caller's thread.
TEST(SendLane, OnTheCallersThreadWhereItRunsInTheForeground) {
    SendLane lane(false);
    std::thread::id ran;
    EXPECT_TRUE(lane.Queue([&] { ran = std::this_thread::get_id(); }, true));
    EXPECT_EQ(ran, std::this_thread::get_id());
    EXPECT_FALSE(lane.Busy());
    EXPECT_FALSE(lane.Queue([] { ADD_FAILURE() << "ran with nothing in the lane"; }, false));
    lane.Wait();
}

TEST_F(SendLaneTest, WakesTheEventLoopEachTimeItEmpties) {
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC), 0);
    {
        SendLane lane;
        lane.WakeAtEnd(pipeEnds[1]);
        for (int round = 0; round < 3; ++round) {
            std::atomic<bool> ran{false};
            lane.Queue([&] { ran = true; }, true);
            lane.Wait();
            EXPECT_TRUE(ran);
            // The byte is written before the waiters are told.
            pollfd readable{pipeEnds[0], POLLIN, 0};
            ASSERT_EQ(poll(&readable, 1, 0), 1) << "round " << round;
            char bytes[8];
            EXPECT_EQ(read(pipeEnds[0], bytes, sizeof(bytes)), 1);
        }
    }
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

}  // namespace
}  // namespace quorvel::platform
