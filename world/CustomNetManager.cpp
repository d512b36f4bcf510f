/*
 * Turns panel clicks, login results and session callbacks into one flow. On a client, JoinHost
 * leads through the ticket request and Connect to OnJoined, which sends UserData. On a server,
 * OnServing registers the handler for that message and starts loading the sub-scenes; the message
 * then leads to a delayed player creation and, after a second delay, a placement at a spawn point.
 * Delayed steps hold Refs and test them again when they run, because the connection or its player
 * may have gone meanwhile. The panel actions set isHost, which decides how LeaveRoom ends the
 * game.
 */
#include "world/CustomNetManager.h"

#include "world/ChatTapTarget.h"

#include <algorithm>
#include <cstdlib>

#include <glm/gtx/norm.hpp>

#include "accounts/Kelm_AccountInfo.h"
#include "accounts/Kelm_CanvasUI.h"
#include "accounts/Kelm_Credentials.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scenes.h"
#include "engine/core/Settings.h"
#include "engine/core/Transform.h"
#include "engine/net/NetComponent.h"
#include "engine/net/Networked.h"
#include "engine/physics/Body.h"
#include "engine/physics/Shapes.h"
#include "engine/web/Form.h"
#include "engine/web/Request.h"
#include "world/Extensions.h"
#include "world/NetSceneSwitch.h"
#include "world/NetworkPlayerInterpolation.h"
#include "world/PlayerHandler.h"

