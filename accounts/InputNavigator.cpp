#include "accounts/InputNavigator.h"

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Control.h"
#include "engine/ui/TextInput.h"

using engine::input::Input;

void InputNavigator::OnFirstFrame() { system = engine::ui::UiEvents::Current(); }

void InputNavigator::OnFrame() {
    _keyDown = false;
    if (!Input::AnyPressed()) return;
    for (auto key : NavigationKeys) _keyDown = _keyDown || Input::Pressed(key);
    if (!_keyDown || !system) return;
    engine::SceneObject* selected = system->selected();
    auto* current = selected ? selected->Find<engine::ui::Control>() : nullptr;
    engine::ui::Control* next = current ? current->Below() : nullptr;
    if (next) {
        if (next->sceneObject().Find<engine::ui::TextInput>()) system->Click(next->sceneObject());
        system->SetSelected(&next->sceneObject());
    } else {
        system->SetSelected(system->firstSelected.Get());
    }
}
