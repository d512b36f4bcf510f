#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "engine/graphics/Color.h"
#include "engine/ui/UiReceiver.h"

namespace engine::ui {

class UiGraphic;

// A control that can be selected and reached by navigation: buttons, toggles, text inputs,
// scroll bars, drop-downs. Its target graphic takes the colour of its state.
class Selectable : public UiReceiver {
public:
    enum class Navigation { None, Horizontal, Vertical, Automatic, Explicit };
    enum class State { Normal, Highlighted, Pressed, Selected, Disabled };

    Navigation navigation = Navigation::Automatic;
    Ref<Selectable> up, down, left, right;  // Explicit navigation
    Ref<UiGraphic> targetGraphic;
    graphics::Color normalColor = graphics::Color::White();
    graphics::Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    graphics::Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    graphics::Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    graphics::Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    bool interactable() const { return interactable_; }
    void SetInteractable(bool on);
    // Interactable itself and not inside a panel group that is not.
    bool IsInteractable() const;
    State state() const;

    // The selectable that navigation reaches from here, or null.
    Selectable* Neighbour(MoveDirection d) const;
    Selectable* Below() const { return Neighbour(MoveDirection::Down); }
    Selectable* Above() const { return Neighbour(MoveDirection::Up); }

    static const std::vector<Selectable*>& All();  // enabled and active ones

protected:
    explicit Selectable(std::uint32_t more = 0) : UiReceiver(Hover | Press | Click | Selection | Submit | Move | more) {}
    Selectable(const Selectable& other);
    ~Selectable() override;

    void OnEnabled() override;
    void OnDisabled() override;
    void OnPointerEntered(PointerEvent&) override { hovered_ = true; Repaint(); }
    void OnPointerLeft(PointerEvent&) override { hovered_ = false; Repaint(); }
    void OnPointerPressed(PointerEvent&) override { pressed_ = true; Repaint(); }
    void OnPointerReleased(PointerEvent&) override { pressed_ = false; Repaint(); }
    void OnGainedSelection() override { selected_ = true; Repaint(); }
    void OnLostSelection() override { selected_ = false; Repaint(); }
    void Repaint();

private:
    bool interactable_ = true;
    bool hovered_ = false, pressed_ = false, selected_ = false;
};

}  // namespace engine::ui
