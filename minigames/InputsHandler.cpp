/*
 * Polls the mouse or the first touch each frame, finds the 2D collider under it and compares that
 * object's name with the known buttons. The pressed state lives in each button's isBegan and in
 * lastClickedBtn, which a slide off the button clears. On release, a button still held there has
 * its message sent to the Events component on eventOb.
 */
#include "minigames/InputsHandler.h"

#include "engine/audio/SoundSource.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics2d/Stage2D.h"
#include "media/PlatformChecker.h"
#include "minigames/ArabicButton.h"
#include "minigames/Events.h"
#include "minigames/HierrachyManager.h"

using engine::SceneObject;
using engine::input::Input;

void InputsHandler::OnFirstFrame() {
    isMobile = PlatformChecker::IsAndroid() || PlatformChecker::IsIOS();
    if (!cam) cam = engine::camera::Camera::Primary();
    // This default comes from cam, so cam has to be settled first.
    if (!eventOb && cam) eventOb = &cam->sceneObject();
    if (buttons.empty())
        for (SceneObject* b : HierrachyManager::FindAllActiveTagged("UIButton")) buttons.emplace_back(b);
    // An Events added while the scene was built is kept, along with the fields set on it.
    if (!Find<Events>()) sceneObject().Add<Events>();
}

void InputsHandler::OnFrame() {
    if (Input::Pressed(engine::input::Key::Escape) && !escapeEventName.empty()) Send(escapeEventName, nullptr);
    if (isMobile) OnScreenTouch();
    else OnMouseClick();
}

SceneObject* InputsHandler::HitUnderPointer(glm::vec2 screen) const {
    if (!cam) return nullptr;
    // The third value is the distance from the camera to the plane z = 0: a camera at z = -10
    // gives 10.
    const glm::vec3 world = cam->WorldFromScreen({screen, -cam->transform().Position().z});
    engine::physics2d::Stage2D::PlaceNow();
    auto* hit = engine::physics2d::Stage2D::PointTestFirst({world.x, world.y});
    return hit ? &hit->sceneObject() : nullptr;
}

void InputsHandler::OnScreenTouch() {
    const auto touches = Input::Touches();
    if (touches.empty()) return;
    const auto& touch = touches.front();
    using Phase = engine::input::TouchPoint::Phase;
    // Only the first touch counts. Began and Moved both test what lies under the finger, but only
    // Moved may cancel a held button.
    if (touch.phase == Phase::Began || touch.phase == Phase::Moved)
        ScreenClickHandle(HitUnderPointer(touch.position), touch.phase == Phase::Began);
    else if (touch.phase == Phase::Ended)
        ScreenClickEndedHandle();
}

void InputsHandler::OnMouseClick() {
    SceneObject* hit = HitUnderPointer(Input::MousePosition());
    if (hit) {
        if (Input::MousePressed(0)) {
            ScreenClickHandle(hit, true);
            mouseClickStarted = true;
        } else if (mouseClickStarted) {
            // Runs only while a press is under way; without mouseClickStarted, merely hovering
            // over a button would press it.
            ScreenClickHandle(hit, false);
        }
    } else {
        ScreenClickHandle(nullptr, false);
    }
    // The hit test above has already run for this frame, so a pointer released off the button has
    // cancelled it and the ended handler finds nothing to send.
    if (Input::MouseReleased(0) && mouseClickStarted) {
        ScreenClickEndedHandle();
        mouseClickStarted = false;
    }
}

// Buttons are matched by object name, so two buttons with the same name would react together. A
// null hit gives an empty name, which cancels held buttons when began is false.
void InputsHandler::ScreenClickHandle(SceneObject* hit, bool began) {
    const std::string hitName = hit ? hit->name() : std::string();
    for (const auto& object : buttons) {
        if (!object) continue;
        auto* button = object->Find<ArabicButton>();
        if (!button) continue;
        if (object->name() == hitName) {
            // A button that stays held is skipped, so its sound plays once per press and not on
            // every frame.
            if (button->isBegan) continue;
            button->isBegan = true;
            lastClickedBtn = object;
            button->ShowIcon(button->hoverIcon);
            if (button->clickReleaseSFx) {
                auto* source = object->Find<engine::audio::SoundSource>();
                if (!source) source = &object->Add<engine::audio::SoundSource>();
                source->PlayOnce(button->clickReleaseSFx);
            }
        } else if (!began && button->isBegan) {
            button->isBegan = false;
            lastClickedBtn = nullptr;
            button->ShowIcon(button->normalIcon);
        }
    }
}

void InputsHandler::ScreenClickEndedHandle() {
    if (!lastClickedBtn) return;
    auto* button = lastClickedBtn->Find<ArabicButton>();
    if (button) {
        button->isBegan = false;
        if (button->resetIconOnRelease && button->normalIcon) button->ShowIcon(button->normalIcon);
        if (button->message.empty())
            engine::Log::Warning("empty message on <i>" + lastClickedBtn->name() + "</i>click", this);
        else
            Send(button->message, button->messageObject.Get());
    }
    lastClickedBtn = nullptr;
}

void InputsHandler::Send(const std::string& action, SceneObject* argument) {
    if (!eventOb) return;
    if (auto* events = eventOb->Find<Events>()) events->Run(action, argument);
    else engine::Log::Warning("InputsHandler: " + eventOb->name() + " takes no actions", this);
}
