/*
 * Provides the setup, factories and polling helpers the joining tests are built from. SetUp
 * registers two scenes and creates the spawn groups; Manager wires a connection manager to them
 * and to a fresh player template, and Server and Client build on Manager. Tickets and managers
 * share one key pair, so what Ticket signs can be checked by any manager made here. Tests drive
 * time themselves: after an action they step frames through Run or RunFrames until the other side
 * has caught up. A server has to be serving before Client is called, because the client takes its
 * port from it.
 */
#pragma once
// A school's world server and its players in one process over loopback: a main scene with the
// spawn groups, two sub-scenes (the yard first, then the library), and connection managers
// as the server, a host or joining clients.

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/camera/WorldText.h"
#include "engine/core/Random.h"
#include "engine/core/Scenes.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/fsm/Graph.h"
#include "engine/fsm/StateMachine.h"
#include "engine/net/JoinTicket.h"
#include "engine/net/Networked.h"
#include "engine/physics/Body.h"
#include "engine/physics/Shapes.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextInput.h"
#include "tests/support/Harness.h"
#include "world/AvatarLoader.h"
#include "world/CustomNetManager.h"
#include "world/NetSceneSwitch.h"
#include "world/NetworkPlayerInterpolation.h"
#include "world/PlayerHandler.h"

namespace joining_test {

using engine::Ref;
using engine::SceneObject;
using Tovak::Quadrel::CustomNetManager;
using Tovak::Quadrel::PlayerHandler;
using Tovak::Quadrel::SceneList;

// Sub-scene paths share a folder prefix of 29 characters.
inline const std::string kYardPath = "Scenes/School/Rooms and yard/Level School_Yard.scene";
// Loaded scenes are looked up by file name without folder and extension, here "Level
// School_Library"; SendPlayer takes the same short form.
inline const std::string kLibraryPath = "Scenes/School/Rooms and yard/Level School_Library.scene";

class JoiningTest : public engine::test::EngineTest {
protected:
    // Ticket signs with the secret half and Manager hands out the public half, so both must come
    // from this one pair.
    engine::net::JoinTicket::Keys keys = engine::net::JoinTicket::MakeKeys();
    Ref<SceneObject> yardA, yardB, library;

    void SetUp() override {
        // The callbacks add nothing to the scenes. The spawn groups are made below instead,
        // outside the sub-scenes.
        engine::Scenes::Register(kYardPath, [](engine::Scene&) {});
        engine::Scenes::Register(kLibraryPath, [](engine::Scene&) {});
        // The groups lie far apart (the gate is 60 units from the fountain, the library door 240
        // from the fountain), so a player's coordinates alone tell a test where it was placed.
        yardA = Group("Yard Gate", {0, 0, 0}, {{3, 0, 4}});
        yardB = Group("Yard Fountain", {60, 0, 0}, {{61, 0, 0}, {62, 0, 0}});
        library = Group("Library Door", {300, 0, 0}, {{301, 0, 2}});
    }

    // The points are world positions, not offsets from the group: the library's point (301, 0, 2)
    // under a group at (300, 0, 0) is exactly where an arriving player is expected.
    Ref<SceneObject> Group(const std::string& name, glm::vec3 at, std::vector<glm::vec3> points) {
        Ref<SceneObject> group = SceneObject::Create(name);
        group->transform().SetPosition(at);
        int n = 0;
        for (const glm::vec3& p : points) {
            // Numbering starts at 1, so the child drawn by index 0 is "Point 1".
            Ref<SceneObject> point = SceneObject::Create("Point " + std::to_string(++n), &group->transform());
            point->transform().SetPosition(p);
            point->transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
        }
        return group;
    }

    // The order is part of the tests: a new player goes to entry 0, the yard, and to the first
    // group there, which puts it at (3, 0, 4).
    std::vector<SceneList> Scenes() const { return {{kYardPath, {yardA, yardB}}, {kLibraryPath, {library}}}; }

    // The school's template, kept still (no floor here) and with a name label and a dressing
    // machine that counts how often it was asked to dress the player.
    static Ref<SceneObject> Template() {
        Ref<SceneObject> player = CustomNetManager::MakePlayerTemplate();
        player->Find<engine::physics::Body>()->fallsWithGravity = false;
        // Every client's players share this process's physics: they must not push each other.
        player->Find<engine::physics::CapsuleHull>()->trigger = true;
        // Label and Dressed find these children by name on spawned players, so "Name Label" and
        // "Model" must stay the same in both places.
        Ref<SceneObject> label = SceneObject::Create("Name Label", &player->transform());
        player->Find<PlayerHandler>()->userNameDisplay = Ref<engine::camera::WorldText>(&label->Add<engine::camera::WorldText>());
        Ref<SceneObject> model = SceneObject::Create("Model", &player->transform());
        auto& machine = model->Add<engine::fsm::StateMachine>();
        // The first LOADED leads from waiting to once and a second one to twice, which has no way
        // out. Dressing a player too often therefore stays visible however late a test looks.
        auto graph = engine::fsm::GraphBuilder("dressing")
                         .Text("AvatarCode")
                         .SceneObject("Player")
                         .State("waiting")
                         .On("LOADED", "once")
                         .State("once")
                         .On("LOADED", "twice")
                         .State("twice")
                         .Build();
        EXPECT_TRUE(machine.Use(graph));
        model->Add<Tovak::Quadrel::AvatarLoader>().fsm = Ref<engine::fsm::StateMachine>(&machine);
        return player;
    }

