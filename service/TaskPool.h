#pragma once
// A few threads of their own for work that is slow by design (password hashing), so that a
// flood of it queues here instead of taking the threads every other request needs.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace learning {

class TaskPool {
public:
    // A task is told whether the pool is stopping, so that it can answer quickly instead of
    // doing its work.
    using Task = std::function<void(bool stopping)>;

    TaskPool(std::size_t threads, std::size_t maxQueued);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // False when the queue is full (or the pool stopped); the task is then not run.
    bool TrySubmit(Task task);
    // Runs what is queued with `stopping` set, then joins the threads. Safe to call twice.
    void Stop();

private:
    void Work();

    std::size_t maxQueued_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace learning
