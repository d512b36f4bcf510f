/*
 * Turns pointer, touch and key input into drawing and loosing with the bow on the character's
 * pivot. Entering the mode swaps walking for the aiming view and then raises the static events on
 * which rounds and targets depend. Each frame gathers both input sources and acts on them only
 * while the camera manager is free, shooting is allowed and a bow is held. The static arrowDrew
 * links press to release, and the camera manager reads it through a callback.
 */
#include "minigames/ArcheryMode.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "world/CameraManager.h"
#include "world/Extensions.h"

namespace Tovak::Quadrel {

bool ArcheryMode::arrowDrew = false;
engine::Event<> ArcheryMode::OnEnterArchery;
engine::Event<> ArcheryMode::OnExitArchery;

namespace {

constexpr int kSecondaryButton = 1;

}  // namespace

void ArcheryMode::OnCreated() {
    if (!anim) anim = sceneObject().FindBelow<engine::animation::Performer>(true);
    if (!animHelper) animHelper = sceneObject().FindBelow<AnimatorHelper>(true);
    if (!bowPivot) bowPivot = Extensions::FindDeepChild(transform(), kBowPivotName);
    // The callback captures nothing and reads a static, so it does not depend on this component
    // staying alive.
    if (CameraManager* cameras = CameraManager::Instance()) cameras->archeryArrowDrew = [] { return arrowDrew; };
}

void ArcheryMode::OnFirstFrame() { ListenToDrawButton(); }

void ArcheryMode::ListenToDrawButton() {
    // Runs every frame, so the check against heardButton_ keeps one button from being subscribed
    // twice while still picking up a button that is set late.
    if (!drawButton || heardButton_.Get() == drawButton.Get()) return;
    heardButton_ = drawButton;
    drawButton->pressed.Add(*this, [](ArcheryMode& m, const engine::ui::PointerEvent&) { m.buttonPressed_ = true; });
    drawButton->released.Add(*this, [](ArcheryMode& m, const engine::ui::PointerEvent&) { m.buttonReleased_ = true; });
}

void ArcheryMode::SetHandReach(float weight) {
    if (animHelper) animHelper->rHandIk = weight;
}

void ArcheryMode::FireTrigger(const char* name) {
    if (anim) anim->Fire(name);
}

void ArcheryMode::EnterArcheryMode(bool active) {
    if (controller) controller->SetEnabled(!active);
    if (character) character->SetEnabled(!active);
    if (active && anim) {
        // The walking parts are now off, so the last Forward and Turn values are cleared here;
        // otherwise the performer could go on playing a walk in place.
        anim->SetNumber("Forward", 0);
        anim->SetNumber("Turn", 0);
    }
    if (CameraManager* cameras = CameraManager::Instance()) cameras->SwitchArcheryCam(active);
    // Raised after the view has switched. ArcheryRound starts or abandons its round on these, and
    // ArcheryTarget drops its stuck arrows on exit.
    auto& told = active ? OnEnterArchery : OnExitArchery;
    if (!told.Empty()) told();
}

void ArcheryMode::AssignBow(engine::SceneObject* bow) {
    BowScript* script = bow ? bow->Find<BowScript>() : nullptr;
    if (!script) {
        engine::Log::Warning((bow ? bow->name() : std::string("(none)")) + " has no bow script", this);
        return;
    }
    // Set only once a script was found, so a null or unsuitable object leaves the previous bow in
    // place.
    currentBow = script;
    if (!bowPivot) engine::Log::Warning("The character has no \"Bow Pivot\": the bow is held at its origin", this);
    engine::Transform& pivot = bowPivot ? *bowPivot : transform();
    bow->transform().SetParent(&pivot, false);
    bow->transform().SetLocalPosition(glm::vec3(0.0f));
    bow->transform().SetLocalRotation(glm::quat(1, 0, 0, 0));
}

engine::SceneObject* ArcheryMode::RemoveBow() {
    if (!currentBow) {
        engine::Log::Warning("There is no bow script to remove", this);
        return nullptr;
    }
    // The bow stays the current one until another is assigned.
    engine::SceneObject& bow = currentBow->sceneObject();
    bow.transform().SetParent(nullptr, true);
    bow.transform().SetRotation(glm::quat(1, 0, 0, 0));
    return &bow;
}

void ArcheryMode::OnFrame() {
    using engine::input::Input;
    if (Input::Pressed(engine::input::Key::Digit1)) {
        FireTrigger("Draw Arrow");
        SetHandReach(1);
    }
    ListenToDrawButton();
    const bool pressed = Input::MousePressed(kSecondaryButton) || buttonPressed_;
    const bool released = Input::MouseReleased(kSecondaryButton) || buttonReleased_;
    // Cleared before the early return below, so a touch made while shooting is not allowed is
    // dropped rather than acted on later.
    buttonPressed_ = buttonReleased_ = false;
    CameraManager* cameras = CameraManager::Instance();
    // Covers a camera manager that did not exist yet when this component was created.
    if (cameras && !cameras->archeryArrowDrew) cameras->archeryArrowDrew = [] { return arrowDrew; };
    if (!cameras || cameras->IsWaiting() || !allowShoot) return;

    // Needs an earlier draw. Shoot only starts the launch clip; the arrow leaves when that clip
    // reaches its launch event.
    if (HeldBow() && released && arrowDrew) {
        FireTrigger("Shoot Arrow");
        currentBow->Shoot();
        SetHandReach(0);
        arrowDrew = false;
        // The manager is looked up again when the delay ends, as it may have gone by then.
        Extensions::DelayedAction(*this, [] {
            if (CameraManager* c = CameraManager::Instance()) c->SwitchArcheryTargetCam();
        }, kTargetViewDelay);
    }
    if (HeldBow() && pressed) {
        arrowDrew = true;
        FireTrigger("Draw Arrow");
        SetHandReach(1);
        currentBow->Prepare();
    }
}

}  // namespace Tovak::Quadrel