namespace Tovak::Quadrel {

using engine::Log;
using engine::Ref;
using engine::SceneObject;
using engine::net::Link;

Ref<CustomNetManager> CustomNetManager::instance_;

// A function-local static is built on first use, so it does not depend on the order in which
// static objects are initialised.
std::vector<Ref<CustomNetManager>>& CustomNetManager::All() {
    static std::vector<Ref<CustomNetManager>> all;
    return all;
}

// A variable that is set but empty counts as unset, and the device setting is used instead.
CustomNetManager::CustomNetManager() {
    // The school's world server is configured on the device (or by the environment for a
    // test or a kiosk set-up), never built in.
    if (const char* env = std::getenv("SCHOOL_WORLD_SERVER"); env && *env)
        awsAddress = env;
    else
        awsAddress = engine::Settings::GetString("world_server_address");
}

CustomNetManager* CustomNetManager::ManagerOf(const engine::net::NetComponent& component) {
    if (engine::net::Networked* n = component.Identity()) {
        auto& all = All();
        // Empty Refs go first, because the loop below dereferences each entry without a test.
        std::erase_if(all, [](const Ref<CustomNetManager>& m) { return !m; });
        for (const auto& m : all) {
            // The component's side is tested for null before comparing; otherwise two null servers
            // would match, and a client's component would be given to an unrelated manager.
            if (n->server() && m->server() == n->server()) return m.Get();
            if (n->client() && m->client() == n->client()) return m.Get();
        }
    }
    return Instance();
}

void CustomNetManager::OnCreated() {
    // The latest manager created becomes Instance(); earlier ones can still be found through
    // All().
    instance_ = this;
    All().emplace_back(this);
}

void CustomNetManager::OnDestroyed() {
    // Destroying an older manager must not clear the Instance() that a newer one has taken over.
    if (instance_.Get() == this) instance_.Reset();
    std::erase_if(All(), [this](const Ref<CustomNetManager>& m) { return !m || m.Get() == this; });
    Session::OnDestroyed();
}

void CustomNetManager::OnDisabled() {
    // The flag guards the stored id, so being disabled twice, or before the first frame, removes
    // nothing.
    if (subscribed_) Kelm_CanvasUI::OnLoginSuccess.Remove(loginSubscription_);
    subscribed_ = false;
}

void CustomNetManager::OnFirstFrame() {
    // The login event belongs to the canvas class rather than to this manager, so the callback
    // holds a Ref and checks it before use.
    loginSubscription_ = Kelm_CanvasUI::OnLoginSuccess.Add(
        [self = Ref<CustomNetManager>(this)](int32_t id) {
            if (self) self->FillAccountInfo(id);
        });
    subscribed_ = true;
    // A template that is already set is kept; the built-in one only fills the gap.
    if (!playerTemplate) playerTemplate = MakePlayerTemplate();

    ShowObject(chatWindow, false);
    ShowButton(leaveRoom, false);
    if (hostButton) hostButton->clicked.Add(*this, [](CustomNetManager& m) { m.StartHost(); });
    if (clientButton) clientButton->clicked.Add(*this, [](CustomNetManager& m) { m.JoinHost(); });
    if (serverOnlyButton) serverOnlyButton->clicked.Add(*this, [](CustomNetManager& m) { m.StartServer(); });
    if (leaveRoom) leaveRoom->clicked.Add(*this, [](CustomNetManager& m) { m.LeaveRoom(); });
    if (hostIpField) {
        hostIpField->valueChanged.Add(*this, [](CustomNetManager& m, const std::string& text) { m.SetIp(text); });
        hostIpField->editEnded.Add(*this, [](CustomNetManager& m, const std::string& text) { m.SetIp(text); });
    }

    if (singleMode) engine::Scenes::Load(defaultSingleModeScene, engine::LoadMode::Single);
    if (serverBuild) {
        StartServer();
        ShowObject(uiPanel, false);
    }
    if (directToAWS) ShowObject(uiPanel, false);
    if (m_debugSkipUserAuth) {
        ShowObject(userLoginPanel, false);
        // Walks the objects below this one depth-first, with the vector as a stack, and switches
        // off the first login canvas it meets. The manager's own object is passed over, since
        // deactivating it would take this manager down too.
        std::vector<engine::Transform*> open{&transform()};
        while (!open.empty()) {
            engine::Transform* t = open.back();
            open.pop_back();
            if (t != &transform() && t->sceneObject().Find<Kelm_CanvasUI>()) {
                t->sceneObject().Activate(false);
                break;
            }
            for (std::size_t i = 0; i < t->ChildCount(); ++i) open.push_back(t->Child(i));
        }
        // With the login skipped, FillAccountInfo is not there to start the join, so it starts
        // here. While ticketAccountId is still 0, JoinWithTicket goes straight to Connect.
        if (directToAWS) {
            SetIp(awsAddress);
            JoinHost();
        }
    }
}

// A missing reference is ignored, so the same flow runs where the app has set no panel, such as on
// a dedicated server.
void CustomNetManager::ShowObject(const Ref<SceneObject>& object, bool show) {
    if (object) object->Activate(show);
}

void CustomNetManager::ShowButton(const Ref<engine::ui::Button>& button, bool show) {
    if (button) button->sceneObject().Activate(show);
}

void CustomNetManager::ShowLoginUI(bool show) {
    if (!m_debugSkipUserAuth) ShowObject(uiPanel, show);
}

void CustomNetManager::ShowLoadingScreen(bool show) { ShowObject(loadingScreen, show); }

// ---- the panel ------------------------------------------------------------------------------

void CustomNetManager::StartHost() {
    if (!Host()) Log::Error("Cannot host: the port is taken or a game is running", this);
    ShowObject(uiPanel, false);
    isHost = true;
}

void CustomNetManager::StartServer() {
    if (!Serve()) Log::Error("Cannot serve: the port is taken or a game is running", this);
    ShowObject(uiPanel, false);
    // A dedicated server counts as a host too, so that LeaveRoom takes the branch that stops
    // hosting and unloads the sub-scenes.
    isHost = true;
}

void CustomNetManager::JoinHost() {
    // Goes up before the ticket request, which may take a while. The failure paths in
    // JoinWithTicket and Connect take it down again, and so does OnLeft.
    ShowLoadingScreen(true);
    ShowObject(uiPanel, false);
    isHost = false;
    JoinWithTicket();
}

void CustomNetManager::JoinWithTicket() {
    const std::string& base = Kelm_Credentials::phpScriptsLocation();
    if (base.empty() || ticketAccountId == 0) {
        // Nothing to ask: a ticket handed over already, or a host that trusts its players.
        Connect();
        return;
    }
    engine::web::Form form;
    form.Add("id", std::to_string(ticketAccountId));
    // Base and script name are joined as they are, so the base has to end with its own separator.
    engine::web::Request::PostForm(base + ticketScript, form)
        .OwnedBy(*this)
        .OnDone([this](const engine::web::Request& reply) {
            // Three outcomes count as failure: the request itself failed, the service answered
            // with an error text, or the answer was empty. Without the last two tests such a reply
            // would be stored as the ticket.
            if (reply.Failed() || Kelm_ErrorHandling::IsAnError(reply.Text()) || reply.Text().empty()) {
                Log::Error("No join ticket from the service: " + (reply.Failed() ? reply.Error() : reply.Text()), this);
                ShowLoadingScreen(false);
                if (!directToAWS) ShowObject(uiPanel, true);
                return;
            }
            // Stored before Connect, so that the ticket is in place when Join runs.
            ticket = reply.Text();
            Connect();
        });
}

void CustomNetManager::Connect() {
    // Covers only a join that fails at once; a refusal that comes later ends in OnLeft.
    if (!Join()) {
        Log::Error("Cannot join " + address + ": the address does not resolve or a game is running", this);
        ShowLoadingScreen(false);
        if (!directToAWS) ShowObject(uiPanel, true);
    }
}

void CustomNetManager::LeaveRoom() {
    if (isHost) {
        StopHosting();
        // The client branch below does not hide this button itself; OnLeft does that.
        ShowButton(leaveRoom, false);
        // The sub-scenes this server loaded go with it, so that hosting again loads them fresh.
        for (auto& [name, scene] : loadedScenes)
            if (scene) engine::Scenes::Unload(*scene);
        loadedScenes.clear();
    } else {
        Leave();
    }
    if (!directToAWS) ShowObject(uiPanel, true);
}

void CustomNetManager::SetIp(const std::string& ip) { address = ip; }

void CustomNetManager::FillAccountInfo(int32_t id) {
    // Set before the download starts, because the JoinHost call in the callback reads it to ask
    // for a ticket.
    ticketAccountId = id;
    ShowObject(uiPanel, true);
    // A fresh record for each login keeps the previous user's fields from showing through.
    accountInfo = std::make_shared<Kelm_AccountInfo>();
    Kelm_MySQLFieldMethods::TryToDownload(accountInfo, id, [self = Ref<CustomNetManager>(this)](const std::string&) {
        if (!self) return;
        const auto name = Kelm_MySQLFieldMethods::GetFieldValue(*self->accountInfo, "Username");
        if (self->userNameWelcome) self->userNameWelcome->SetText("Welcome: " + name.value_or(""));
        // The join waits for the record because OnJoined takes the Username from it.
        if (self->directToAWS) {
            self->SetIp(self->awsAddress);
            self->JoinHost();
        }
    });
}

// ---- client side ----------------------------------------------------------------------------

void CustomNetManager::OnJoined(Link& /*toServer*/) {
    // The debug name wins over the account's. With neither, userName keeps its default from
    // UserData.
    UserData message;
    if (m_debugSkipUserAuth)
        message.userName = m_debugName;
    else if (accountInfo)
        message.userName = Kelm_MySQLFieldMethods::GetFieldValue(*accountInfo, "Username").value_or("");
    if (data) message.avatarCode = data->data.avatarCode;
    if (client()) client()->Send(message);
    ShowButton(leaveRoom, true);
}

void CustomNetManager::OnLeft(Link& /*toServer*/) {
    ShowObject(chatWindow, false);
    ShowButton(leaveRoom, false);
    // A refused or failed join ends here too: the loading screen would otherwise stay up.
    ShowLoadingScreen(false);
    if (!directToAWS) ShowObject(uiPanel, true);
}

// ---- server side ----------------------------------------------------------------------------

void CustomNetManager::OnServing() {
    server()->Handle<UserData>(*this, [this](Link& conn, UserData& message) { OnCreateCharacter(conn, message); });
    StartRoutine(LoadSubScenes());
}

engine::Routine CustomNetManager::LoadSubScenes() {
    std::shared_ptr<engine::SceneLoad> load;
    // An index and copied names are used because the routine is suspended at each wait; an
    // iterator or reference into sceneList would dangle if the list changed meanwhile. The scenes
    // load one after another.
    for (std::size_t i = 0; i < sceneList.size(); ++i) {
        const std::string path = sceneList[i].sceneName;
        const std::string clean = sceneList[i].CleanSceneName();
        load = engine::Scenes::LoadAsync(path, engine::LoadMode::Additive, engine::ScenePhysics::Local);
        // The load is held by the routine across the wait; the condition only looks at it.
        const engine::SceneLoad* pending = load.get();
        engine::Until loaded([pending] { return pending->IsDone(); });
        co_await loaded;
        engine::Scene* scene = engine::Scenes::Find(clean);
        if (!scene) scene = load->scene();
        if (!scene) {
            Log::Error("Sub-scene " + path + " did not load", this);
            continue;
        }
        Log::Info("Loaded sub-scene " + scene->name(), this);
        // The clean name is the key that MovePlayerToScene looks up. A path made of the
        // 29-character prefix, "Lobby" and the scene-file extension is stored under "Lobby".
        loadedScenes[clean] = Ref<engine::Scene>(scene);
    }
}

void CustomNetManager::OnCreateCharacter(Link& conn, const UserData& message) {
    // The name is the one the service signed into the ticket; the message's own is not
    // believed. Only the host's own client, in this process, has no ticket.
    const std::string name = conn.IsLocal() ? message.userName : conn.UserName();
    const std::string avatar = message.avatarCode;
    // Name, avatar and a Ref to the link are captured by value, since the message and the
    // connection may be gone when the delay ends.
    Extensions::DelayedAction(
        *this,
        [this, link = Ref<Link>(&conn), name, avatar] {
            // Gone during the wait: nobody to make a player for.
            if (!link || !server() || !playerTemplate) return;
            // Tested after the wait, not on arrival, to catch messages close together: two sent at
            // 0 and 0.4 seconds run at 1.0 and 1.4, and the second finds the player already
            // seated.
            if (link->Player()) {
                Log::Warning("A second join message from " + name + " is ignored", this);
                return;
            }
            SceneObject& player = engine::Copy(*playerTemplate);
            // Name and avatar go in before SeatPlayer, so the player already has them when it is
            // given to the connection.
            if (auto* handler = player.Find<PlayerHandler>()) handler->OnSpawnInit(name, avatar);
            if (!server()->SeatPlayer(*link, player)) {
                engine::Destroy(player);
                return;
            }
            if (sceneList.empty()) {
                Log::Error("The scene list is empty: the player stays in the main scene", this);
                return;
            }
            const SceneList& first = sceneList.front();
            server()->SendScene(*link, first.sceneName);
            // Sub-scenes load asynchronously, so the first may not be in the map yet; the player
            // then stays in the scene it was created in.
            if (!loadedScenes.empty())
                if (auto it = loadedScenes.find(first.CleanSceneName()); it != loadedScenes.end() && it->second)
                    engine::Scenes::Move(player, *it->second);
            RepositionPlayer(*link, first.spawnPos, true);
        },
        kCreateDelay);
}

// Call this only while serving. The scene and the player are checked before anything is sent, so a
// false result leaves both sides as they were.
bool CustomNetManager::MovePlayerToScene(Link& conn, const std::string& scene) {
    SceneObject* player = conn.Player();
    Log::Info("Move player " + (player ? player->name() : std::string("(none)")), this);
    const auto it = loadedScenes.find(scene);
    if (it == loadedScenes.end() || !it->second || !player) {
        Log::Error("No loaded sub-scene named \"" + scene + "\" (or no player) to move to", this);
        return false;
    }
    Log::Info("Move player to: " + scene + " " + it->second->name(), this);
    server()->SendScene(conn, scene);
    engine::Scenes::Move(*player, *it->second);
    SceneList* entry = Extensions::GetSceneList(sceneList, scene);
    if (!entry) {
        Log::Error("No scene list entry for " + scene, this);
        // Still true, because the player has already changed scene; only the placement is left
        // out.
        return true;
    }
    Log::Info("Scene spawner: " + entry->CleanSceneName(), this);
    RepositionPlayer(conn, entry->spawnPos, false);
    return true;
}

void CustomNetManager::RepositionPlayer(Link& conn, const std::vector<Ref<SceneObject>>& groups, bool firstSpawnGroup) {
    // The group list is copied into the action, so it does not depend on the caller's list during
    // the wait. The nearest group is judged from where the player stands when the wait ends.
    Extensions::DelayedAction(
        *this,
        [this, link = Ref<Link>(&conn), groups, firstSpawnGroup] {
            if (!link || !link->Player()) return;
            SceneObject& player = *link->Player();
            SceneObject* point = PickStartPos(groups, player, firstSpawnGroup);
            if (!point) {
                Log::Error("No spawn point for " + player.name(), this);
                return;
            }
            const glm::vec3 at = point->transform().Position();
            const glm::quat turn = point->transform().Rotation();
            Log::Info("Spawn at " + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.z) +
                          " (" + point->name() + ")",
                      this);
            // The transform is not set here; the placement goes out as a call through the handler,
            // so a player without a PlayerHandler is not placed.
            if (auto* handler = player.Find<PlayerHandler>()) handler->CallAll("RpcSetPosition", at, turn);
        },
        kPlaceDelay);
}

