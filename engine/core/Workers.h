#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace engine {

// What a job is, so that one kind never waits behind another.
enum class WorkKind : uint8_t {
    Decode,    // pictures, sounds: busy for a while, in the order given
    Stream,    // feeding what plays now (a video's frames): taken before any decode
    Blocking,  // waiting on the outside world (a name lookup): threads of its own, so a slow
               // answer never holds up a decode
};

// A few worker threads for engine modules (picture decoding, sound decoding): jobs of a kind
// run in the order given, each on some worker, and hand their results back with
// MainThread::Post. A job touches nothing the world owns. Product code does not use this; it
// never starts a thread. A job that throws is stopped and its exception logged.
class Workers {
public:
    // Queues the job; the workers start with the first one. Any thread.
    static void Run(std::function<void()> job, WorkKind kind = WorkKind::Decode);

    // Workers there are for decodes and streams (fixed for the process: a few less than the
    // machine's cores, at least 2); blocking jobs have a few more of their own.
    static std::size_t ThreadCount();

    // Jobs queued or running.
    static std::size_t BusyCount();

    // True on a worker thread.
    static bool OnWorker();
};

}  // namespace engine
