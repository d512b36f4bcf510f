#include "social/SocialInviteInit.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Scenes.h"

namespace pellowen::Action {

bool SocialInviteInit::NeedUpdate = false;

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
    if (active != "Sharing") engine::Scenes::LoadAsync("Sharing", engine::LoadMode::Single);
    return true;
}

}  // namespace pellowen::Action
