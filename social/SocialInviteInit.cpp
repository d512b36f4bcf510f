#include "social/SocialInviteInit.h"

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Scenes.h"

namespace pellowen::Action {

bool SocialInviteInit::NeedUpdate = false;

namespace {
// The load started for the sharing screen, while the engine still works on it. A second
// notification in the meantime must not load the screen again: that would throw away the
// first screen together with the upload it has just started.
std::weak_ptr<engine::SceneLoad>& SharingLoad() {
    static std::weak_ptr<engine::SceneLoad> load;
    return load;
}
}  // namespace

void SocialInviteInit::OnEnter() {
    engine::sdk::Invitations::SetNotificationListener(&SocialInviteInit::OnNotification);
    Finish();
}

bool SocialInviteInit::OnNotification(const engine::sdk::Notification& notification, bool /*wasClicked*/) {
    engine::Log::Info("NotificationAction: " + notification.actionType);
    if (notification.actionType != "open_profile") return false;
    NeedUpdate = true;
    const std::string& active = engine::Scenes::Active().name();
    // The splash screen leads on by itself; the sharing screen counts when it next appears.
    if (active == "Splash") return true;
    const auto pending = SharingLoad().lock();
    if (active != "Sharing" && !(pending && !pending->IsDone()))
        SharingLoad() = engine::Scenes::LoadAsync("Sharing", engine::LoadMode::Single);
    return true;
}

}  // namespace pellowen::Action
