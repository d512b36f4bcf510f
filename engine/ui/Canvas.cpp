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
std::vector<Canvas*>& Registry() {
    static std::vector<Canvas*>* all = new std::vector<Canvas*>();
    return *all;
}

template <class T>
T* Enabled(SceneObject& o) {
    T* t = o.Find<T>();
    return t && t->enabled() ? t : nullptr;
}

bool Finite2(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

bool Counts(const Canvas::Node& n) { return !(n.hints && n.hints->outsideLayout); }

// Own size of an element whose place, but not size, a layout decides.
glm::vec2 OwnSize(const Canvas::Node& n) {
    glm::vec2 s = n.rect->extraSize();
    if (n.fitter) {
        if (n.fitter->horizontal != SizeFitter::Fit::Unconstrained)
            s.x = n.fitter->horizontal == SizeFitter::Fit::MinSize ? n.minSize.x : n.preferred.x;
        if (n.fitter->vertical != SizeFitter::Fit::Unconstrained)
            s.y = n.fitter->vertical == SizeFitter::Fit::MinSize ? n.minSize.y : n.preferred.y;
    }
    return glm::max(s, glm::vec2(0.0f));
}

int GridColumns(const GridLayout& g, std::size_t count, float width) {
    const int n = static_cast<int>(count);
    const int k = std::max(g.lineCount, 1);
    switch (g.lines) {
        case GridLayout::Lines::Columns: return k;
        case GridLayout::Lines::Rows: return std::max(1, (n + k - 1) / k);
        case GridLayout::Lines::Fit: break;
    }
    const float step = g.cellSize.x + g.cellSpacing.x;
    if (width > 0 && step > 0) return std::max(1, static_cast<int>(std::floor((width + g.cellSpacing.x) / step)));
    return std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n)))));
}

// Where along an axis a block of `used` units goes in `room` units: 0 start, 1 middle, 2 end.
float AlignOffset(int where, float room, float used) {
    const float spare = std::max(room - used, 0.0f);
    return where == 0 ? 0.0f : (where == 1 ? spare * 0.5f : spare);
}
int Column(ChildLayout::Align a) { return static_cast<int>(a) % 3; }
int Row(ChildLayout::Align a) { return static_cast<int>(a) / 3; }  // 0 top, 2 bottom
}  // namespace

Canvas::Canvas() = default;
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
constexpr std::uint8_t kNotedChanged = 1, kNotedMoved = 2;
}

void Canvas::MarkChanged(ScreenRect& rect) { Note(rect, kNotedChanged); }
void Canvas::MarkMoved(ScreenRect& rect) { Note(rect, kNotedMoved); }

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
    if (marks_[k] & what) return;
    if (what == kNotedChanged && changed_.size() >= 32) {
        solveAll_ = true;  // many changes at once: one pass over everything is cheaper
        return;
    }
    // Moves are cheap to carry out one by one (a sort moves every row of a list), until
    // they are most of the tree.
    if (what == kNotedMoved && moved_.size() * 2 > nodes_.size()) {
        solveAll_ = true;
        return;
    }
    marks_[k] |= what;
    (what == kNotedChanged ? changed_ : moved_).push_back(k);
}

void Canvas::ClearNotes() {
    for (const auto* list : {&changed_, &moved_})
        for (std::uint32_t k : *list)
            if (k < marks_.size()) marks_[k] = 0;
    changed_.clear();
    moved_.clear();
}

void Canvas::OnEnabled() {
    static const SystemId settling = Systems::Add(Phase::Layout, kLayoutSettleOrder, [] { Canvas::LayoutAll(); });
    static const SystemId resettling = Systems::Add(Phase::Layout, kLayoutResettleOrder, [] { Canvas::LayoutAll(); });
    (void)settling;
    (void)resettling;
    if (std::find(Registry().begin(), Registry().end(), this) == Registry().end()) Registry().push_back(this);
    ++changes_;
    MarkTreeChanged();
}
void Canvas::OnDisabled() {
    std::erase(Registry(), this);
    ++changes_;
    nodes_.clear();
    graphics_.clear();
    treeDirty_ = true;
}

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
    if (mode != Mode::World && ScreenArea() != lastArea_) MarkChanged();
    if (mode == Mode::ScreenCamera)
        if (camera::Camera* c = EventCamera(); c && c->transform().ChangeCount() != lastCameraPose_) MarkChanged();
    if (dirty_) Settle();
}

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
            return {glm::vec2(v.x, v.y) * screen, glm::vec2(v.width, v.height) * screen};
        }
    return {glm::vec2(0.0f), glm::vec2(input::Input::ScreenSize())};
}

