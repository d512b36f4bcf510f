/*
 * Decides when a tree of screen rectangles must be laid out again and how much of it to work out.
 * Changes are noted against node indices from the last walk; Settle then walks the tree anew,
 * solves all of it, or solves just the noted nodes. Running canvases register themselves, and
 * LayoutAll settles the outermost ones in the layout phase, while DrawList settles on demand
 * before reading the nodes. Indices and node pointers hold only for the tree as last walked, which
 * is why treeDirty_ overrides all finer notes.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Systems.h"
#include "engine/input/Input.h"
#include "engine/ui/ChildLayout.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/LayoutHints.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/ScreenScaler.h"
#include "engine/ui/SizeFitter.h"
#include "engine/ui/UiGraphic.h"

namespace engine::ui {

namespace {
// Holds plain pointers without owning them: a canvas enters when enabled and must leave when
// disabled or destroyed.
std::vector<Canvas*>& Registry() {
    static std::vector<Canvas*>* all = new std::vector<Canvas*>();
    return *all;
}

// A component that is switched off counts as absent, so callers need a single null test.
template <class T>
T* Enabled(SceneObject& o) {
    T* t = o.Find<T>();
    return t && t->enabled() ? t : nullptr;
}
}  // namespace

Canvas::Canvas() = default;
// The walked nodes and the notes are not copied, because they point at the source's own children.
Canvas::Canvas(const Canvas& other) : Component(other), mode(other.mode), sortOrder_(other.sortOrder_) {}
Canvas::~Canvas() {
    std::erase(Registry(), this);
    ++changes_;
}

void Canvas::SetSortOrder(int order) {
    sortOrder_ = order;
    MarkChanged();
}

namespace {
// Separate bits, so one rectangle can be noted as both changed and moved before the next settle.
constexpr std::uint8_t kNotedChanged = 1, kNotedMoved = 2;
}

void Canvas::MarkChanged(ScreenRect& rect) { Note(rect, kNotedChanged); }
void Canvas::MarkMoved(ScreenRect& rect) { Note(rect, kNotedMoved); }

// Records one change at the finest level that still pays. The first note after a settle starts a
// fresh set; dirty_ is set before the early returns, so LayoutNow settles even when no single node
// could be noted.
void Canvas::Note(ScreenRect& rect, std::uint8_t what) {
    if (!dirty_) {
        ClearNotes();
        solveAll_ = false;
    }
    dirty_ = true;
    if (solveAll_) return;
    const std::uint32_t k = rect.nodeIndex_;
    if (treeDirty_ || k >= nodes_.size() || nodes_[k].rect != &rect) {
        // Not in the tree as walked (switched off, or walked by another canvas): settle all.
        solveAll_ = true;
        return;
    }
    // The mark keeps a node from entering the same list twice, so the list sizes below count
    // distinct nodes.
    if (marks_[k] & what) return;
    // Up to 32 changed nodes are listed; the 33rd switches to a full solve.
    if (what == kNotedChanged && changed_.size() >= 32) {
        solveAll_ = true;  // many changes at once: one pass over everything is cheaper
        return;
    }
    // Moves are cheap to carry out one by one (a sort moves every row of a list), until
    // they are most of the tree.
    if (what == kNotedMoved && moved_.size() * 2 > nodes_.size()) {
        // With 100 nodes, 51 moves are listed and the 52nd gets here, since 51 * 2 exceeds 100.
        solveAll_ = true;
        return;
    }
    marks_[k] |= what;
    (what == kNotedChanged ? changed_ : moved_).push_back(k);
}

// Resets the marks of listed nodes only, so the cost follows the number of notes and not the size
// of the tree. The bounds test covers indices noted before the tree changed size.
void Canvas::ClearNotes() {
    for (const auto* list : {&changed_, &moved_})
        for (std::uint32_t k : *list)
            if (k < marks_.size()) marks_[k] = 0;
    changed_.clear();
    moved_.clear();
}

void Canvas::OnEnabled() {
    // Function statics register both passes once, when the first canvas is enabled. Whichever runs
    // second does real work only for canvases that need settling again by then.
    static const SystemId settling = Systems::Add(Phase::Layout, kLayoutSettleOrder, [] { Canvas::LayoutAll(); });
    static const SystemId resettling = Systems::Add(Phase::Layout, kLayoutResettleOrder, [] { Canvas::LayoutAll(); });
    (void)settling;
    (void)resettling;
    if (std::find(Registry().begin(), Registry().end(), this) == Registry().end()) Registry().push_back(this);
    ++changes_;
    MarkTreeChanged();
}
// The nodes hold plain pointers into the tree, so they are dropped here and a new walk is required
// before they are used again.
void Canvas::OnDisabled() {
    std::erase(Registry(), this);
    ++changes_;
    nodes_.clear();
    graphics_.clear();
    treeDirty_ = true;
}

// Returns the outermost running canvases, highest sort order first; equal orders keep the order in
// which they were registered. A canvas under one that is not running counts as outermost itself.
std::vector<Canvas*> Canvas::All() {
    std::vector<Canvas*> roots;
    for (Canvas* c : Registry()) {
        // A canvas inside another is laid out, drawn and hit as part of it.
        const SceneObject* up = c->sceneObject().Parent();
        bool nested = false;
        for (; up && !nested; up = up->Parent())
            if (Canvas* above = up->Find<Canvas>(); above && above->IsRunning()) nested = true;
        if (!nested && c->IsRunning()) roots.push_back(c);
    }
    std::stable_sort(roots.begin(), roots.end(), [](Canvas* a, Canvas* b) { return a->sortOrder_ > b->sortOrder_; });
    return roots;
}

void Canvas::LayoutAll() {
    for (Canvas* c : All()) c->LayoutNow();
}

void Canvas::LayoutNow() {
    // A canvas inside another is settled as part of the outermost one.
    if (sceneObject().Parent())
        if (auto* own = dynamic_cast<ScreenRect*>(&transform()))
            if (Canvas* outer = own->canvas(); outer && outer != this) {
                outer->LayoutNow();
                return;
            }
    // A resized screen or a moved camera sends no note, so both are compared here with what the
    // last Settle stored.
    if (mode != Mode::World && ScreenArea() != lastArea_) MarkChanged();
    if (mode == Mode::ScreenCamera)
        if (camera::Camera* c = EventCamera(); c && c->transform().ChangeCount() != lastCameraPose_) MarkChanged();
    if (dirty_) Settle();
}

// Turns a screen point into the canvas's own coordinates. In world mode it meets the camera ray
// with the canvas plane: if the plane lies 10 units away along its normal and `facing` is 0.5, the
// hit is 20 along the ray. There is no result without a camera, for a ray almost parallel to the
// plane, or for a plane behind the ray's origin.
std::optional<glm::vec2> Canvas::LayoutPoint(glm::vec2 p) const {
    if (mode != Mode::World) return p;
    camera::Camera* c = EventCamera();
    if (!c) return std::nullopt;
    const camera::Ray ray = c->RayFromScreen(p);
    const Transform& t = transform();
    const glm::vec3 normal = t.Forward(), origin = t.Position();
    const float facing = glm::dot(ray.direction, normal);
    if (std::abs(facing) < 1e-6f) return std::nullopt;
    const float distance = glm::dot(origin - ray.origin, normal) / facing;
    if (distance < 0) return std::nullopt;
    return glm::vec2(t.PointToLocal(ray.At(distance)));
}

std::vector<UiGraphic*> Canvas::DrawList() {
    LayoutNow();
    std::vector<UiGraphic*> out;
    out.reserve(graphics_.size());
    for (std::uint32_t i : graphics_) out.push_back(nodes_[i].graphic);
    return out;
}

// Only a world canvas falls back to the primary camera; a camera canvas without a running camera
// gets null, and ScreenArea then uses the whole screen.
camera::Camera* Canvas::EventCamera() const {
    if (mode == Mode::ScreenOverlay) return nullptr;
    if (camera::Camera* c = camera.Get(); c && c->IsRunning()) return c;
    return mode == Mode::World ? camera::Camera::Primary() : nullptr;
}

PixelRect Canvas::ScreenArea() const {
    if (mode == Mode::ScreenCamera)
        if (camera::Camera* c = EventCamera()) {
            const glm::vec2 screen(camera::Camera::ScreenSize());
            const camera::ViewportRect& v = c->viewport;
            // The viewport is in fractions of the screen: x = 0.5 and width = 0.5 on a 1920 wide
            // screen give an area starting at 960 and 960 wide.
            return {glm::vec2(v.x, v.y) * screen, glm::vec2(v.width, v.height) * screen};
        }
    return {glm::vec2(0.0f), glm::vec2(input::Input::ScreenSize())};
}

void Canvas::Settle() {
    dirty_ = false;
    ++layoutCount_;
    lastArea_ = mode == Mode::World ? PixelRect{} : ScreenArea();
    camera::Camera* cam = mode == Mode::ScreenCamera ? EventCamera() : nullptr;
    lastCameraPose_ = cam ? cam->transform().ChangeCount() : 0;
    // A world canvas has no screen area of its own, so its scaler works from the full screen size.
    const glm::vec2 screen = mode == Mode::World ? glm::vec2(input::Input::ScreenSize()) : lastArea_.size;
    ScreenScaler* scaler = Enabled<ScreenScaler>(sceneObject());
    scaleFactor_ = scaler ? scaler->FactorFor(screen) : 1.0f;
    auto* rootRect = dynamic_cast<ScreenRect*>(&transform());
    // Nothing can be laid out here, so the old tree is dropped and the next settle must walk.
    // dirty_ is already false, so the warning is not repeated each frame unless something marks
    // the canvas again.
    if (!rootRect || !sceneObject().IsActive()) {
        if (!rootRect) Log::Warning("A canvas needs a screen rectangle as its transform", this);
        nodes_.clear();
        graphics_.clear();
        treeDirty_ = true;
        return;
    }
    // Most changes are values (a size, a place, a text): the tree walked last time still
    // holds, and only the sizes and rectangles are worked out again.
    if (treeDirty_) {
        // The walk comes first because the solve runs over the range of nodes it produces.
        Walk();
        Solve(0, nodes_.size());
    } else if (solveAll_) {
        Solve(0, nodes_.size());
    } else {
        SolveChanged();
    }
    ClearNotes();
    solveAll_ = false;
}

}  // namespace engine::ui
