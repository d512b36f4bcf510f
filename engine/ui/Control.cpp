/*
 * Keeps one shared list of enabled controls, derives each control's state from its flags and the
 * panel groups above it, tints a graphic to match, and finds the control a directional move leads
 * to. Controls join the list when enabled and leave it when disabled or destroyed. The state is
 * worked out afresh on each request, but the tint changes only when Repaint runs.
 */
#include "engine/ui/Control.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/UiGraphic.h"

namespace engine::ui {

namespace {
// The list is never deleted, so a control destroyed while the program exits can still take itself
// out of it.
std::vector<Control*>& Registry() {
    static std::vector<Control*>* all = new std::vector<Control*>();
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

// A copy takes the settings but not the hovered, pressed and selected flags, and is not listed
// until it is enabled.
Control::Control(const Control& other)
    : UiReceiver(other), navigation(other.navigation), up(other.up), down(other.down), left(other.left),
      right(other.right), tinted(other.tinted), restTint(other.restTint),
      hoverTint(other.hoverTint), pressTint(other.pressTint), focusTint(other.focusTint),
      offTint(other.offTint), usable_(other.usable_) {}

Control::~Control() { std::erase(Registry(), this); }

const std::vector<Control*>& Control::All() { return Registry(); }

void Control::OnEnabled() {
    // The search keeps a control from being listed twice if it is enabled again.
    if (std::find(Registry().begin(), Registry().end(), this) == Registry().end()) Registry().push_back(this);
    Repaint();
}
void Control::OnDisabled() {
    std::erase(Registry(), this);
    // Cleared so that the control does not come back hovered, pressed or selected when enabled
    // again.
    hovered_ = pressed_ = selected_ = false;
}

void Control::SetUsable(bool on) {
    usable_ = on;
    Repaint();
}

bool Control::IsUsable() const {
    if (!usable_) return false;
    for (const SceneObject* o = &sceneObject(); o; o = o->Parent())
        if (const PanelGroup* g = o->Find<PanelGroup>(); g && g->enabled()) {
            if (!g->usable()) return false;
            // A group that stands alone is still asked itself, but cuts off the groups above it:
            // an unusable outer panel does not turn off controls inside it.
            if (g->standsAlone()) break;
        }
    return true;
}

// The order of the tests is the priority: a control both selected and hovered is Focused, and
// being unusable overrides everything.
Control::State Control::state() const {
    if (!IsUsable()) return State::Off;
    if (pressed_) return State::Pressed;
    if (selected_) return State::Focused;
    if (hovered_) return State::Hovered;
    return State::Resting;
}

void Control::Repaint() {
    UiGraphic* g = tinted.Get();
    if (!g) return;
    switch (state()) {
        case State::Resting: g->SetColor(restTint); break;
        case State::Hovered: g->SetColor(hoverTint); break;
        case State::Pressed: g->SetColor(pressTint); break;
        case State::Focused: g->SetColor(focusTint); break;
        case State::Off: g->SetColor(offTint); break;
    }
}

Control* Control::Neighbour(MoveDirection d) const {
    if (navigation == Navigation::None) return nullptr;
    if (navigation == Navigation::Explicit) {
        // A link to a control that cannot be selected now leads on through that control's
        // own link the same way (a separator row in a list is stepped over).
        const Control* at = this;
        // Links among unusable controls can form a ring that never returns to this one, so the
        // hops are bounded by the size of the list.
        for (std::size_t hops = 0; hops <= Registry().size(); ++hops) {
            const Ref<Control>& pick = d == MoveDirection::Up ? at->up : d == MoveDirection::Down ? at->down : d == MoveDirection::Left ? at->left : at->right;
            Control* s = pick.Get();
            if (!s || s == this) return nullptr;
            if (s->IsRunning() && s->IsUsable()) return s;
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
    Control* best = nullptr;
    float bestScore = 0.0f;
    for (Control* s : Registry()) {
        if (s == this || !s->IsRunning() || !s->IsUsable() || s->navigation == Navigation::None) continue;
        const ScreenRect* r = s->Find<ScreenRect>();
        if (!r) continue;
        const glm::vec2 v = r->screenRect().centre() - from;
        const float along = glm::dot(v, dir);
        // Drops what is level with or behind the start. It also drops a control with the same
        // centre, which would make the division below 0 / 0.
        if (along <= 0.0f) continue;
        // Nearer and straighter ahead wins: cos(angle) / distance.
        const float score = along / glm::dot(v, v);
        // Moving right, a control at (100, 0) scores 100 / 10000 = 0.01 and beats a nearer one at
        // (60, 60) with 60 / 7200, about 0.0083. On a tie the one listed earlier stays.
        if (score > bestScore) {
            bestScore = score;
            best = s;
        }
    }
    return best;
}

}  // namespace engine::ui
