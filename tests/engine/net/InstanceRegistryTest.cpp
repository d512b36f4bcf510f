// The registry of world-server instances, on a Redis server of the test's own.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "apps/world-server/InstanceRegistry.h"

// Runs the instance registry against a real Redis process, started and stopped around each fixture
// test. Tests publish instance records with a lifetime, then check which one Choose picks and what
// Live lists. Nothing carries over between tests, because the server keeps its data in memory and
// its directory is deleted afterwards. The address test at the end needs no server and so does
// without the fixture.
extern char** environ;

namespace {

using worldserver::InstanceInfo;
using worldserver::InstanceRegistry;

class Registry : public ::testing::Test {
protected:
    std::filesystem::path dir;
    // Zero means no child process, so TearDown has nothing to signal or reap.
    pid_t redis = 0;
    std::unique_ptr<InstanceRegistry> registry;

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("registry-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        // Port 0 turns TCP off, leaving the socket in this process's own directory as the only way
        // in, so a Redis already on the machine cannot clash. The empty save rule and disabled
        // append-only file stop it persisting data.
        const std::string socket = (dir / "redis.sock").string();
        std::vector<std::string> args{"redis-server", "--port", "0", "--unixsocket", socket, "--save", "",
                                      "--appendonly", "no", "--dir", dir.string(), "--logfile", (dir / "redis.log").string()};
        std::vector<char*> argv;
        // These pointers borrow from the strings in args, so args must not change until the spawn
        // call has returned.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&redis, "redis-server", nullptr, nullptr, argv.data(), environ) != 0) {
            redis = 0;
            GTEST_SKIP() << "redis-server is not installed";
        }
        std::string why;
        // The socket takes a moment to appear after the spawn, and a connection may still fail
        // then. 200 tries with 10 ms pauses allow about two seconds, and why keeps the reason for
        // the assertion below.
        for (int i = 0; i < 200 && !registry; ++i) {
            if (std::filesystem::exists(socket)) registry = InstanceRegistry::Connect("unix:" + socket, &why);
            if (!registry) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(registry) << why;
    }
    // Also runs after a skipped or failed SetUp. The client goes first, while its server is still
    // up; waiting for the child then reaps it and ensures it has finished with the directory
    // before that is removed.
    void TearDown() override {
        registry.reset();
        if (redis > 0) {
            kill(redis, SIGTERM);
            waitpid(redis, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    static InstanceInfo Instance(std::string name, int players, int capacity = 500, bool draining = false) {
        // The last character's code is added to the port: "school-1" ends in '1', which is 49 in
        // ASCII, giving 7049.
        return {name, "10.0.0.1:" + std::to_string(7000 + name.back()), players, capacity, draining};
    }
};

TEST_F(Registry, ChoosesTheClassmatesInstanceWhenItHasRoomElseTheOneWithTheMostRoom) {
    ASSERT_TRUE(registry->Publish(Instance("school-1", 480), 5000));
    ASSERT_TRUE(registry->Publish(Instance("school-2", 120), 5000));
    ASSERT_TRUE(registry->Publish(Instance("school-3", 500), 5000));  // full
    // Free places are 20, 380 and 0, so a classmate's instance wins even with far less room, as
    // long as it has some.
    const struct {
        std::string classmate;
        std::string chosen;
    } cases[] = {
        {"", "school-2"},          // the most room
        {"school-1", "school-1"},  // with the classmate, while there is room
        {"school-3", "school-2"},  // the classmate's is full: elsewhere
        {"school-9", "school-2"},  // an instance that is not there
    };
    for (const auto& c : cases) {
        const auto chosen = registry->Choose(c.classmate);
        ASSERT_TRUE(chosen) << c.classmate;
        EXPECT_EQ(chosen->name, c.chosen) << "classmate on " << c.classmate;
    }
    const auto live = registry->Live();
    ASSERT_EQ(live.size(), 3u);
    // Indexing relies on Live listing the three in name order, which is also the order of
    // publishing.
    EXPECT_EQ(live[1].address, Instance("school-2", 0).address);
    EXPECT_EQ(live[1].players, 120);
    EXPECT_EQ(live[2].capacity, 500);
}

TEST_F(Registry, ADrainingInstanceTakesNobodyNewAndNoRoomAnywhereIsNone) {
    ASSERT_TRUE(registry->Publish(Instance("school-1", 10), 5000));
    ASSERT_TRUE(registry->Publish(Instance("school-2", 400), 5000));
    // Publishing under the same name replaces the record. Its 490 free places would beat
    // school-2's 100 if draining did not rule it out.
    ASSERT_TRUE(registry->Publish(Instance("school-1", 10, 500, true), 5000));  // now draining
    EXPECT_EQ(registry->Choose()->name, "school-2");
    EXPECT_EQ(registry->Choose("school-1")->name, "school-2");
    ASSERT_TRUE(registry->Publish(Instance("school-2", 500), 5000));
    EXPECT_FALSE(registry->Choose());
    // A name with spaces and a star is a name, not part of a command.
    ASSERT_TRUE(registry->Publish(Instance("odd name *", 0), 5000));
    EXPECT_EQ(registry->Choose()->name, "odd name *");
    ASSERT_TRUE(registry->Withdraw("odd name *"));
    EXPECT_FALSE(registry->Choose());
}

TEST_F(Registry, AnInstanceThatStopsRefreshingVanishesWithinItsExpiry) {
    // The lifetime is in milliseconds: 150 runs out during the 250 ms sleep below, while 5000 does
    // not.
    ASSERT_TRUE(registry->Publish(Instance("school-1", 10), 150));
    ASSERT_TRUE(registry->Publish(Instance("school-2", 20), 5000));
    EXPECT_EQ(registry->Live().size(), 2u);
    // school-2 goes on refreshing; school-1 was killed and does not.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ASSERT_TRUE(registry->Publish(Instance("school-2", 21), 5000));
    const auto live = registry->Live();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].name, "school-2");
    EXPECT_EQ(registry->Choose("school-1")->name, "school-2");
}

TEST(RegistryAddress, AnAddressOfAnotherKindIsRefusedWithAReason) {
    std::string why;
    EXPECT_FALSE(InstanceRegistry::Connect("http://localhost:6379", &why));
    EXPECT_NE(why.find("not a Redis address"), std::string::npos);
    EXPECT_FALSE(InstanceRegistry::Connect("unix:/nonexistent/redis.sock", &why));
    EXPECT_NE(why.find("cannot reach Redis"), std::string::npos);
}

}  // namespace
