#include "world/NetSceneSwitch.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "world/CustomNetManager.h"

namespace Tovak::Quadrel {

NetSceneSwitch::NetSceneSwitch() {
    Declare("CmdServerSendPlayer", &NetSceneSwitch::CmdServerSendPlayer);
    DeclareCall("RpcSceneRefused", &NetSceneSwitch::RpcSceneRefused);
}

void NetSceneSwitch::OnFrame() {
    // The key moves this device's own player; other copies could only be refused.
    if (IsLocalPlayer() && engine::input::Input::Pressed(engine::input::Key::Q)) SendPlayer(std::string(kLibrary));
}

void NetSceneSwitch::SendPlayer(const std::string& sceneName) {
    if (CustomNetManager* manager = CustomNetManager::ManagerOf(*this)) manager->ShowLoadingScreen(true);
    Command("CmdServerSendPlayer", sceneName);
}

void NetSceneSwitch::CmdServerSendPlayer(std::string sceneName) {
    CustomNetManager* manager = CustomNetManager::ManagerOf(*this);
    engine::net::Link* sender = CommandSender();
    if (!manager || !sender) return;
    // A refused move brings no placement: the asker is told, so it can drop its loading screen.
    if (!manager->MovePlayerToScene(*sender, sceneName)) CallOne(*sender, "RpcSceneRefused", sceneName);
}

void NetSceneSwitch::RpcSceneRefused(std::string sceneName) {
    engine::Log::Warning("The server has no sub-scene \"" + sceneName + "\" to move to", this);
    if (!IsLocalPlayer()) return;
    if (CustomNetManager* manager = CustomNetManager::ManagerOf(*this)) manager->ShowLoadingScreen(false);
}

}  // namespace Tovak::Quadrel
