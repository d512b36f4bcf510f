#pragma once
// Reads the pointer on the 2D stage for the sprite buttons: a press on a button shows it
// pressed, sliding off cancels it, the release runs its action on the action object.

#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

class InputsHandler : public engine::Component {
public:
    engine::Ref<engine::camera::Camera> cam;
    bool isMobile = false;
    bool mouseClickStarted = false;
    engine::Ref<engine::SceneObject> lastClickedBtn;
    std::vector<engine::Ref<engine::SceneObject>> buttons;
    engine::Ref<engine::SceneObject> eventOb;
    std::string escapeEventName;

    void OnScreenTouch();
    void OnMouseClick();
    void ScreenClickHandle(engine::SceneObject* hit, bool began);
    void ScreenClickEndedHandle();

protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    engine::SceneObject* HitUnderPointer(glm::vec2 screen) const;
    void Send(const std::string& action, engine::SceneObject* argument);
};
