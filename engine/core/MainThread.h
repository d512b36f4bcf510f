#pragma once

#include <cstddef>
#include <functional>

namespace engine {

// Work handed back to the main thread. Engine modules that run work elsewhere (worker threads,
// a transport's own thread) post what must touch the world; it runs on the main thread in the
// poll step of a coming frame, oldest first.
//
//   engine::Workers::Run([result] {
//       auto decoded = Decode(...);                       // on a worker
//       engine::MainThread::Post([decoded] { Use(decoded); });  // back in the frame loop
//   });
class MainThread {
public:
    // Safe from any thread. What is posted while the queue is being worked off waits for the
    // next frame, so posting from posted work never makes a frame endless.
    static void Post(std::function<void()> work);

    // Runs what was posted before the call; returns how many ran. The frame loop calls it;
    // tools that run without the frame loop may call it themselves. Main thread only.
    static std::size_t RunPosted();

    // Posted and not yet run.
    static std::size_t PostedCount();
};

}  // namespace engine
