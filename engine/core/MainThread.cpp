#include "engine/core/MainThread.h"

#include "engine/core/Contain.h"
#include "engine/core/Engine.h"

#include <mutex>
#include <utility>
#include <vector>

namespace engine {

namespace {

struct Queue {
    std::mutex mutex;
    std::vector<std::function<void()>> posted;
    std::vector<std::function<void()>> running;  // main thread only; kept for its capacity
};

// Never destroyed: a worker may still post while the process exits.
Queue& TheQueue() {
    static Queue* queue = new Queue;
    return *queue;
}

// Registered while the program starts, on the main thread, so that a first Post from a worker
// never has to touch the frame loop's lists. Pollers survive Engine::Reset.
const PollerId runPostedPoller = Engine::AddTransportPoller([] { MainThread::RunPosted(); });

}  // namespace

void MainThread::Post(std::function<void()> work) {
    if (!work) return;
    Queue& queue = TheQueue();
    std::lock_guard lock(queue.mutex);
    queue.posted.push_back(std::move(work));
}

std::size_t MainThread::RunPosted() {
    (void)runPostedPoller;
    Queue& queue = TheQueue();
    if (!queue.running.empty()) return 0;  // called from posted work: the outer call runs the rest
    {
        std::lock_guard lock(queue.mutex);
        if (queue.posted.empty()) return 0;
        queue.running.swap(queue.posted);
    }
    const std::size_t count = queue.running.size();
    for (auto& work : queue.running) {
        const auto run = std::move(work);
        detail::Contained("Work posted to the main thread", nullptr, run);
    }
    queue.running.clear();
    return count;
}

std::size_t MainThread::PostedCount() {
    Queue& queue = TheQueue();
    std::lock_guard lock(queue.mutex);
    return queue.posted.size();
}

}  // namespace engine
