// The walk: the canvas's tree flattened into nodes, parents before children, with each
// element's parts and its own minimum, preferred and flexible sizes worked out bottom-up.
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/CanvasRules.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/UiGraphic.h"

namespace engine::ui {

using namespace canvas_rules;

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

}  // namespace engine::ui
