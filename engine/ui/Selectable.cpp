/*
 * Keeps the list of enabled controls, works out a control's state and colour, and finds the
 * control that a direction leads to. Pointer and selection events set flags and call Repaint,
 * which asks state() for the single state that counts and colours the target graphic. Neighbour
 * either follows explicit links or scores the controls in the shared list by where their
 * rectangles lie. OnEnabled fills that list and OnDisabled empties it, so overrides need to call
 * the base versions.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/UiGraphic.h"

namespace engine::ui {

namespace {
std::vector<Selectable*>& Registry() {
    // Allocated once and not freed, so a control destroyed during program exit can still erase
    // itself from it.
    static std::vector<Selectable*>* all = new std::vector<Selectable*>();
    return *all;
}
glm::vec2 Dir(MoveDirection d) {
    switch (d) {
        case MoveDirection::Up: return {0, 1};
        case MoveDirection::Down: return {0, -1};
        case MoveDirection::Left: return {-1, 0};
        case MoveDirection::Right: return {1, 0};
    }
    return {0, 0};
}
}  // namespace

// The hover, press and selection flags start false in the copy, which joins the registry through
// its own OnEnabled.
Selectable::Selectable(const Selectable& other)
    : UiReceiver(other), navigation(other.navigation), up(other.up), down(other.down), left(other.left),
      right(other.right), targetGraphic(other.targetGraphic), normalColor(other.normalColor),
      highlightedColor(other.highlightedColor), pressedColor(other.pressedColor), selectedColor(other.selectedColor),
      disabledColor(other.disabledColor), interactable_(other.interactable_) {}

Selectable::~Selectable() { std::erase(Registry(), this); }

const std::vector<Selectable*>& Selectable::All() { return Registry(); }

void Selectable::OnEnabled() {
    if (std::find(Registry().begin(), Registry().end(), this) == Registry().end()) Registry().push_back(this);
    Repaint();
}
void Selectable::OnDisabled() {
    std::erase(Registry(), this);
    // Cleared without repainting; OnEnabled repaints, so a control that returns does not show an
    // old hover or press.
    hovered_ = pressed_ = selected_ = false;
}

void Selectable::SetInteractable(bool on) {
    interactable_ = on;
    Repaint();
}

bool Selectable::IsInteractable() const {
    if (!interactable_) return false;
    // Walks from this object to the root. One enabled group that is not interactable refuses,
    // while a group that ignores its parents ends the walk after its own check.
    for (const SceneObject* o = &sceneObject(); o; o = o->Parent())
        if (const PanelGroup* g = o->Find<PanelGroup>(); g && g->enabled()) {
            if (!g->interactable()) return false;
            if (g->ignoreParentGroups()) break;
        }
    return true;
}

Selectable::State Selectable::state() const {
    if (!IsInteractable()) return State::Disabled;
    // The order is the priority: a control that is both selected and hovered shows as Selected.
    if (pressed_) return State::Pressed;
    if (selected_) return State::Selected;
    if (hovered_) return State::Highlighted;
    return State::Normal;
}

void Selectable::Repaint() {
    UiGraphic* g = targetGraphic.Get();
    if (!g) return;
    switch (state()) {
        case State::Normal: g->SetColor(normalColor); break;
        case State::Highlighted: g->SetColor(highlightedColor); break;
        case State::Pressed: g->SetColor(pressedColor); break;
        case State::Selected: g->SetColor(selectedColor); break;
        case State::Disabled: g->SetColor(disabledColor); break;
    }
}

Selectable* Selectable::Neighbour(MoveDirection d) const {
    if (navigation == Navigation::None) return nullptr;
    if (navigation == Navigation::Explicit) {
        // A link to a control that cannot be selected now leads on through that control's
        // own link the same way (a separator row in a list is stepped over).
        const Selectable* at = this;
        // The hop limit ends chains that loop without coming back to this control, such as two
        // unusable ones linked to each other.
        for (std::size_t hops = 0; hops <= Registry().size(); ++hops) {
            const Ref<Selectable>& pick = d == MoveDirection::Up ? at->up : d == MoveDirection::Down ? at->down : d == MoveDirection::Left ? at->left : at->right;
            Selectable* s = pick.Get();
            if (!s || s == this) return nullptr;
            if (s->IsRunning() && s->IsInteractable()) return s;
            if (s->navigation != Navigation::Explicit) return nullptr;
            at = s;
        }
        return nullptr;
    }
    const bool horizontalMove = d == MoveDirection::Left || d == MoveDirection::Right;
    if ((navigation == Navigation::Horizontal && !horizontalMove) || (navigation == Navigation::Vertical && horizontalMove)) return nullptr;
    const ScreenRect* mine = Find<ScreenRect>();
    if (!mine) return nullptr;
    Canvas::LayoutAll();  // candidates may sit on other canvases
    const glm::vec2 from = mine->screenRect().centre(), dir = Dir(d);
    Selectable* best = nullptr;
    float bestScore = 0.0f;
    for (Selectable* s : Registry()) {
        if (s == this || !s->IsRunning() || !s->IsInteractable() || s->navigation == Navigation::None) continue;
        const ScreenRect* r = s->Find<ScreenRect>();
        if (!r) continue;
        const glm::vec2 v = r->screenRect().centre() - from;
        const float along = glm::dot(v, dir);
        // Drops controls level with or behind this one, and also those with the same centre, for
        // which the score would divide by 0.
        if (along <= 0.0f) continue;
        // Nearer and straighter ahead wins: cos(angle) / distance.
        const float score = along / glm::dot(v, v);
        // 100 pixels straight ahead scores 0.01, and 100 ahead but 100 aside scores 0.005. On a
        // tie the control registered earlier stays.
        if (score > bestScore) {
            bestScore = score;
            best = s;
        }
    }
    return best;
}

}  // namespace engine::ui
