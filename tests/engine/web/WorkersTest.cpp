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
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace engine {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

class HandOff : public test::EngineTest {};

TEST_F(HandOff, WorkPostedFromOtherThreadsRunsOnTheMainThreadInTheNextFrame) {
    // sender and number say who posted the entry and as which of its posts; thread and inFrame are
    // taken when it runs, not when it is posted.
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
    // After the joins all 4 x 50 = 200 posts have been made, so the count below is exact and not a
    // snapshot.
    for (auto& sender : senders) sender.join();
    EXPECT_TRUE(ran.empty());  // never inside Post
    EXPECT_EQ(MainThread::PostedCount(), std::size_t{kSenders * kEach});

    Step();
    ASSERT_EQ(ran.size(), std::size_t{kSenders * kEach});
    // next[s] is the number expected next from sender s. The senders may interleave freely, but
    // each one's own numbers must rise from 0 without a gap.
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
        // Work posted during a run is left for a later one; otherwise work that keeps posting
        // itself would never let the frame end.
        MainThread::Post([&] { order.push_back("posted by first"); });
        EXPECT_EQ(MainThread::RunPosted(), 0u);  // no nested run inside a run
    });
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
    std::atomic<int> offMain = 0;
    const auto mainThread = std::this_thread::get_id();
    for (int i = 0; i < kJobs; ++i)
        Workers::Run([&, i] {
            if (Workers::OnWorker() && std::this_thread::get_id() != mainThread) ++offMain;
            // results needs no lock because it is touched only by posted work on the main thread,
            // while offMain is counted on the workers and so is atomic.
            MainThread::Post([&results, i] { results.push_back(i * i); });
        });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Both conditions are needed: a job's posted result may run while the job itself still counts
    // as busy.
    while ((results.size() < kJobs || Workers::BusyCount() > 0) && std::chrono::steady_clock::now() < deadline) {
        Step();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(offMain, kJobs);
    ASSERT_EQ(results.size(), std::size_t{kJobs});
    // Jobs may finish in any order. The squares rise with i, so after sorting index 7 must hold
    // 49.
    std::sort(results.begin(), results.end());
    for (int i = 0; i < kJobs; ++i) EXPECT_EQ(results[i], i * i);
    EXPECT_EQ(Workers::BusyCount(), 0u);
}

// Holds every worker of a kind until released, so the test decides what is queued behind them.
class Gate {
public:
    void Wait() {
        std::unique_lock lock(mutex_);
        // Counts arrivals and never goes down, so WaitForWaiters also sees those that have already
        // passed. Once open, the gate stays open and later callers go straight through.
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    void WaitForWaiters(std::size_t n) {
        std::unique_lock lock(mutex_);
        // Bounded, and it does not tell whether the number was reached; a gate that nobody enters
        // costs ten seconds and not a hang.
        changed_.wait_for(lock, 10s, [&] { return waiting_ >= n; });
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t waiting_ = 0;
    bool open_ = false;
};

TEST_F(HandOff, AStreamJobGoesAheadOfQueuedDecodesAndBlockingJobsHoldNoDecodeWorker) {
    const std::size_t workers = Workers::ThreadCount();
    // Every blocking thread waits on the outside world...
    Gate outside;
    for (int i = 0; i < 8; ++i) Workers::Run([&] { outside.Wait(); }, WorkKind::Blocking);
    // ...and every decode worker is busy, with more decodes queued behind them.
    Gate busy;
    for (std::size_t i = 0; i < workers; ++i) Workers::Run([&] { busy.Wait(); });
    // Without this wait a worker could still be free and take a decode before the stream job is
    // queued, and the order would prove nothing.
    busy.WaitForWaiters(workers);
    std::mutex mutex;
    std::vector<std::string> order;
    // Called from several workers at once, hence the lock; the polling loop below reads order
    // under the same mutex.
    auto note = [&](std::string what) {
        std::lock_guard lock(mutex);
        order.push_back(std::move(what));
    };
    for (int i = 0; i < 4; ++i) Workers::Run([&, i] { note("decode " + std::to_string(i)); });
    // Queued last of the five but expected ahead of the four decodes, so plain first-in, first-out
    // order would fail.
    Workers::Run([&] { note("stream"); }, WorkKind::Stream);
    busy.Open();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (order.size() == 5 || std::chrono::steady_clock::now() > deadline) break;
        }
        std::this_thread::sleep_for(1ms);
    }
    // Opened before the assertion that may leave the test early, so the blocking jobs are not left
    // waiting at the gate.
    outside.Open();
    ASSERT_EQ(order.size(), 5u) << "decodes waited behind blocking jobs";
    // Taken first; with several workers it may finish a hair after a decode started with it.
    EXPECT_LT(std::find(order.begin(), order.end(), "stream") - order.begin(), static_cast<std::ptrdiff_t>(workers));
    while (Workers::BusyCount() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
}

TEST_F(HandOff, AJobThatThrowsIsReportedOnTheMainThreadAndTheWorkerGoesOn) {
    Workers::Run([] { throw std::runtime_error("corrupt picture"); });
    std::atomic<bool> after = false;
    // Queued after the throwing job, to show that the pool still runs work.
    Workers::Run([&] { after = true; });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The report is written on the main thread, so frames must be stepped until it appears in the
    // log; the idle pool alone would not be enough.
    while ((!after || Workers::BusyCount() > 0 || !log().Contains("corrupt picture")) &&
           std::chrono::steady_clock::now() < deadline) {
        Step();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(after);
    EXPECT_TRUE(Logged(LogLevel::Error, "A worker's job threw and was stopped: corrupt picture"));
}

}  // namespace
}  // namespace engine
