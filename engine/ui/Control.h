#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "engine/graphics/Color.h"
#include "engine/ui/UiReceiver.h"

namespace engine::ui {

class UiGraphic;

// A control that can be selected and reached by navigation: buttons, toggles, text inputs,
// scroll bars, drop-downs. Its target graphic takes the colour of its state.
class Control : public UiReceiver {
public:
    enum class Navigation { None, Horizontal, Vertical, Automatic, Explicit };
    enum class State { Resting, Hovered, Pressed, Focused, Off };

    Navigation navigation = Navigation::Automatic;
    Ref<Control> up, down, left, right;  // Explicit navigation
    Ref<UiGraphic> tinted;
    graphics::Color restTint = graphics::Color::White();
    graphics::Color hoverTint{0.96f, 0.96f, 0.96f, 1};
    graphics::Color pressTint{0.78f, 0.78f, 0.78f, 1};
    graphics::Color focusTint{0.96f, 0.96f, 0.96f, 1};
    graphics::Color offTint{0.78f, 0.78f, 0.78f, 0.5f};

    bool usable() const { return usable_; }
    void SetUsable(bool on);
    // Interactable itself and not inside a panel group that is not.
    bool IsUsable() const;
    State state() const;

    // The selectable that navigation reaches from here, or null.
    Control* Neighbour(MoveDirection d) const;
    Control* Below() const { return Neighbour(MoveDirection::Down); }
    Control* Above() const { return Neighbour(MoveDirection::Up); }

    static const std::vector<Control*>& All();  // enabled and active ones

protected:
    explicit Control(std::uint32_t more = 0) : UiReceiver(Hover | Press | Click | Selection | Submit | Move | more) {}
    Control(const Control& other);
    ~Control() override;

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
    bool usable_ = true;
    bool hovered_ = false, pressed_ = false, selected_ = false;
};

}  // namespace engine::ui
