// The engine's hand-off between threads: worker jobs and work posted back to the main thread.
// (Picture decoding, their first user, is tested with the requests.)

#include "engine/core/Engine.h"
#include "engine/core/MainThread.h"
#include "engine/core/Workers.h"
#include "tests/support/Harness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace engine {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

class HandOff : public test::EngineTest {};

// Four senders post 50 items each, numbered 0 to 49, so a single frame has 200 to run. Items from
// different senders may interleave in any way, so the test checks order only within one sender.
TEST_F(HandOff, WorkPostedFromOtherThreadsRunsOnTheMainThreadInTheNextFrame) {
    struct Ran {
        int sender, number;
        std::thread::id thread;
        bool inFrame;
    };
    std::vector<Ran> ran;  // touched only by posted work, so only on the main thread
    constexpr int kSenders = 4, kEach = 50;
    std::vector<std::thread> senders;
    for (int sender = 0; sender < kSenders; ++sender)
        senders.emplace_back([&ran, sender] {
            for (int number = 0; number < kEach; ++number)
                MainThread::Post([&ran, sender, number] {
                    ran.push_back({sender, number, std::this_thread::get_id(), Engine::InFrame()});
                });
        });
    // Joining first means all 200 posts are complete before the counts are read, so one Step must
    // run them all.
    for (auto& sender : senders) sender.join();
    EXPECT_TRUE(ran.empty());  // never inside Post
    EXPECT_EQ(MainThread::PostedCount(), std::size_t{kSenders * kEach});

    Step();
    ASSERT_EQ(ran.size(), std::size_t{kSenders * kEach});
    // Holds, for each sender, the number its next item must carry. It goes up with each item seen,
    // so a lost, repeated or swapped item breaks the comparison.
    std::vector<int> next(kSenders, 0);
    for (const Ran& r : ran) {
        EXPECT_EQ(r.thread, std::this_thread::get_id());
        EXPECT_TRUE(r.inFrame);
        EXPECT_EQ(r.number, next[r.sender]++) << "one sender's work runs in the order posted";
    }
    EXPECT_EQ(MainThread::PostedCount(), 0u);
}

TEST_F(HandOff, WorkPostedByPostedWorkWaitsForTheNextFrame) {
    std::vector<std::string> order;
    MainThread::Post([&] {
        order.push_back("first");
        MainThread::Post([&] { order.push_back("posted by first"); });
        EXPECT_EQ(MainThread::RunPosted(), 0u);  // no nested run inside a run
    });
    // Posted before the frame starts, so it belongs to the same run as "first", while the item
    // posted from inside "first" has to wait.
    MainThread::Post([&] { order.push_back("second"); });
    Step();
    EXPECT_THAT(order, ElementsAre("first", "second"));
    Step();
    EXPECT_THAT(order, ElementsAre("first", "second", "posted by first"));
    EXPECT_EQ(MainThread::RunPosted(), 0u);
}

TEST_F(HandOff, WorkersRunJobsOffTheMainThreadAndHandResultsBack) {
    EXPECT_GE(Workers::ThreadCount(), 2u);
    EXPECT_FALSE(Workers::OnWorker());
    constexpr int kJobs = 32;
    std::vector<int> results;
    // Several workers may count at once, hence the atomic. The results vector needs no lock
    // because the jobs add to it only through posted work.
    std::atomic<int> offMain = 0;
    const auto mainThread = std::this_thread::get_id();
    for (int i = 0; i < kJobs; ++i)
        Workers::Run([&, i] {
            if (Workers::OnWorker() && std::this_thread::get_id() != mainThread) ++offMain;
            MainThread::Post([&results, i] { results.push_back(i * i); });
        });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Posted results arrive only when a frame runs, so the loop has to keep stepping. It also
    // waits for BusyCount, since a job's result can be delivered before the job itself has
    // returned. The deadline turns a lost job into a failed check instead of a hang.
    while ((results.size() < kJobs || Workers::BusyCount() > 0) && std::chrono::steady_clock::now() < deadline) {
        Step();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(offMain, kJobs);
    ASSERT_EQ(results.size(), std::size_t{kJobs});
    // Jobs may finish in any order. Squares of 0 to 31 rise with i, so after sorting, index i must
    // hold i * i.
    std::sort(results.begin(), results.end());
    for (int i = 0; i < kJobs; ++i) EXPECT_EQ(results[i], i * i);
    EXPECT_EQ(Workers::BusyCount(), 0u);
}

}  // namespace
}  // namespace engine