SceneObject* CustomNetManager::PickStartPos(const std::vector<Ref<SceneObject>>& groups, const SceneObject& player,
                                            bool firstSpawnGroup) {
    if (groups.empty()) return nullptr;
    SceneObject* chosen = groups[0].Get();
    if (!firstSpawnGroup) {
        // Distances are compared squared, so 100 units is 100 * 100. Groups 30 and 40 units away
        // give 900 and 1600, and the first is chosen; one at exactly 100 is not below the limit.
        float best = 10000.0f;  // 100 units
        const glm::vec3 at = player.transform().Position();
        for (const auto& group : groups) {
            if (!group) continue;
            const float d = glm::distance2(at, group->transform().Position());
            if (d < best) {
                chosen = group.Get();
                best = d;
            }
        }
    }
    if (!chosen || chosen->transform().ChildCount() == 0) return nullptr;
    // The upper bound is exclusive: three children give an index from 0 to 2.
    const int index = engine::Random::Range(0, static_cast<int>(chosen->transform().ChildCount()));
    return &chosen->transform().Child(static_cast<std::size_t>(index))->sceneObject();
}

Ref<SceneObject> CustomNetManager::MakePlayerTemplate() {
    Ref<SceneObject> player = SceneObject::CreateTemplate("Player");
    player->Add<engine::net::Networked>().kind = "Player";
    // Needed for joining and placing: OnSpawnInit and RpcSetPosition both go through this
    // component.
    player->Add<PlayerHandler>();
    player->Add<NetworkPlayerInterpolation>();
    player->Add<NetSceneSwitch>();
    player->Add<ChatTapTarget>();
    // A stand-in body until the character's own parts join it.
    auto& body = player->Add<engine::physics::Body>();
    body.mass = 30.0f;
    // Locked on all three axes, so that collisions cannot tip the capsule over.
    body.lockRotation = {true, true, true};
    auto& hull = player->Add<engine::physics::CapsuleHull>();
    hull.radius = 0.3f;
    hull.height = 1.3f;
    // Half of the height 1.3, so that the hull stands on the object's origin instead of being
    // centred on it.
    hull.centre = {0, 0.65f, 0};
    return player;
}

}  // namespace Tovak::Quadrel
