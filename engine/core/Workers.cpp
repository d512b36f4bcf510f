#include "engine/core/Workers.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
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

class Pool {
public:
    explicit Pool(std::size_t threads) : threadCount_(threads) {}

    // Jobs still queued when the process ends are dropped; running ones are waited for, so no
    // worker runs while the statics it might reach are destroyed.
    ~Pool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            busy_ -= jobs_.size();
            jobs_.clear();
        }
        wake_.notify_all();
        for (auto& thread : threads_) thread.join();
    }

    void Run(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            if (threads_.empty())
                for (std::size_t i = 0; i < threadCount_; ++i) threads_.emplace_back([this] { Work(); });
            jobs_.push_back(std::move(job));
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
    void Work() {
        onWorker = true;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            job = nullptr;  // what the job captured goes before it counts as done
            lock.lock();
            --busy_;
        }
    }

    const std::size_t threadCount_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t busy_ = 0;
    bool stopping_ = false;
};

Pool& ThePool() {
    static Pool pool(ChooseThreadCount());
    return pool;
}

}  // namespace

void Workers::Run(std::function<void()> job) {
    if (job) ThePool().Run(std::move(job));
}

std::size_t Workers::ThreadCount() { return ThePool().ThreadCount(); }

std::size_t Workers::BusyCount() { return ThePool().Busy(); }

bool Workers::OnWorker() { return onWorker; }

}  // namespace engine
