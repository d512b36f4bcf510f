#pragma once
// Threads of their own for the scripts, so that the HTTP event threads only move bytes. Work
// is queued per client and the threads take from the clients in turn, so that one client's
// flood of logins waits behind itself and not in front of everybody else.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace learning {

class TaskPool {
public:
    // A task is told whether the pool is stopping, so that it can answer quickly instead of
    // doing its work.
    using Task = std::function<void(bool stopping)>;

    // At most `maxQueued` tasks wait in all, and at most `maxQueuedPerClient` for one client
    // (0: no limit of its own).
    TaskPool(std::size_t threads, std::size_t maxQueued, std::size_t maxQueuedPerClient = 0);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // False when the queue (or the client's share of it) is full, or the pool stopped; the
    // task is then not run. `client` names whose work it is.
    bool TrySubmit(Task task, const std::string& client = {});
    // Runs what is queued with `stopping` set, then joins the threads. Safe to call twice.
    void Stop();

private:
    void Work();

    std::size_t maxQueued_;
    std::size_t maxQueuedPerClient_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::unordered_map<std::string, std::deque<Task>> queues_;
    std::deque<std::string> turns_;  // clients with queued work, next first
    std::size_t queued_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace learning
