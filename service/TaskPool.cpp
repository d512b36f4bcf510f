/*
 * Runs queued tasks on a fixed set of threads, taking them in the order they were submitted. One
 * mutex guards the queue and the stop flag. Stop raises the flag, and workers leave only once the
 * queue is empty, so accepted tasks still run.
 */
#include "service/TaskPool.h"

namespace learning {

TaskPool::TaskPool(std::size_t threads, std::size_t maxQueued) : maxQueued_(maxQueued) {
    if (threads == 0) threads = 1;
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

TaskPool::~TaskPool() { Stop(); }

bool TaskPool::TrySubmit(Task task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || queue_.size() >= maxQueued_) return false;
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
    return true;
}

void TaskPool::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_)
        if (thread.joinable()) thread.join();
}

void TaskPool::Work() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and nothing is left to answer
        Task task = std::move(queue_.front());
        queue_.pop_front();
        const bool stopping = stopping_;
        // Unlocked during the task, so that other workers and TrySubmit can proceed; `stopping`
        // was copied while the lock was held.
        lock.unlock();
        task(stopping);
        lock.lock();
    }
}

}  // namespace learning
