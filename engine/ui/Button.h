#pragma once

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

// Raises `clicked` when clicked or submitted while interactable.
class Button : public Selectable {
public:
    Button() = default;
    Button(const Button& other) : Selectable(other), clicked(other.clicked) {}
    Event<> clicked;

protected:
    void OnClicked(PointerEvent&) override {
        if (IsInteractable()) clicked.Invoke();
    }
    void OnSubmitted() override {
        if (IsInteractable()) clicked.Invoke();
    }
};

}  // namespace engine::ui
