// world-server --school as its own process, with a client joining it over loopback.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/SceneFileLoader.h"
#include "tests/world/JoiningFixture.h"

namespace joining_test {
namespace {

class WorldServerSchoolTest : public JoiningTest {
protected:
    // -1 stands for no child. TearDown signals only a positive pid, which matters because kill
    // with -1 goes to every process the user may signal.
    pid_t server = -1;
    FILE* out = nullptr;

    // Starts the server and reads its port; 0 when it did not come up.
    uint16_t StartServer() {
        int fds[2];
        if (::pipe(fds) != 0) return 0;
        server = ::fork();
        if (server == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execl(WORLD_SERVER, WORLD_SERVER, "--port", "0", "--bind", "127.0.0.1", "--ticket-key",
                    keys.publicKey.c_str(), "--school", SCHOOL_CONTENT, "--seconds", "20", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        out = ::fdopen(fds[0], "r");
        char line[256];
        // The server is started with --port 0, so the test learns the port from its output:
        // "serving on port 40123" returns 40123, and other lines are skipped. If exec fails, the
        // child exits with 127; as the parent has closed its own write end, the read then meets
        // end of file and 0 is returned.
        while (out && std::fgets(line, sizeof line, out)) {
            unsigned port = 0;
            if (std::sscanf(line, "serving on port %u", &port) == 1) return static_cast<uint16_t>(port);
        }
        return 0;
    }
    void TearDown() override {
        if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
        // Closed only after the server has been waited for: without a reader, a server still
        // printing would get SIGPIPE.
        if (out) std::fclose(out);
    }

    // The world positions of the points of the first spawn group of the first sub-scene, as
    // the main scene file places them (groups and their parents are not turned).
    static std::vector<glm::vec3> FirstGroupsPoints(std::string& subScene) {
        std::ifstream in(std::string(SCHOOL_CONTENT) + "/Scenes/School/School.scene");
        const auto doc = nlohmann::json::parse(in);
        const auto at = [](const nlohmann::json& o) {
            const auto p = o.value("position", nlohmann::json::array({0, 0, 0}));
            return glm::vec3(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
        };
        std::vector<glm::vec3> points;
        for (const auto& root : doc["objects"]) {
            if (root["name"] == "Network Manager") {
                const std::string path = root["components"][0]["fields"]["sceneList"][0]["sceneName"];
                // Drops a 29-character prefix and the extension. With the dot at index 51,
                // substr(29, 22) leaves the 22 characters of "Level School_Courtyard".
                subScene = path.substr(29, path.rfind('.') - 29);
            }
        }
        // A second pass, because the sub-scene's name must be known before places are compared
        // with it, whichever root the file lists first.
        for (const auto& root : doc["objects"]) {
            if (root["name"] != "Spawn Points") continue;
            for (const auto& place : root["children"]) {
                if (place["name"] != subScene) continue;
                const auto& group = place["children"][0];
                for (const auto& point : group["children"]) points.push_back(at(root) + at(place) + at(group) + at(point));
            }
        }
        return points;
    }
};

TEST_F(WorldServerSchoolTest, ServesTheSchoolAndPlacesAJoiningPlayerInTheFirstSubScene) {
    std::string first;
    const std::vector<glm::vec3> points = FirstGroupsPoints(first);
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(first, "Level School_Courtyard");
    // The client runs in this process and loads the sub-scene itself, so the folder is registered
    // before it joins.
    ASSERT_GT(engine::SceneFileLoader::RegisterFolder(SCHOOL_CONTENT), 0);
    const uint16_t port = StartServer();
    ASSERT_NE(port, 0) << "world-server did not start";

    CustomNetManager& mira = Manager("mira");
    mira.ticket = Ticket("mira", 7);
    Step();
    mira.SetIp("127.0.0.1");
    mira.port = port;
    mira.JoinHost();
    // The position is read only once the player exists and the loading screen is gone.
    ASSERT_TRUE(Run([&] { return LocalPlayer(mira) && !mira.loadingScreen->IsActive(); }, 1500));
    // The scene message loaded the first sub-scene here too.
    EXPECT_NE(engine::Scenes::Find(first), nullptr);
    const glm::vec3 at = LocalPlayer(mira)->transform().Position();
    bool atAPoint = false;
    // Any point of the group will do, since the test does not fix which one the server picks.
    for (const glm::vec3& p : points) atAPoint = atAPoint || Near(at, p, 0.01f);
    EXPECT_TRUE(atAPoint) << at.x << ", " << at.y << ", " << at.z;
    EXPECT_EQ(LocalPlayer(mira)->Find<PlayerHandler>()->username, "mira");
}

}  // namespace
}  // namespace joining_test