void Canvas::WritePose(ScreenRect& r, bool root) {
    const glm::vec3 p = r.LocalPosition(), s = r.LocalScale();
    glm::vec3 at(root ? r.pivotScreen_ : r.localPivot_, p.z);
    glm::vec3 scale(root ? r.pixelScale_ : r.scale_, s.z);
    settling_ = true;
    if (camera::Camera* c = root && mode == Mode::ScreenCamera ? EventCamera() : nullptr) {
        // In front of the camera at cameraDistance, one local unit covering scaleFactor pixels.
        const float d = std::max(cameraDistance, c->nearDistance);
        const glm::vec3 centre = c->WorldFromScreen({r.pivotScreen_, d});
        const glm::vec3 right = c->WorldFromScreen({r.pivotScreen_ + glm::vec2(1, 0), d});
        const float perPixel = glm::length(right - centre);
        r.SetPosition(centre);
        r.SetRotation(c->transform().Rotation());
        r.SetLocalScale(glm::vec3(perPixel * scaleFactor_));
    } else {
        if (glm::vec3(p) != at) r.SetLocalPosition(at);
        if (glm::vec3(s) != scale) r.SetLocalScale(scale);
    }
    settling_ = false;
    at = glm::vec3(root ? r.pivotScreen_ : r.localPivot_, 0.0f);
    scale = glm::vec3(root ? r.pixelScale_ : r.scale_, 0.0f);
    r.writtenPosition_ = glm::vec2(at);
    r.writtenScale_ = glm::vec2(scale);
}

