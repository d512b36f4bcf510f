#include "service/TaskPool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace learning {
namespace {

// Work queued per client is taken from the clients in turn: one client's flood waits behind
// itself, and another client's single task runs next.
TEST(ServiceTaskPool, ClientsTakeTurnsWhateverTheyQueued) {
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    std::vector<std::string> ran;
    TaskPool pool(1, 100, 8);
    ASSERT_TRUE(pool.TrySubmit([&](bool) {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return open; });
    }, "first"));
    auto record = [&](std::string name) {
        return [&ran, &mutex, name](bool) {
            std::lock_guard lock(mutex);
            ran.push_back(name);
        };
    };
    int refused = 0;
    for (int i = 0; i < 10; ++i) refused += !pool.TrySubmit(record("flood"), "flooder");
    EXPECT_EQ(refused, 2) << "a client's share of the queue is limited";
    ASSERT_TRUE(pool.TrySubmit(record("other"), "other"));
    {
        std::lock_guard lock(mutex);
        open = true;
    }
    released.notify_all();
    pool.Stop();
    ASSERT_EQ(ran.size(), 9u);
    EXPECT_EQ(ran[0], "flood");
    EXPECT_EQ(ran[1], "other");
}

}  // namespace
}  // namespace learning
