#pragma once

#include <memory>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/UiEvents.h"
#include "tests/support/Harness.h"

namespace engine::ui::test {

// A screen-overlay canvas on an 800 x 600 scripted screen, with the event system.
class UiTest : public engine::test::EngineTest {
protected:
    UiTest() : device(std::make_shared<input::ScriptedDevice>()) {
        input::Input::UseDevice(device);
        device->SetScreen({800, 600});
        Step();
        root = &ScreenRect::Create("canvas").sceneObject();
        canvas = &root->Add<Canvas>();
        events = &SceneObject::Create("events")->Add<UiEvents>();
    }

public:
    // An element at a fixed place: lower-left corner and size in the parent's units, from
    // the parent's lower-left corner.
    ScreenRect& Element(const std::string& name, ScreenRect* parent, glm::vec2 at, glm::vec2 size) {
        auto& r = ScreenRect::Create(name, parent ? parent : &root->transform());
        r.SetAnchors({0, 0}, {0, 0});
        r.SetPivot({0, 0});
        r.SetAnchorOffset(at);
        r.SetExtraSize(size);
        return r;
    }
    Image& Picture(const std::string& name, ScreenRect* parent, glm::vec2 at, glm::vec2 size) {
        return Element(name, parent, at, size).sceneObject().Add<Image>();
    }
    ScreenRect& Root() { return *root->Find<ScreenRect>(); }

    std::shared_ptr<input::ScriptedDevice> device;
    Ref<SceneObject> root;
    Canvas* canvas = nullptr;
    UiEvents* events = nullptr;
};

}  // namespace engine::ui::test
