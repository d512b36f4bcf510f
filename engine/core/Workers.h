#pragma once

#include <cstddef>
#include <functional>

namespace engine {

// A few worker threads for engine modules (picture decoding, sound decoding): jobs run in the
// order given, each on some worker, and hand their results back with MainThread::Post. A job
// touches nothing the world owns. Product code does not use this; it never starts a thread.
class Workers {
public:
    // Queues the job; the workers start with the first one. Any thread.
    static void Run(std::function<void()> job);

    // Workers there are (fixed for the process: a few less than the machine's cores, at least 2).
    static std::size_t ThreadCount();

    // Jobs queued or running.
    static std::size_t BusyCount();

    // True on a worker thread.
    static bool OnWorker();
};

}  // namespace engine
