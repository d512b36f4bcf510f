#pragma once
// Moves the focus of a form to the next control below when a navigation key (Tab) goes down;
// a text input reached so opens for typing.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/input/Key.h"
#include "engine/ui/UiEvents.h"

class InputNavigator : public engine::Component {
public:
    engine::Ref<engine::ui::UiEvents> system;
    std::vector<engine::input::Key> NavigationKeys{engine::input::Key::Tab};
    bool _keyDown = false;

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
};
