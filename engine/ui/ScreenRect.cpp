/*
 * Keeps a rectangle's layout values (anchors, pivot, offset, extra size, scale) and tells its
 * canvas when they change. The setters refuse values that are not finite, store the rest and mark
 * the element changed, or just moved when the size is not affected. The canvas settles the screen
 * rectangle separately, so code that reads it right after a setter needs a layout first. The
 * canvas and the components beside the rectangle are looked up once and kept until a counter or a
 * stale flag says otherwise.
 */
#include "engine/ui/ScreenRect.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ChildLayout.h"
#include "engine/ui/ClipArea.h"
#include "engine/ui/LayoutHints.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/SizeFitter.h"
#include "engine/ui/UiGraphic.h"

namespace engine::ui {

namespace {
bool Finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

// The kept canvas and parts are left out, as they belong to the other element's place in the tree.
ScreenRect::ScreenRect(const ScreenRect& other)
    : Transform(other),
      anchorLow_(other.anchorLow_), anchorHigh_(other.anchorHigh_), pivot_(other.pivot_),
      anchorOffset_(other.anchorOffset_), extraSize_(other.extraSize_), scale_(other.scale_),
      size_(other.size_), parentSize_(other.parentSize_), writtenPosition_(other.writtenPosition_),
      writtenScale_(other.writtenScale_) {}

ScreenRect& ScreenRect::Create(std::string name, Transform* parent) {
    // The object is created with a ScreenRect as its transform, which is what makes the cast below
    // valid.
    Ref<SceneObject> o = SceneObject::CreateWith<ScreenRect>(std::move(name), parent);
    return static_cast<ScreenRect&>(o->transform());
}

bool ScreenRect::Refuse(glm::vec2 v, const char* what) const {
    if (Finite(v)) return false;
    Log::Warning(std::string("A screen rectangle refused a ") + what + " that is not a number", this);
    return true;
}

void ScreenRect::SetAnchors(glm::vec2 min, glm::vec2 max) {
    if (Refuse(min, "minimum anchor") || Refuse(max, "maximum anchor")) return;
    anchorLow_ = glm::clamp(min, 0.0f, 1.0f);
    // A high anchor below the low one is raised to it: 0.8 and 0.2 become 0.8 and 0.8.
    anchorHigh_ = glm::max(glm::clamp(max, 0.0f, 1.0f), anchorLow_);
    MarkChanged();
}

void ScreenRect::SetPivot(glm::vec2 v) {
    if (Refuse(v, "pivot")) return;
    pivot_ = v;
    MarkChanged();
}

void ScreenRect::SetAnchorOffset(glm::vec2 v) {
    if (Refuse(v, "position")) return;
    anchorOffset_ = v;
    MarkMoved();
}

void ScreenRect::SetExtraSize(glm::vec2 v) {
    if (Refuse(v, "size")) return;
    extraSize_ = v;
    MarkChanged();
}

void ScreenRect::Fill(glm::vec2 insetMin, glm::vec2 insetMax) {
    anchorLow_ = glm::vec2(0.0f);
    anchorHigh_ = glm::vec2(1.0f);
    // Insets of 10 on every side give corners 10 and -10, so an extra size of -20: the rectangle
    // is 20 smaller than its parent each way.
    SetCorners(insetMin, -insetMax);
}

void ScreenRect::SetSize(glm::vec2 size) {
    if (Refuse(size, "size")) return;
    if (size.x < 0 || size.y < 0) {
        Log::Warning("A screen rectangle's size below 0 was set to 0", this);
        size = glm::max(size, glm::vec2(0.0f));
    }
    // The anchors already give part of the size: in a parent 200 wide, anchors 0.25 and 0.75 give
    // 100, so a width of 150 needs 50 extra.
    extraSize_ = size - (anchorHigh_ - anchorLow_) * parentSize_;
    size_ = size;
    MarkChanged();
}

// With offset 10, extra size 100 and pivot 0.25 the corners are -15 and 85; SetCorners turns them
// back into the same offset and size.
glm::vec2 ScreenRect::cornerLow() const { return anchorOffset_ - extraSize_ * pivot_; }
glm::vec2 ScreenRect::cornerHigh() const { return anchorOffset_ + extraSize_ * (glm::vec2(1.0f) - pivot_); }

void ScreenRect::SetCorners(glm::vec2 min, glm::vec2 max) {
    if (Refuse(min, "offset") || Refuse(max, "offset")) return;
    extraSize_ = max - min;
    anchorOffset_ = min + extraSize_ * pivot_;
    MarkChanged();
}

void ScreenRect::SetScale(glm::vec2 s) {
    if (Refuse(s, "scale")) return;
    scale_ = s;
    MarkChanged();
}

std::array<glm::vec2, 4> ScreenRect::WorldCorners() const {
    const glm::vec2 a = screen_.min, b = screen_.max();
    return {a, glm::vec2(a.x, b.y), b, glm::vec2(b.x, a.y)};
}

glm::vec2 ScreenRect::ScreenToLocal(glm::vec2 p) const {
    // A zero scale counts as 1 here, to keep the division finite.
    const glm::vec2 s(pixelScale_.x != 0 ? pixelScale_.x : 1.0f, pixelScale_.y != 0 ? pixelScale_.y : 1.0f);
    return (p - pivotScreen_) / s;
}

ScreenRect* ScreenRect::ParentRect() const {
    SceneObject* p = sceneObject().Parent();
    return p ? dynamic_cast<ScreenRect*>(&p->transform()) : nullptr;
}

bool ScreenRect::MoveUnder(ScreenRect* parent, bool keepLocalLayout) {
    // screen_ is read next and has to be up to date, or the element would land at an old place.
    if (!keepLocalLayout) Canvas::LayoutAll();
    const PixelRect before = screen_;
    if (!transform().SetParent(parent, false)) return false;
    if (!keepLocalLayout && parent) {
        // Same place on the screen: fixed anchors at the parent's centre, offsets from there.
        Canvas::LayoutAll();
        // Screen pixels go back to local units: 200 pixels under a parent scale of 2 and an own
        // scale of 1 are 100. The offset further down is divided by the parent's scale alone, as
        // it is counted in the parent's units.
        const glm::vec2 ps = parent->pixelScale_ * scale_;
        const glm::vec2 size = ps.x != 0 && ps.y != 0 ? before.size / ps : before.size;
        anchorLow_ = anchorHigh_ = glm::vec2(0.5f);
        extraSize_ = size;
        const glm::vec2 pivotScreen = before.min + before.size * pivot_;
        const glm::vec2 centre = parent->screen_.centre();
        anchorOffset_ = (pivotScreen - centre) / glm::max(parent->pixelScale_, glm::vec2(1e-6f));
    }
    MarkChanged();
    return true;
}

void ScreenRect::LayoutNow() {
    if (Canvas* c = canvas()) c->LayoutNow();
}

Canvas* ScreenRect::canvas() const {
    // Every change of a value asks for it, so the walk up to the root is not done each time.
    const std::uint64_t moves = Transform::HierarchyMoves(), canvases = Canvas::changes_;
    if (moves != canvasAtMoves_ || canvases != canvasAtCanvases_) {
        // The outermost running canvas: nested canvases are laid out as part of it.
        Canvas* found = nullptr;
        // Walks to the root without stopping, so the last running canvas found is the outermost. A
        // null result is kept too.
        for (SceneObject* o = &sceneObject(); o; o = o->Parent())
            if (Canvas* c = o->Find<Canvas>(); c && c->IsRunning()) found = c;
        canvas_ = found;
        canvasAtMoves_ = moves;
        canvasAtCanvases_ = canvases;
    }
    return canvas_;
}

void ScreenRect::MarkChanged() {
    if (!IsAttached()) return;
    if (Canvas* c = canvas()) c->MarkChanged(*this);
}

void ScreenRect::MarkMoved() {
    if (!IsAttached()) return;
    if (Canvas* c = canvas()) c->MarkMoved(*this);
}

void ScreenRect::MarkTreeChanged() {
    if (!IsAttached()) return;
    if (Canvas* c = canvas()) c->MarkTreeChanged();
}

const ScreenRect::Parts& ScreenRect::parts() {
    if (partsStale_) {
        partsStale_ = false;
        parts_ = {};
        // The registry's kept answers, not dynamic casts, and no list of components unless
        // one of the parts is switched off: a new list of rows asks this of thousands of
        // elements at once.
        const SceneObject& o = sceneObject();
        // True when a kind is missing or its component is enabled, so the quick answer can stand.
        auto first = [](auto* part) { return !part || part->enabled(); };
        parts_ = {o.Find<UiGraphic>(), o.Find<ChildLayout>(), o.Find<LayoutHints>(), o.Find<SizeFitter>(),
                  o.Find<PanelGroup>(), o.Find<ClipArea>()};
        if (first(parts_.graphic) && first(parts_.layout) && first(parts_.hints) && first(parts_.fitter) &&
            first(parts_.group) && first(parts_.clip))
            return parts_;
        // A switched-off component may stand before an enabled one of the same kind, so the first
        // enabled of each kind is taken.
        parts_ = {};
        for (Component* c : sceneObject().Components()) {
            if (!c->enabled() || c->IsDestroyed()) continue;
            if (auto* g = c->As<UiGraphic>(); g && !parts_.graphic) parts_.graphic = g;
            else if (auto* l = c->As<ChildLayout>(); l && !parts_.layout) parts_.layout = l;
            else if (auto* h = c->As<LayoutHints>(); h && !parts_.hints) parts_.hints = h;
            else if (auto* f = c->As<SizeFitter>(); f && !parts_.fitter) parts_.fitter = f;
            else if (auto* pg = c->As<PanelGroup>(); pg && !parts_.group) parts_.group = pg;
            else if (auto* clip = c->As<ClipArea>(); clip && !parts_.clip) parts_.clip = clip;
        }
    }
    return parts_;
}

void ScreenRect::OnEnabled() { PartsChanged(); }
void ScreenRect::OnDisabled() { MarkTreeChanged(); }

void ScreenRect::OnPoseChanged() {
    // Settling changes poses itself; marking the element then would ask for another layout because
    // of the layout.
    if (!Canvas::settling_) MarkChanged();
}

void ScreenRect::OnLocalValuesSet() {
    // Settling writes the local values itself; anything else is a move from outside, which
    // leaves the size alone unless the scale changed too.
    if (!Canvas::settling_) {
        if (glm::vec2(LocalScale()) == writtenScale_) MarkMoved();
        else MarkChanged();
    }
    MarkPoseChanged(false);
}

void ScreenRect::OnParentChanged() {
    // Under a new parent the local layout stays as it was: what settling wrote is taken as
    // written, not as a move from outside.
    writtenPosition_ = glm::vec2(LocalPosition());
    writtenScale_ = glm::vec2(LocalScale());
    // The element may now be under another canvas, and the settings handed down from above may
    // differ.
    MarkTreeChanged();
}

}  // namespace engine::ui
