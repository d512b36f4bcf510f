#pragma once

#include "engine/core/Event.h"
#include "engine/ui/Control.h"

namespace engine::ui {

// Raises `clicked` when clicked or submitted while usable.
class Button : public Control {
public:
    Button() = default;
    Button(const Button& other) : Control(other), clicked(other.clicked) {}
    Event<> clicked;

protected:
    void OnClicked(PointerEvent&) override {
        if (IsUsable()) clicked.Invoke();
    }
    void OnSubmitted() override {
        if (IsUsable()) clicked.Invoke();
    }
};

}  // namespace engine::ui
