#pragma once

#include <string>

#include "engine/core/ComponentType.h"
#include "engine/net/NetComponent.h"

namespace Tovak::Quadrel {

// Lets the owning client ask the server to move its player into another sub-scene; Q asks for
// the library.
class NetSceneSwitch : public engine::net::NetComponent {
public:
    static constexpr std::string_view kLibrary = "Level School_Library";

    NetSceneSwitch();
    // Shows the loading screen and asks for the move; the placement that ends it hides it.
    void SendPlayer(const std::string& sceneName);

    void CmdServerSendPlayer(std::string sceneName);
    // Server to the asking client: no sub-scene of that name, so no placement will come.
    void RpcSceneRefused(std::string sceneName);

protected:
    void OnFrame() override;
};

ENGINE_COMPONENT(NetSceneSwitch);

}  // namespace Tovak::Quadrel
