/*
 * Checks the queue and the error sink that a Runtime shares with other threads through QueueHandle
 * and ErrorsHandle. Worker threads hold these handles and post or report, while the test thread
 * steps the runtime, which is where posted items run. Destroying the runtime closes its queue, and
 * a handle kept beyond that point can still be called but takes no more work. Workers are joined
 * before the final results are read.
 */
#include "platform/core/MainThreadQueue.h"

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Runtime.h"

namespace {

// Work posted from other threads runs on the main thread, in each poster's order, in a later frame,
// and never after the runtime is gone.
TEST(MainThreadQueueConcurrency, WorkPostedFromManyThreadsRunsOnTheMainThreadInOrder) {
    constexpr int THREADS = 4;
    constexpr int ITEMS = 500;
    Platform::Runtime rt;
    const auto mainThread = std::this_thread::get_id();
    std::map<int, std::vector<int>> seen;  // main thread only
    bool offMain = false;
    std::atomic<int> ran{0};
    // Holds the posters back until all of them have been started, so that their posts overlap.
    std::atomic<bool> go{false};

    std::vector<std::jthread> posters;
    for (int t = 0; t < THREADS; ++t) {
        // The thread number is captured by value, because the loop variable changes while the
        // thread runs.
        posters.emplace_back([&, t, queue = rt.QueueHandle()] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < ITEMS; ++i) {
                queue->Post([&, t, i] {
                    if (std::this_thread::get_id() != mainThread) offMain = true;
                    seen[t].push_back(i);
                    ran.fetch_add(1);
                });
            }
        });
    }
    go.store(true);
    // Step until every item has run; each frame drains what has arrived so far.
    for (int frame = 0; frame < 100000 && ran.load() < THREADS * ITEMS; ++frame) {
        // The loop ends at 4 * 500 = 2000 items; the limit of 100000 frames turns a lost item into
        // a wrong count instead of an endless loop.
        rt.Step(1.0 / 60);
        if (frame % 64 == 0) std::this_thread::yield();
    }
    // Destroying a jthread joins it, so no post can arrive after this. The extra step would then
    // show an item that is left over or runs twice.
    posters.clear();
    rt.Step(1.0 / 60);
    EXPECT_EQ(ran.load(), THREADS * ITEMS);
    EXPECT_FALSE(offMain);
    for (int t = 0; t < THREADS; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(ITEMS));
        for (int i = 0; i < ITEMS; ++i) ASSERT_EQ(seen[t][i], i);
    }
}

TEST(MainThreadQueueConcurrency, PostingThroughAKeptHandleAfterTheRuntimeIsGoneDoesNothing) {
    std::shared_ptr<Platform::MainThreadQueue> queue;
    std::atomic<bool> ranLate{false};
    {
        Platform::Runtime rt;
        queue = rt.QueueHandle();
        std::jthread poster([queue, &ranLate] { queue->Post([&ranLate] { ranLate = true; }); });
        // Joined inside the scope, so the post happens while the runtime is alive. No frame is
        // stepped, so the item is still pending when the runtime is destroyed.
        poster.join();
        // Pending work is dropped with the runtime.
    }
    EXPECT_TRUE(queue->Closed());
    std::jthread late([queue, &ranLate] { EXPECT_FALSE(queue->Post([&ranLate] { ranLate = true; })); });
    late.join();
    EXPECT_FALSE(ranLate.load());
    EXPECT_EQ(queue->PendingCount(), 0u);
}

TEST(MainThreadQueueConcurrency, ErrorsReportedFromOtherThreadsReachTheHook) {
    Platform::Runtime rt;
    std::atomic<int> reports{0};
    rt.Errors().SetHook([&](const Platform::ErrorReport&) { reports.fetch_add(1); });
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([errors = rt.ErrorsHandle()] {
            for (int i = 0; i < 100; ++i) errors->Report({"", "", "worker", "failed"});
        });
    }
    // Joins the four workers, so all 4 * 100 reports are in before the counts are read.
    threads.clear();
    EXPECT_EQ(reports.load(), 400);
    EXPECT_EQ(rt.Errors().ReportCount(), 400u);
}

} // namespace