    // The dressing machine's state of a player object: "once" when dressed exactly once.
    static std::string Dressed(SceneObject& player) {
        engine::Transform* model = player.transform().FindChild("Model");
        // A missing part comes back as text rather than a crash, so the failed comparison names
        // what was absent.
        if (!model) return "no model";
        auto* machine = model->sceneObject().Find<engine::fsm::StateMachine>();
        return machine ? std::string(machine->ActiveStateName()) : std::string("no machine");
    }
    static std::string Label(SceneObject& player) {
        engine::Transform* label = player.transform().FindChild("Name Label");
        return label ? label->sceneObject().Find<engine::camera::WorldText>()->text : "no label";
    }

    // The ticket is stamped with the time of the call and is accepted once, so a client that joins
    // again needs a new one. Another server name gives a correctly signed ticket that the school's
    // server refuses.
    std::string Ticket(const std::string& name, int32_t account, const std::string& server = "school") {
        engine::net::JoinTicket contents;
        contents.accountId = account;
        contents.userName = name;
        contents.serverName = server;
        return engine::net::JoinTicket::Issue(keys.secretKey, contents, engine::net::JoinTicket::Now());
    }

    // A manager with its panel: buttons, address field, welcome label, loading screen.
    CustomNetManager& Manager(const std::string& name) {
        // The manager is returned before its first frame. Tests rely on that to set serverBuild,
        // directToAWS or extra template components before stepping.
        Ref<SceneObject> object = SceneObject::Create(name);
        auto& m = object->Add<CustomNetManager>();
        // Port 0 lets the system pick a free port; clients read the real one from
        // server()->Port().
        m.port = 0;
        m.ticketKey = keys.publicKey;
        m.sceneList = Scenes();
        m.playerTemplate = Template();
        // The join buttons, address field and welcome label hang under the panel and vanish with
        // it. The leave button, loading screen and chat window hang under the manager itself,
        // because they are needed while the panel is hidden.
        m.uiPanel = SceneObject::Create(name + " Panel", &object->transform());
        const auto button = [&](const std::string& label) {
            return Ref<engine::ui::Button>(&SceneObject::Create(label, &m.uiPanel->transform())->Add<engine::ui::Button>());
        };
        m.hostButton = button("Host");
        m.clientButton = button("Join");
        m.serverOnlyButton = button("Server Only");
        m.leaveRoom = Ref<engine::ui::Button>(&SceneObject::Create("Leave", &object->transform())->Add<engine::ui::Button>());
        m.hostIpField = Ref<engine::ui::TextInput>(
            &SceneObject::Create("Address", &m.uiPanel->transform())->Add<engine::ui::TextInput>());
        m.userNameWelcome =
            Ref<engine::ui::Label>(&SceneObject::Create("Welcome", &m.uiPanel->transform())->Add<engine::ui::Label>());
        m.loadingScreen = SceneObject::Create(name + " Loading", &object->transform());
        // Hidden from the start, so a loading screen that a test finds active was raised by the
        // manager.
        m.loadingScreen->Activate(false);
        m.chatWindow = SceneObject::Create(name + " Chat", &object->transform());
        return m;
    }

    // The dedicated server, serving with both sub-scenes loaded.
    CustomNetManager& Server() {
        CustomNetManager& server = Manager("World Server");
        server.serverBuild = true;
        // Serving can begin before the sub-scenes are in, so both are awaited. EXPECT is used
        // because gtest's fatal assertions need a function returning void.
        EXPECT_TRUE(Run([&] { return server.IsServing() && server.loadedScenes.size() == 2; })) << "not serving";
        return server;
    }

    // A client that joins the server with a ticket of its own, once it has started.
    CustomNetManager& Client(CustomNetManager& server, const std::string& name, int32_t account) {
        CustomNetManager& client = Manager(name);
        // With the login skipped the join message would carry the name "Test" instead of this
        // client's own.
        client.m_debugSkipUserAuth = false;
        client.ticket = Ticket(name, account);
        Step();
        client.SetIp("127.0.0.1");
        client.port = server.server()->Port();
        // The call returns with the join still under way; the caller waits with Run for the state
        // it needs.
        client.JoinHost();
        return client;
    }

    // Tests the condition before each frame and once more after the last, so one that already
    // holds costs no frame. The sleep gives loopback traffic real time to arrive; 400 frames are
    // at least 0.8 seconds of it.
    bool Run(const std::function<bool()>& done, int maxFrames = 400) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    // For settling, or for showing that nothing further happens, where there is no condition to
    // wait for.
    void RunFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Null before the client exists and until its player has spawned, which makes it usable as a
    // Run condition.
    static SceneObject* LocalPlayer(CustomNetManager& m) { return m.client() ? m.client()->LocalPlayer() : nullptr; }
    static engine::net::Link* LinkOf(CustomNetManager& server, const std::string& userName) {
        for (engine::net::Link* link : server.server()->Links())
            if (link->UserName() == userName) return link;
        return nullptr;
    }
    // A client's copy of another player's object.
    static SceneObject* CopyOf(CustomNetManager& m, const SceneObject& serverCopy) {
        // Both ends know an object by the same net id. The result is null without a Networked
        // component, without a client, or while this client has no copy.
        auto* n = serverCopy.Find<engine::net::Networked>();
        auto* copy = n && m.client() ? m.client()->Find(n->NetId()) : nullptr;
        return copy ? &copy->sceneObject() : nullptr;
    }
    static bool Near(glm::vec3 a, glm::vec3 b, float within = 1e-3f) { return glm::length(a - b) <= within; }
};

}  // namespace joining_test
