/*
 * Sets up a networked player on each device and carries the phrase chat between two of them. The
 * server stores name and code in OnSpawnInit, the shared fields take them to clients, and
 * OnArrived applies them there. A chat starts with SendChatReq on the other player's copy, which
 * opens the window through the local player. OnSend then commands the server, which checks the
 * phrase and calls RpcOnMessageArrived on the sender's object at both devices. Conversations are
 * keyed by the other player's network id.
 */
#include "world/PlayerHandler.h"

#include "engine/core/FrameClock.h"
#include "engine/core/Log.h"
#include "engine/data/Text.h"
#include "engine/net/Client.h"
#include "engine/net/Server.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Body.h"
#include "engine/fsm/StateMachine.h"
#include "world/AvatarLoader.h"
#include "world/CameraManager.h"
#include "world/ChatManager.h"
#include "world/CustomNetManager.h"
#include "world/Extensions.h"
#include "world/PhraseBook.h"

namespace Tovak::Quadrel {

PlayerHandler::PlayerHandler() {
    DeclareCall("RpcSetPosition", &PlayerHandler::RpcSetPosition);
    Declare("CmdSendMessageToServer", &PlayerHandler::CmdSendMessageToServer);
    DeclareCall("RpcOnMessageArrived", &PlayerHandler::RpcOnMessageArrived);
}

void PlayerHandler::ShareFields(engine::net::SharedFields& fields) {
    fields.Field("username", username);
    fields.Field("avatarCode", avatarCode);
}

void PlayerHandler::OnFirstFrame() {
    controller.Reset();
    for (engine::Component* c : sceneObject().Components())
        if (c->Type().Name() == kControllerType) {
            controller = engine::Ref<engine::Component>(c);
            break;
        }
    if (CustomNetManager* manager = CustomNetManager::ManagerOf(*this)) chatManager = manager->chatManager;
    std::string prefix;
    if (IsLocalPlayer()) {
        if (CameraManager* cameras = CameraManager::Instance()) cameras->SetTarget(transform());
        prefix = "AT_";
    } else {
        // Only the movement sync moves somebody else's copy.
        if (controller) controller->SetEnabled(false);
        if (auto* body = sceneObject().Find<engine::physics::Body>()) body->SetMotion(engine::physics::Motion::Kinematic);
    }
    // An object named Player with id 7 becomes AT_7_Player for the local player and 7_Player
    // elsewhere. debugPrefix is built after this so that log lines carry the id.
    sceneObject().SetName(prefix + std::to_string(NetId()) + "_" + sceneObject().name());
    debugPrefix = sceneObject().name() + " debugs: ";
}

void PlayerHandler::OnSpawnInit(const std::string& name, const std::string& code) {
    username = name;
    ShowName();
    avatarCode = code;
    DressAvatar();
}

void PlayerHandler::OnArrived() {
    // On a host the object is the server's own, dressed already by OnSpawnInit.
    if (IsServer()) return;
    ShowName();
    DressAvatar();
}

void PlayerHandler::ShowName() {
    if (userNameDisplay) userNameDisplay->text = username;
}

void PlayerHandler::DressAvatar() {
    // Depth-first search of this object and its descendants with an explicit stack. Only the first
    // AvatarLoader found is dressed; without one nothing happens.
    std::vector<engine::Transform*> open{&transform()};
    while (!open.empty()) {
        engine::Transform* t = open.back();
        open.pop_back();
        if (auto* loader = t->sceneObject().Find<AvatarLoader>()) {
            // A player made this frame has a dressing machine that has not entered its first
            // state yet, and a machine that has not started drops events: hand the code over
            // once it runs (a few frames at most, then as it is).
            if (loader->fsm && loader->fsm->ActiveStateName().empty() && dressTries_ < kDressTries) {
                ++dressTries_;
                CallLater([this] { DressAvatar(); }, 0.0f);
                return;
            }
            // Reached when the machine runs, when there is none, or after ten waits; the reset
            // gives the next call its full ten again.
            dressTries_ = 0;
            loader->LoadAvatar(avatarCode, &sceneObject());
            return;
        }
        for (std::size_t i = 0; i < t->ChildCount(); ++i) open.push_back(t->Child(i));
    }
}

void PlayerHandler::RpcSetPosition(glm::vec3 spawnPos, glm::quat spawnRot) {
    engine::Log::Info(debugPrefix + "reposition " + sceneObject().name(), this);
    transform().SetPosition(spawnPos);
    transform().SetRotation(spawnRot);
    if (!IsLocalPlayer()) return;
    // Speed from before the move would otherwise carry on at the new place.
    if (auto* body = sceneObject().Find<engine::physics::Body>()) body->SetVelocity(glm::vec3(0.0f));
    if (CustomNetManager* manager = CustomNetManager::ManagerOf(*this)) manager->ShowLoadingScreen(false);
}

// ---- the private phrase chat ----

PlayerHandler* PlayerHandler::LocalPlayerHandler() const {
    engine::net::Networked* n = Identity();
    if (!n) return nullptr;
    engine::net::Client* client = n->client();
    // When the object has no client of its own, the server's local client is tried, which covers a
    // host. If neither exists the result is null.
    if (!client && n->server()) client = n->server()->LocalClient();
    engine::SceneObject* player = client ? client->LocalPlayer() : nullptr;
    return player ? player->Find<PlayerHandler>() : nullptr;
}

void PlayerHandler::SendChatReq() {
    PlayerHandler* local = LocalPlayerHandler();
    if (!local || local == this) return;
    engine::Log::Info(debugPrefix + "asks to chat with " + username, this);
    local->OpenChatWindow(engine::Ref<engine::net::Networked>(Identity()));
}

void PlayerHandler::OpenChatWindow(const engine::Ref<engine::net::Networked>& to) {
    // Set before the null check, so a null target clears the receiver and OnSend then refuses to
    // send.
    receiver = to;
    if (!to) return;
    engine::Log::Info(debugPrefix + "opens the chat with " + std::to_string(to->NetId()), this);
    if (!chatManager) return;
    if (Extensions::GetChat(chats, to->NetId())) {
        chatManager->ShowChatWindow(false, this, true);
    } else {
        // No conversation with this player is recorded yet, and none is added here: OnSend or the
        // first line to arrive does that.
        chatManager->ClearChat();
        chatManager->ShowChatWindow(true, this, true);
    }
}

void PlayerHandler::OnSend(const std::string& message) {
    if (!receiver) {
        engine::Log::Warning(debugPrefix + "has nobody to send to", this);
        return;
    }
    engine::Log::Info(debugPrefix + "is sending message", this);
    // The record starts with an empty log. The line itself is added only when the server sends it
    // back, so a refused phrase never appears in the conversation.
    if (!Extensions::GetChat(chats, receiver->NetId())) chats.push_back(PrivateChat{receiver->NetId(), {}});
    Command("CmdSendMessageToServer", message, receiver);
}

// Logs a refusal when its reason differs from the previous one or the total reaches a multiple of
// 50. The total runs over all reasons, and alternating reasons are logged each time.
void PlayerHandler::RefusePhrase(const std::string& why) {
    ++refusedPhrases_;
    // A flood is told at its start and then every 50, not once a phrase.
    const bool told = why == lastRefusal_ && refusedPhrases_ % 50 != 0;
    lastRefusal_ = why;
    if (!told)
        engine::Log::Warning(debugPrefix + "phrase not relayed (" + std::to_string(refusedPhrases_) + " so far): " + why,
                             this);
}

void PlayerHandler::CmdSendMessageToServer(const std::string& message, const engine::Ref<engine::net::Networked>& to) {
    engine::net::Networked* self = Identity();
    // The target is named by the calling client, so the server checks that it exists, is not the
    // sender, is a player and has an owning link to send to.
    engine::net::Networked* target = to.Get();
    if (!self || !target || target == self || !target->Find<PlayerHandler>() || !target->Owner())
        return RefusePhrase("nobody to take it");
    if (target->sceneObject().scene() != sceneObject().scene()) return RefusePhrase("the receiver is elsewhere");
    if (!PhraseBook::School().Allows(message)) return RefusePhrase("not a phrase of the school");
    // Sliding one-second window: after relays at 10.0, 10.3 and 10.6 a phrase at 10.9 is refused,
    // while one at 11.0 passes because 10.0 has dropped out. Refused phrases add no timestamp, so
    // they do not lengthen the wait.
    const float now = engine::FrameClock::Now();
    while (!relayedAt_.empty() && now - relayedAt_.front() >= 1.0f) relayedAt_.pop_front();
    if (static_cast<int>(relayedAt_.size()) >= kPhrasesPerSecond) return RefusePhrase("too many at once");
    relayedAt_.push_back(now);
    if (!receiver) receiver = to;
    const engine::Ref<engine::net::Networked> sender(self);
    // Only the two of them hear it: nobody else's device is sent a word of it.
    if (engine::net::Link* own = self->Owner()) CallOne(*own, "RpcOnMessageArrived", message, sender, to);
    if (engine::net::Link* theirs = target->Owner()) CallOne(*theirs, "RpcOnMessageArrived", message, sender, to);
}

// On the sender's device this object is the local player, and the line is logged under the
// receiver's id. On the receiver's device it is somebody else's copy, so the line goes to the
// local player's handler, provided the call names that player.
void PlayerHandler::RpcOnMessageArrived(const std::string& message, const engine::Ref<engine::net::Networked>& sender,
                                        const engine::Ref<engine::net::Networked>& to) {
    // Sent on the sender's object: a call that says otherwise is for nobody here.
    if (!sender || sender.Get() != Identity() || !to) return;
    if (IsLocalPlayer()) {
        PrivateChat* chat = Extensions::GetChat(chats, to->NetId());
        if (!chat) {
            chats.push_back(PrivateChat{to->NetId(), {}});
            chat = &chats.back();
        }
        chat->messages += std::string(kSentOpen) + message + std::string(kLineClose);
        engine::Log::Info(debugPrefix + "displayed message", this);
        Refresh(*chat);
        return;
    }
    PlayerHandler* local = LocalPlayerHandler();
    if (local && local->Identity() == to.Get()) local->ReceiveMessage(message, sender);
}

void PlayerHandler::ReceiveMessage(const std::string& message, const engine::Ref<engine::net::Networked>& sender) {
    if (!sender) return;
    engine::Log::Info(debugPrefix + "message received from: " + std::to_string(sender->NetId()), this);
    // The latest sender becomes the receiver, so the next OnSend answers them even if the chat was
    // with someone else before.
    receiver = sender;
    const std::string line = std::string(kReceivedOpen) + message + std::string(kLineClose);
    if (PrivateChat* chat = Extensions::GetChat(chats, sender->NetId())) {
        chat->messages += line;
        Refresh(*chat);
        if (chatManager) chatManager->ShowChatWindow(false, this, false);
        return;
    }
    if (chatManager) chatManager->ClearChat();
    chats.push_back(PrivateChat{sender->NetId(), line});
    Refresh(chats.back());
    if (chatManager) chatManager->ShowChatWindow(true, this, false);
}

void PlayerHandler::Refresh(const PrivateChat& chat) {
    // Only the displayed text is trimmed. The stored log keeps the newline from kLineClose, so the
    // next line appended starts on its own row.
    if (chatManager) chatManager->StartRoutine(chatManager->RefreshMessage(std::string(engine::data::Trim(chat.messages))));
}

}  // namespace Tovak::Quadrel
