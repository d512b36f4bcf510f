/*
 * Runs submitted tasks on a fixed set of threads that take turns between clients. TrySubmit files
 * a task under its client and wakes a thread; Work takes one task from the client at the front of
 * turns_ and runs it outside the lock. Stop lets the threads drain what is queued before it joins
 * them.
 */
#include "service/TaskPool.h"

namespace learning {

TaskPool::TaskPool(std::size_t threads, std::size_t maxQueued, std::size_t maxQueuedPerClient)
    : maxQueued_(maxQueued), maxQueuedPerClient_(maxQueuedPerClient) {
    if (threads == 0) threads = 1;
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

TaskPool::~TaskPool() { Stop(); }

bool TaskPool::TrySubmit(Task task, const std::string& client) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || queued_ >= maxQueued_) return false;
        auto& queue = queues_[client];
        if (maxQueuedPerClient_ != 0 && queue.size() >= maxQueuedPerClient_) {
            if (queue.empty()) queues_.erase(client);
            return false;
        }
        // A client stands in turns_ once while its queue holds work, so only a first task joins
        // the line.
        if (queue.empty()) turns_.push_back(client);
        queue.push_back(std::move(task));
        ++queued_;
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
        wake_.wait(lock, [this] { return stopping_ || queued_ != 0; });
        if (queued_ == 0) return;  // stopping, and nothing is left to answer
        // The client whose turn it is gives one task and goes to the back of the line.
        const std::string client = std::move(turns_.front());
        turns_.pop_front();
        auto found = queues_.find(client);
        Task task = std::move(found->second.front());
        found->second.pop_front();
        if (found->second.empty()) queues_.erase(found);
        else turns_.push_back(client);
        --queued_;
        // Read under the lock, since the task runs without it and may submit more work.
        const bool stopping = stopping_;
        lock.unlock();
        task(stopping);
        lock.lock();
    }
}

}  // namespace learning