void Canvas::Settle() {
    dirty_ = false;
    ++layoutCount_;
    lastArea_ = mode == Mode::World ? PixelRect{} : ScreenArea();
    camera::Camera* cam = mode == Mode::ScreenCamera ? EventCamera() : nullptr;
    lastCameraPose_ = cam ? cam->transform().ChangeCount() : 0;
    const glm::vec2 screen = mode == Mode::World ? glm::vec2(input::Input::ScreenSize()) : lastArea_.size;
    ScreenScaler* scaler = Enabled<ScreenScaler>(sceneObject());
    scaleFactor_ = scaler ? scaler->FactorFor(screen) : 1.0f;
    auto* rootRect = dynamic_cast<ScreenRect*>(&transform());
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

void Canvas::Walk() {
    treeDirty_ = false;
    nodes_.clear();
    graphics_.clear();
    // Walk the tree once, in drawing order, noting what each element carries.
    struct Visit {
        SceneObject* object;
        std::int32_t parent;
    };
    // Room for every object below first: a list of a thousand rows is many thousands of
    // nodes, and growing to that step by step copies them again and again.
    std::size_t objects = 0;
    std::vector<const SceneObject*> counting{&sceneObject()};
    while (!counting.empty()) {
        const SceneObject* o = counting.back();
        counting.pop_back();
        ++objects;
        for (const auto& c : o->Children()) counting.push_back(c.get());
    }
    nodes_.reserve(objects);
    std::vector<Visit> pending{{&sceneObject(), -1}};
    while (!pending.empty()) {
        Visit v = pending.back();
        pending.pop_back();
        if (v.object == nullptr) {  // end of a subtree
            nodes_[static_cast<std::size_t>(v.parent)].end = static_cast<std::uint32_t>(nodes_.size());
            continue;
        }
        SceneObject& o = *v.object;
        auto* rect = dynamic_cast<ScreenRect*>(&o.transform());
        if (!o.IsActive() || !rect || !rect->enabled() || o.IsDestroyed()) continue;
        Node n;
        n.rect = rect;
        n.parent = v.parent;

        const ScreenRect::Parts& parts = rect->parts();
        n.graphic = parts.graphic;
        n.layout = parts.layout;
        n.hints = parts.hints;
        n.fitter = parts.fitter;
        n.clipsBelow = parts.clip != nullptr;
        if (v.parent >= 0) {
            const Node& p = nodes_[static_cast<std::size_t>(v.parent)];
            n.opacity = p.opacity;
            n.usable = p.usable;
            n.hitsPass = p.hitsPass;
        }
        if (PanelGroup* g = parts.group) {
            if (g->standsAlone()) {
                n.opacity = 1.0f;
                n.usable = true;
                n.hitsPass = false;
            }
            n.opacity *= g->opacity();
            n.usable = n.usable && g->usable();
            n.hitsPass = n.hitsPass || !g->blocksHits();
        }
        const auto index = static_cast<std::int32_t>(nodes_.size());
        rect->nodeIndex_ = static_cast<std::uint32_t>(index);
        if (n.graphic) {
            n.graphic->opacity_ = n.opacity;
            n.graphic->drawIndex_ = static_cast<int>(graphics_.size());
            graphics_.push_back(static_cast<std::uint32_t>(index));
        }
        nodes_.push_back(n);
        pending.push_back({nullptr, index});
        const auto& children = o.Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back({it->get(), index});
    }
    changed_.clear();
    moved_.clear();
    marks_.assign(nodes_.size(), 0);
}

void Canvas::Solve(std::size_t from, std::size_t to) {
    // Sizes the content asks for, from the leaves up.
    for (std::size_t i = to; i-- > from;) {
        Node& n = nodes_[i];
        n.minSize = n.preferred = n.flexible = glm::vec2(0.0f);
        n.driven = false;
        // Only a size fitter on the element, or a layout on its parent, reads these: measuring
        // the text of every label in a long list for nobody is most of the work otherwise.
        if (!n.fitter && !(n.parent >= 0 && nodes_[static_cast<std::size_t>(n.parent)].layout)) continue;
        if (n.layout) {
            kids_.clear();
            for (std::uint32_t j = static_cast<std::uint32_t>(i) + 1; j < n.end; j = nodes_[j].end)
                if (Counts(nodes_[j])) kids_.push_back(&nodes_[j]);
            const auto& kids = kids_;
            const Padding& pad = n.layout->padding;
            const glm::vec2 padSize(pad.left + pad.right, pad.top + pad.bottom);
            if (auto* stack = dynamic_cast<StackLayout*>(n.layout)) {
                const int main = stack->vertical() ? 1 : 0, cross = 1 - main;
                for (const Node* k : kids) {
                    const glm::vec2 kp = (main == 1 ? stack->controlChildHeight : stack->controlChildWidth) ? k->preferred : OwnSize(*k);
                    const glm::vec2 km = k->minSize;
                    n.preferred[main] += kp[main];
                    n.minSize[main] += km[main];
                    n.preferred[cross] = std::max(n.preferred[cross], (cross == 0 ? stack->controlChildWidth : stack->controlChildHeight) ? k->preferred[cross] : OwnSize(*k)[cross]);
                    n.minSize[cross] = std::max(n.minSize[cross], km[cross]);
                }
                const float gaps = kids.empty() ? 0.0f : stack->spacing * static_cast<float>(kids.size() - 1);
                n.preferred[main] += gaps;
                n.minSize[main] += gaps;
            } else if (auto* grid = dynamic_cast<GridLayout*>(n.layout)) {
                const int cols = std::max(1, std::min(GridColumns(*grid, kids.size(), n.rect->size_.x - padSize.x), static_cast<int>(std::max<std::size_t>(kids.size(), 1))));
                const int rows = kids.empty() ? 0 : static_cast<int>((kids.size() + static_cast<std::size_t>(cols) - 1) / static_cast<std::size_t>(cols));
                n.preferred.x = static_cast<float>(cols) * grid->cellSize.x + static_cast<float>(cols - 1) * grid->cellSpacing.x;
                n.preferred.y = rows == 0 ? 0.0f : static_cast<float>(rows) * grid->cellSize.y + static_cast<float>(rows - 1) * grid->cellSpacing.y;
                n.minSize = n.preferred;
            }
            n.preferred += padSize;
            n.minSize += padSize;
        } else if (n.graphic) {
            n.preferred = n.graphic->IdealSize(n.rect->size_.x > 0 ? n.rect->size_.x : -1.0f);
        }
        if (const LayoutHints* h = n.hints) {
            if (h->leastWidth >= 0) n.minSize.x = h->leastWidth;
            if (h->leastHeight >= 0) n.minSize.y = h->leastHeight;
            if (h->idealWidth >= 0) n.preferred.x = h->idealWidth;
            if (h->idealHeight >= 0) n.preferred.y = h->idealHeight;
            if (h->growWidth >= 0) n.flexible.x = h->growWidth;
            if (h->growHeight >= 0) n.flexible.y = h->growHeight;
        }
        n.preferred = glm::max(n.preferred, n.minSize);
    }

    // Rectangles, from the root down; a layout group places its children as it is reached.
    for (std::size_t i = from; i < to; ++i) {
        Place(i);
        PlaceChildren(i);
    }
}

void Canvas::Place(std::size_t i) {
    Node& n = nodes_[i];
    ScreenRect& r = *n.rect;
    // A move made through the transform since the last settle becomes a layout value.
    const glm::vec2 movedTo(r.LocalPosition());
    const bool moved = n.parent >= 0 && movedTo != r.writtenPosition_ && Finite2(movedTo);
    if (n.parent >= 0)
        if (const glm::vec2 scale(r.LocalScale()); scale != r.writtenScale_ && Finite2(scale)) r.scale_ = scale;
    if (n.parent < 0) {
        if (mode == Mode::World) {
            // Laid out in the canvas's own units around its pivot; the transform places it.
            r.size_ = glm::max(r.extraSize_, glm::vec2(0.0f));
            r.pixelScale_ = glm::vec2(1.0f);
            r.pivotScreen_ = glm::vec2(0.0f);
        } else {
            const PixelRect area = ScreenArea();
            r.size_ = area.size / scaleFactor_;
            r.pixelScale_ = glm::vec2(scaleFactor_);
            r.pivotScreen_ = area.min + r.pivot_ * area.size;
        }
        r.parentSize_ = r.size_;
        r.localPivot_ = glm::vec2(0.0f);
    } else {
        const ScreenRect& p = *nodes_[static_cast<std::size_t>(n.parent)].rect;
        const glm::vec2 ps = p.size_;
        r.parentSize_ = ps;
        glm::vec2 pivotFromCorner;
        if (n.driven) {
            r.size_ = n.drivenSize;
            pivotFromCorner = n.drivenMin + r.pivot_ * r.size_;
        } else {
            const glm::vec2 a0 = r.anchorLow_ * ps, a1 = r.anchorHigh_ * ps;
            // The anchored position that puts the pivot where the transform was moved to.
            if (moved) r.anchorOffset_ = movedTo + p.pivot_ * ps - a0 - (a1 - a0) * r.pivot_;
            r.size_ = glm::max(a1 - a0 + r.extraSize_, glm::vec2(0.0f));
            if (n.fitter) {
                const glm::vec2 own = OwnSize(n);
                if (n.fitter->horizontal != SizeFitter::Fit::Unconstrained) r.size_.x = own.x;
                if (n.fitter->vertical != SizeFitter::Fit::Unconstrained) r.size_.y = own.y;
            }
            pivotFromCorner = a0 + (a1 - a0) * r.pivot_ + r.anchorOffset_;
        }
        r.localPivot_ = pivotFromCorner - p.pivot_ * ps;
        r.pixelScale_ = p.pixelScale_ * r.scale_;
        r.pivotScreen_ = p.pivotScreen_ + p.pixelScale_ * r.localPivot_;
    }
    r.screen_ = {r.pivotScreen_ - r.pixelScale_ * r.pivot_ * r.size_, r.pixelScale_ * r.size_};
    if (n.parent >= 0) ClipFromParent(n);
    if (n.parent >= 0 || mode != Mode::World) WritePose(r, n.parent < 0);
}

void Canvas::ClipFromParent(Node& n) const {
    const Node& p = nodes_[static_cast<std::size_t>(n.parent)];
    n.clipped = p.clipped || p.clipsBelow;
    if (p.clipsBelow) {
        const PixelRect& own = p.rect->screen_;
        const glm::vec2 lo = p.clipped ? glm::max(own.min, p.clip.min) : own.min;
        const glm::vec2 hi = p.clipped ? glm::min(own.max(), p.clip.max()) : own.max();
        n.clip = {lo, glm::max(hi - lo, glm::vec2(0.0f))};
    } else {
        n.clip = p.clip;
    }
}

void Canvas::PlaceChildren(std::size_t i) {
    Node& n = nodes_[i];
    ScreenRect& r = *n.rect;
    if (!n.layout) return;
    kids_.clear();
    for (std::uint32_t j = static_cast<std::uint32_t>(i) + 1; j < n.end; j = nodes_[j].end)
        if (Counts(nodes_[j])) kids_.push_back(&nodes_[j]);
    const auto& kids = kids_;
    if (kids.empty()) return;
    const Padding& pad = n.layout->padding;
    const glm::vec2 room = glm::max(r.size_ - glm::vec2(pad.left + pad.right, pad.top + pad.bottom), glm::vec2(0.0f));
    const ChildLayout::Align align = n.layout->childAlignment;
    if (auto* stack = dynamic_cast<StackLayout*>(n.layout)) {
        const bool vertical = stack->vertical();
        const int main = vertical ? 1 : 0, cross = 1 - main;
        const bool controlMain = vertical ? stack->controlChildHeight : stack->controlChildWidth;
        const bool controlCross = vertical ? stack->controlChildWidth : stack->controlChildHeight;
        const bool expandMain = vertical ? stack->expandChildHeight : stack->expandChildWidth;
        const bool expandCross = vertical ? stack->expandChildWidth : stack->expandChildHeight;
        sizes_.assign(kids.size(), 0.0f);
        auto& sizes = sizes_;
        float used = stack->spacing * static_cast<float>(kids.size() - 1), flexSum = 0.0f;
        for (std::size_t k = 0; k < kids.size(); ++k) {
            sizes[k] = controlMain ? kids[k]->preferred[main] : OwnSize(*kids[k])[main];
            used += sizes[k];
            if (controlMain) flexSum += expandMain ? std::max(kids[k]->flexible[main], 1.0f) : kids[k]->flexible[main];
        }
        float spare = room[main] - used;
        if (spare < 0 && controlMain) {
            // Not enough room: shrink from preferred towards minimum, evenly.
            float give = 0.0f;
            for (std::size_t k = 0; k < kids.size(); ++k) give += sizes[k] - kids[k]->minSize[main];
            const float t = give > 0 ? std::min(-spare / give, 1.0f) : 0.0f;
            for (std::size_t k = 0; k < kids.size(); ++k) sizes[k] -= (sizes[k] - kids[k]->minSize[main]) * t;
            spare = 0.0f;
        } else if (spare > 0 && flexSum > 0) {
            for (std::size_t k = 0; k < kids.size(); ++k) {
                const float f = expandMain ? std::max(kids[k]->flexible[main], 1.0f) : kids[k]->flexible[main];
                sizes[k] += spare * f / flexSum;
            }
            spare = 0.0f;
        }
        const int mainWhere = vertical ? Row(align) : Column(align);
        const int crossWhere = vertical ? Column(align) : 2 - Row(align);  // 0 = low end along cross
        float at = AlignOffset(mainWhere, room[main], room[main] - std::max(spare, 0.0f));
        for (std::size_t k = 0; k < kids.size(); ++k) {
            Node& kid = *kids[k];
            float crossSize = OwnSize(kid)[cross];
            if (controlCross) {
                const bool grow = expandCross || kid.flexible[cross] > 0;
                crossSize = grow ? room[cross] : std::min(std::max(kid.preferred[cross], kid.minSize[cross]), room[cross]);
            }
            glm::vec2 min, size;
            size[main] = std::max(sizes[k], 0.0f);
            size[cross] = std::max(crossSize, 0.0f);
            if (vertical) {
                min.y = r.size_.y - pad.top - at - size.y;
                const int cw = crossWhere;  // 0 left
                min.x = pad.left + AlignOffset(cw, room.x, size.x);
            } else {
                min.x = pad.left + at;
                // Cross along y: 0 bottom, 1 middle, 2 top.
                min.y = pad.bottom + AlignOffset(crossWhere, room.y, size.y);
            }
            kid.driven = true;
            kid.drivenMin = min;
            kid.drivenSize = size;
            at += size[main] + stack->spacing;
        }
    } else if (auto* grid = dynamic_cast<GridLayout*>(n.layout)) {
        const int cols = std::min(GridColumns(*grid, kids.size(), room.x), static_cast<int>(kids.size()));
        const int rows = static_cast<int>((kids.size() + static_cast<std::size_t>(cols) - 1) / static_cast<std::size_t>(cols));
        const glm::vec2 step = grid->cellSize + grid->cellSpacing;
        const glm::vec2 block(static_cast<float>(cols) * step.x - grid->cellSpacing.x, static_cast<float>(rows) * step.y - grid->cellSpacing.y);
        const float ox = AlignOffset(Column(align), room.x, block.x);
        const float oy = AlignOffset(Row(align), room.y, block.y);
        for (std::size_t k = 0; k < kids.size(); ++k) {
            const int c = static_cast<int>(k) % cols, row = static_cast<int>(k) / cols;
            Node& kid = *kids[k];
            kid.driven = true;
            kid.drivenSize = glm::max(grid->cellSize, glm::vec2(0.0f));
            kid.drivenMin = {pad.left + ox + static_cast<float>(c) * step.x,
                             r.size_.y - pad.top - oy - static_cast<float>(row) * step.y - grid->cellSize.y};
        }
    }
}

void Canvas::SolveChanged() {
    // Each changed element is worked out again with the part of the tree it can move: up
    // through every parent that lays out its children, and all below that.
    auto top = [this](std::uint32_t k) {
        while (nodes_[k].parent >= 0 && nodes_[static_cast<std::size_t>(nodes_[k].parent)].layout)
            k = static_cast<std::uint32_t>(nodes_[k].parent);
        return k;
    };
    tops_.clear();
    places_.clear();
    for (std::uint32_t k : changed_) tops_.push_back(top(k));
    // A place a parent's layout decides, or the root's, is worked out as a change.
    for (std::uint32_t k : moved_) {
        const std::int32_t parent = nodes_[k].parent;
        if (parent < 0 || nodes_[static_cast<std::size_t>(parent)].layout) tops_.push_back(top(k));
        else places_.push_back(k);
    }
    std::sort(tops_.begin(), tops_.end());
    solved_.clear();
    std::uint32_t coveredTo = 0;
    for (std::uint32_t t : tops_) {
        if (t < coveredTo) continue;  // inside a part already worked out
        Solve(t, nodes_[t].end);
        coveredTo = nodes_[t].end;
        solved_.emplace_back(t, coveredTo);
    }
    // Moves last, parents before children, so that each follows its parent's final place.
    std::sort(places_.begin(), places_.end());
    std::size_t at = 0;
    for (std::uint32_t k : places_) {
        while (at < solved_.size() && solved_[at].second <= k) ++at;
        if (at < solved_.size() && solved_[at].first <= k) continue;  // worked out with its part
        Replace(k);
    }
}

void Canvas::Replace(std::uint32_t k) {
    Place(k);
    // Sizes, scales and places within the moved element still hold: what is below only
    // follows its parent on the screen and through clip areas.
    for (std::uint32_t j = k + 1; j < nodes_[k].end; ++j) {
        Node& n = nodes_[j];
        ScreenRect& r = *n.rect;
        const ScreenRect& p = *nodes_[static_cast<std::size_t>(n.parent)].rect;
        r.pivotScreen_ = p.pivotScreen_ + p.pixelScale_ * r.localPivot_;
        r.screen_ = {r.pivotScreen_ - r.pixelScale_ * r.pivot_ * r.size_, r.pixelScale_ * r.size_};
        ClipFromParent(n);
    }
}

}  // namespace engine::ui
