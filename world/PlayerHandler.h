#pragma once

#include <deque>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/camera/WorldText.h"
#include "engine/core/ComponentType.h"
#include "engine/core/SceneFieldReaders.h"
#include "engine/core/Ref.h"
#include "engine/net/NetComponent.h"
#include "engine/net/Networked.h"
#include "world/PrivateChat.h"

namespace Tovak::Quadrel {

class ChatManager;

// Makes a player object a person in the shared school: carries the user name and avatar code
// from the server to every client, sets the local player apart from everybody else's copies,
// and places the player where the server says. It also carries the private phrase chat between
// two players: the local player's conversations, and the relay through the server, which passes
// on only the school's phrases, only to a player in the same place, only to the two of them,
// and only a few a second.
class PlayerHandler : public engine::net::NetComponent {
public:
    engine::Ref<engine::camera::WorldText> userNameDisplay;  // may be absent
    // The input component of the same object (the character's user control), taken at start.
    engine::Ref<engine::Component> controller;
    std::string username;
    std::string avatarCode;
    std::string debugPrefix;
    // The local player's conversations, one per other player.
    std::vector<PrivateChat> chats;
    engine::Ref<ChatManager> chatManager;  // taken from the connection manager at start
    engine::Ref<engine::net::Networked> receiver;

    // The character's input component, by its registered type name.
    static constexpr std::string_view kControllerType = "ThirdPersonUserControl";

    PlayerHandler();
    const std::string& Username() const { return username; }
    const engine::Ref<engine::net::Networked>& Receiver() const { return receiver; }

    // Phrases a player may have relayed in any second; more are refused and logged.
    static constexpr int kPhrasesPerSecond = 3;
    static constexpr std::string_view kSentOpen = "<align=right>";
    static constexpr std::string_view kReceivedOpen = "<align=left>";
    static constexpr std::string_view kLineClose = "</align>\n";

    // On another player's object, on this device: opens a conversation with that player.
    void SendChatReq();
    // On the local player.
    void OpenChatWindow(const engine::Ref<engine::net::Networked>& receiver);
    void OnSend(const std::string& message);
    void ReceiveMessage(const std::string& message, const engine::Ref<engine::net::Networked>& sender);
    // Client to server, on the sender's own object.
    void CmdSendMessageToServer(const std::string& message, const engine::Ref<engine::net::Networked>& receiver);
    // Server to the sender's and the receiver's devices only, on the sender's object.
    void RpcOnMessageArrived(const std::string& message, const engine::Ref<engine::net::Networked>& sender,
                             const engine::Ref<engine::net::Networked>& receiver);
    // Server side: phrases of this player refused so far (not the school's, nobody to take
    // them, or too many at once).
    int RefusedPhrases() const { return refusedPhrases_; }

    // Server side, right after the object is made and before it is spawned.
    void OnSpawnInit(const std::string& username, const std::string& avatarCode);
    // Server to clients: every copy goes there; the owner also stops and drops its loading screen.
    void RpcSetPosition(glm::vec3 spawnPos, glm::quat spawnRot);

    void ShareFields(engine::net::SharedFields& fields) override;

protected:
    void OnFirstFrame() override;
    void OnArrived() override;

private:
    void ShowName();
    void DressAvatar();
    // This device's own player (on a host, the host's), or null.
    PlayerHandler* LocalPlayerHandler() const;
    void RefusePhrase(const std::string& why);
    void Refresh(const PrivateChat& chat);

    static constexpr int kDressTries = 10;
    int dressTries_ = 0;
    // Server side: when the phrases of the last second were relayed.
    std::deque<float> relayedAt_;
    int refusedPhrases_ = 0;
    std::string lastRefusal_;
};

ENGINE_COMPONENT(PlayerHandler, userNameDisplay);
ENGINE_SCENE_FIELD_TYPES(engine::Ref<engine::camera::WorldText>);

}  // namespace Tovak::Quadrel
