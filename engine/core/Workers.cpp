#include "engine/core/Workers.h"

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace engine {

namespace {

thread_local bool onWorker = false;

std::size_t ChooseThreadCount() {
    // The main thread and the transport keep a core each.
    const std::size_t cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores > 2 ? cores - 2 : 2, 2, 12);
}

constexpr std::size_t kBlockingThreads = 4;

// One set of threads and its queues, one queue a lane; a worker takes from the first lane
// that has work.
class Pool {
public:
    Pool(std::size_t threads, std::size_t lanes, bool lowPriority)
        : threadCount_(threads), lanes_(lanes), lowPriority_(lowPriority) {}

    // Jobs still queued when the process ends are dropped; running ones are waited for, so no
    // worker runs while the statics it might reach are destroyed.
    ~Pool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            for (auto& lane : lanes_) {
                busy_ -= lane.size();
                lane.clear();
            }
        }
        wake_.notify_all();
        for (auto& thread : threads_) thread.join();
    }

    void Run(std::function<void()> job, std::size_t lane) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            if (threads_.empty())
                for (std::size_t i = 0; i < threadCount_; ++i) threads_.emplace_back([this] { Work(); });
            lanes_[lane].push_back(std::move(job));
            ++busy_;
        }
        wake_.notify_one();
    }

    std::size_t ThreadCount() const { return threadCount_; }

    std::size_t Busy() {
        std::lock_guard lock(mutex_);
        return busy_;
    }

private:
    std::deque<std::function<void()>>* Next() {
        for (auto& lane : lanes_)
            if (!lane.empty()) return &lane;
        return nullptr;
    }

    void Work() {
        onWorker = true;
#if defined(__linux__)
        // Behind the frame thread: when cores are short, the frame runs and decoding waits.
        if (lowPriority_) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 5);
#endif
        std::unique_lock lock(mutex_);
        for (;;) {
            std::deque<std::function<void()>>* lane = nullptr;
            wake_.wait(lock, [&] { return stopping_ || (lane = Next()) != nullptr; });
            if (!lane) return;  // stopping
            std::function<void()> job = std::move(lane->front());
            lane->pop_front();
            lock.unlock();
            RunContained(job);
            job = nullptr;  // what the job captured goes before it counts as done
            lock.lock();
            --busy_;
        }
    }

    static void RunContained(const std::function<void()>& job) {
        try {
            job();
        } catch (...) {
            // The log belongs to the main thread: the report goes there.
            std::string what = "an exception of unknown type";
            try {
                throw;
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            MainThread::Post([what] { Log::Error("A worker's job threw and was stopped: " + what); });
        }
    }

    const std::size_t threadCount_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::deque<std::function<void()>>> lanes_;
    std::vector<std::thread> threads_;
    std::size_t busy_ = 0;
    const bool lowPriority_;
    bool stopping_ = false;
};

// Streams first, then decodes, on the same threads.
Pool& ComputePool() {
    static Pool pool(ChooseThreadCount(), 2, true);
    return pool;
}

Pool& BlockingPool() {
    static Pool pool(kBlockingThreads, 1, false);
    return pool;
}

}  // namespace

void Workers::Run(std::function<void()> job, WorkKind kind) {
    if (!job) return;
    switch (kind) {
        case WorkKind::Stream: ComputePool().Run(std::move(job), 0); break;
        case WorkKind::Decode: ComputePool().Run(std::move(job), 1); break;
        case WorkKind::Blocking: BlockingPool().Run(std::move(job), 0); break;
    }
}

std::size_t Workers::ThreadCount() { return ComputePool().ThreadCount(); }

std::size_t Workers::BusyCount() { return ComputePool().Busy() + BlockingPool().Busy(); }

bool Workers::OnWorker() { return onWorker; }

}  // namespace engine
