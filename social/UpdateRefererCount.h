#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

// The sharing screen's referral display. Whenever the screen appears or the app comes back to
// the front, a waiting referral is counted, stored in the signed-in account and shown as ticks.
class UpdateRefererCount : public engine::Component {
public:
    // The signed-in account's referral count, shared by the account download, the referral and
    // registration actions and the sharing screen.
    static int32_t refererCount;

    // One tick per referral up to three; the download button from three referrals on.
    engine::Ref<engine::SceneObject> tickOne, tickTwo, tickThree;
    engine::Ref<engine::SceneObject> downloadButton;

protected:
    void OnCreated() override;
    void OnFocusChanged(bool focused) override;

private:
    engine::Routine RefreshAfterFocus();
    void UpdateData();
    void UpdateDisplay();
};
