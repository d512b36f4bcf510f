#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/ComponentType.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/SceneFieldReaders.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/net/Session.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextInput.h"
#include "world/AvatarData.h"
#include "world/SceneList.h"
#include "world/UserData.h"

class Kelm_AccountInfo;

namespace engine::net {
class NetComponent;
}

namespace Tovak::Quadrel {

class ChatManager;

// Runs one shared game of the school: a device hosts (server and player at once), a dedicated
// server serves, or a device joins by address. It drives the connection panel and the loading
// screen, greets the signed-in user, loads the sub-scenes side by side on the server, creates a
// player for each connection that sends its UserData and places it at a spawn point.
class CustomNetManager : public engine::net::Session {
public:
    // The connection panel and what it holds.
    engine::Ref<engine::SceneObject> uiPanel;
    engine::Ref<engine::SceneObject> userLoginPanel;   // hidden when the login is skipped
    engine::Ref<engine::ui::Label> userNameWelcome;
    engine::Ref<engine::ui::TextInput> hostIpField;
    engine::Ref<engine::ui::Button> hostButton, clientButton, serverOnlyButton, leaveRoom;
    engine::Ref<engine::SceneObject> chatWindow;
    // The chat window's controller, handed to every player object.
    engine::Ref<ChatManager> chatManager;
    engine::Ref<engine::SceneObject> loadingScreen;
    // The student about to enter: its avatar code goes with the join message.
    std::shared_ptr<AvatarData> data;

    bool serverBuild = false;
    // Join the school's world server (awsAddress) by itself once the user is known.
    bool directToAWS = false;
    bool m_debugSkipUserAuth = false;
    bool singleMode = false;
    std::string m_debugName = "Test";
    std::string defaultSingleModeScene;
    std::vector<SceneList> sceneList;
    // The school's world server. A setting of the device ("world_server_address"), so that no
    // host name is built into the app; empty until configured.
    std::string awsAddress;

    // Join tickets: the service script that issues them for the signed-in account, and the
    // login it checks. The digest is what the login form sends; it is kept only in memory.
    std::string ticketScript = "getjointicket.php";
    // The signed-in account (the login canvas's success): its session asks for the ticket.
    int32_t ticketAccountId = 0;

    // Run-time state.
    bool isHost = false;
    std::shared_ptr<Kelm_AccountInfo> accountInfo;
    std::map<std::string, engine::Ref<engine::Scene>> loadedScenes;

    CustomNetManager();

    static CustomNetManager* Instance() { return instance_.Get(); }
    // The manager whose server or client a networked component belongs to (several may live
    // in one process: load tests, a server and its clients in a test); else Instance().
    static CustomNetManager* ManagerOf(const engine::net::NetComponent& component);

    void ShowLoginUI(bool show);
    void ShowLoadingScreen(bool show);
    // Server side: into the loaded sub-scene of that clean name, then placed at one of its
    // spawn points. False when no loaded sub-scene has that name (nothing else happens).
    bool MovePlayerToScene(engine::net::Link& conn, const std::string& scene);
    bool isConnected() const { return IsOnline(); }

    // The panel.
    void StartHost();
    void JoinHost();
    void StartServer();
    void LeaveRoom();
    void SetIp(const std::string& ip);
    // After the login canvas's success: greet the user once the record is in, and (with
    // directToAWS) join.
    void FillAccountInfo(int32_t id);

    // The spawn point for a player: the first group when firstSpawnGroup, else the nearest
    // group within 100 units (ties keep the earlier one, none near gives group 0); then a child
    // of it at random. Null when the chosen group is missing or has no child.
    static engine::SceneObject* PickStartPos(const std::vector<engine::Ref<engine::SceneObject>>& groups,
                                             const engine::SceneObject& player, bool firstSpawnGroup);

    // Seconds between the join message and the player's creation, and between a move and the
    // placement.
    static constexpr float kCreateDelay = 1.0f;
    static constexpr float kPlaceDelay = 0.5f;

    // The player template the school uses when none is set: the networked parts of a player
    // (name and avatar, pose reports, scene switches) and a capsule body.
    static engine::Ref<engine::SceneObject> MakePlayerTemplate();

protected:
    void OnCreated() override;
    void OnFirstFrame() override;
    void OnDisabled() override;
    void OnDestroyed() override;
    void OnServing() override;
    void OnJoined(engine::net::Link& toServer) override;
    void OnLeft(engine::net::Link& toServer) override;

private:
    void OnCreateCharacter(engine::net::Link& conn, const UserData& message);
    void RepositionPlayer(engine::net::Link& conn, const std::vector<engine::Ref<engine::SceneObject>>& groups,
                          bool firstSpawnGroup);
    engine::Routine LoadSubScenes();
    // Asks the service for a join ticket, then joins.
    void JoinWithTicket();
    void Connect();
    void ShowObject(const engine::Ref<engine::SceneObject>& object, bool show);
    void ShowButton(const engine::Ref<engine::ui::Button>& button, bool show);

    static engine::Ref<CustomNetManager> instance_;
    static std::vector<engine::Ref<CustomNetManager>>& All();
    engine::HandlerId loginSubscription_ = 0;
    bool subscribed_ = false;
};

// Scene files name the manager and its sub-scene list; the panel's references are set by the
// app that builds the panel.
ENGINE_FIELDS(SceneList, sceneName, spawnPos);
ENGINE_COMPONENT(CustomNetManager, serverBuild, directToAWS, m_debugSkipUserAuth, singleMode, m_debugName,
                 defaultSingleModeScene, sceneList);
ENGINE_SCENE_FIELD_TYPES(std::vector<SceneList>);

}  // namespace Tovak::Quadrel
