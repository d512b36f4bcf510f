#include "social/UpdateRefererCount.h"

#include <limits>
#include <string>

#include "accounts/DownloadAccountInfoAction.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "engine/core/Log.h"
#include "social/SocialInviteInit.h"

int32_t UpdateRefererCount::refererCount = 0;

void UpdateRefererCount::RaiseRefererCount() {
    if (refererCount < std::numeric_limits<int32_t>::max()) refererCount += 1;
}

namespace {
void Show(const engine::Ref<engine::SceneObject>& object, bool shown) {
    if (object) object->Activate(shown);
}
}  // namespace

void UpdateRefererCount::OnCreated() {
    engine::Log::Info("OnCreated", this);
    UpdateData();
    UpdateDisplay();
}

void UpdateRefererCount::OnFocusChanged(bool focused) {
    engine::Log::Info("OnFocusChanged", this);
    if (focused) StartRoutine(RefreshAfterFocus());
}

engine::Routine UpdateRefererCount::RefreshAfterFocus() {
    // Gives a notification that brought the app back time to arrive first.
    co_await engine::Seconds(2.0f);
    UpdateData();
    UpdateDisplay();
}

void UpdateRefererCount::UpdateData() {
    using pellowen::Action::DownloadAccountInfoAction;
    using pellowen::Action::SocialInviteInit;

    engine::Log::Info(std::string("NeedUpdate: ") + (SocialInviteInit::NeedUpdate ? "True" : "False"), this);
    if (!SocialInviteInit::NeedUpdate) return;
    SocialInviteInit::NeedUpdate = false;
    RaiseRefererCount();

    // Nobody signed in yet: the count is kept in memory and shown, and goes up with the
    // account's next upload.
    const auto& record = DownloadAccountInfoAction::AccountInfo;
    if (!record || DownloadAccountInfoAction::AccountIdInt == 0) return;

    engine::Log::Info("old RefererValue:" + std::to_string(refererCount), this);
    Kelm_MySQLFieldMethods::SetFieldValue(*record, "referer", std::to_string(refererCount));
    // The reply changes nothing here; the callback holds no reference to this screen, which
    // may be gone by the time the service answers.
    Kelm_MySQLFieldMethods::TryToUpload(record, DownloadAccountInfoAction::AccountIdInt, [](const std::string& reply) {
        if (Kelm_ErrorHandling::IsAnError(reply)) engine::Log::Warning("Referral count not stored: " + reply);
    });
}

void UpdateRefererCount::UpdateDisplay() {
    engine::Log::Info("refererCount: " + std::to_string(refererCount), this);
    Show(tickOne, refererCount >= 1);
    Show(tickTwo, refererCount >= 2);
    Show(tickThree, refererCount >= 3);
    Show(downloadButton, refererCount >= 3);
}
