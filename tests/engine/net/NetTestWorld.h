#pragma once
// A server and clients in one process over loopback, with a small networked template.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/net/Client.h"
#include "engine/net/JoinTicket.h"
#include "engine/net/NetComponent.h"
#include "engine/net/Networked.h"
#include "engine/net/Server.h"
#include "tests/support/Harness.h"

namespace nettest {

// The networked part of the test template: shared fields of every kind, commands, calls.
class Walker : public engine::net::NetComponent {
public:
    std::string label;
    int32_t score = 0;
    glm::vec3 pos{};
    glm::quat rot{1, 0, 0, 0};
    // What ran here, for the tests to read.
    std::vector<std::string> heard;
    int commandsRun = 0;
    engine::Ref<engine::net::Networked> lastTarget;

    Walker() {
        Declare("SetScore", &Walker::SetScore);
        Declare("Say", &Walker::Say);
        Declare("Pose", &Walker::Pose, engine::net::Delivery::Unreliable);
        DeclareCall("Hear", &Walker::Hear);
    }
    void ShareFields(engine::net::SharedFields& f) override {
        f.Field("label", label);
        f.Field("score", score);
        f.Position("pos", pos);
        f.Rotation("rot", rot);
    }
    void SetScore(int32_t s) {
        ++commandsRun;
        score = s;
    }
    void Say(std::string text, engine::Ref<engine::net::Networked> to) {
        ++commandsRun;
        lastTarget = to;
        CallAll("Hear", text);
    }
    void Pose(glm::vec3 p, glm::quat q) {
        pos = p;
        rot = q;
    }
    void Hear(std::string text) {
        heard.push_back(std::move(text));
        scoreWhenHeard.push_back(score);
    }
    std::vector<int32_t> scoreWhenHeard;

    // Arrivals and leavings of every walker in the process, as "arrived Mira on the server".
    static std::vector<std::string>& Journal() {
        static std::vector<std::string> journal;
        return journal;
    }

protected:
    void OnArrived() override { Journal().push_back("arrived " + label + Where()); }
    void OnLeaving() override { Journal().push_back("leaving " + label + Where()); }
    std::string Where() const { return IsServer() ? " on the server" : " on a client"; }
};

struct JoinRequest {
    static constexpr std::string_view kKind = "JoinRequest";
    std::string userName;
    void Write(engine::net::Encoder& e) const { e.Text(userName); }
    bool Read(engine::net::Decoder& d) {
        userName = d.Text();
        return true;
    }
};

class NetWorld : public engine::test::EngineTest {
protected:
    engine::net::JoinTicket::Keys keys = engine::net::JoinTicket::MakeKeys();
    engine::net::Server server;
    std::vector<std::unique_ptr<engine::net::Client>> clients;
    engine::Ref<engine::SceneObject> walkerTemplate;

    void SetUp() override;
    // The test's settings: loopback, the test key, quick to drop what does not authenticate.
    engine::net::ServerSettings Settings() const;
    void StartServer();
    void StartServer(const engine::net::ServerSettings& settings);
    std::string Ticket(const std::string& name, int32_t account = 7, int lifetime = 300,
                       const std::string& serverName = "school", int sessions = 1);
    // A client that connected with this ticket; Run() until it joined or gave up.
    engine::net::Client& Connect(const std::string& ticket);
    // Each client its own account (7 for the first) unless one is given.
    engine::net::Client& Join(const std::string& name, int32_t account = 0);
    // Frames (with a short real wait, for loopback) until the condition holds or a limit.
    bool Run(const std::function<bool()>& done, int maxFrames = 400);
    void RunFrames(int frames);
    // Server side: a walker seated as the player of the connection, in that scene.
    Walker& SeatWalker(engine::net::Link& link, const std::string& label, const std::string& scene);
    engine::net::Link& ServerLinkOf(const std::string& userName);
    static Walker* WalkerOf(engine::net::Client& client, uint32_t netId);
};

}  // namespace nettest
