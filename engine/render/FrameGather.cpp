/*
 * Walks the object trees from their roots and sorts what it finds into the lists and single
 * pointers a frame needs. The pointers are borrowed from the objects, so a new walk must replace
 * them once objects may have gone.
 */
#include "engine/render/FrameGather.h"

#include <algorithm>

#include "engine/camera/Camera.h"
#include "engine/camera/LineDrawing.h"
#include "engine/camera/WorldText.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Atmosphere.h"
#include "engine/render/LightmapSets.h"
#include "engine/render/Sunlight.h"

namespace engine::render {

void FrameGather::Collect() {
    cameras.clear();
    texts.clear();
    lines.clear();
    sun = nullptr;
    atmosphere = nullptr;
    lightmaps = nullptr;
    for (const SceneObject* root : detail::AllRootObjects()) Visit(*root);
    // Stable, so cameras with equal draw order keep the order in which the walk met them.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const camera::Camera* a, const camera::Camera* b) { return a->drawOrder < b->drawOrder; });
}

void FrameGather::Visit(const SceneObject& o) {
    // Returning here skips the children as well, so nothing below an inactive or destroyed object
    // is gathered.
    if (!o.IsActive() || o.IsDestroyed()) return;
    // Most objects hold none of these: one look for each kind, and a list only where found.
    if (o.Find<camera::Camera>())
        for (camera::Camera* c : o.FindAll<camera::Camera>())
            if (c->IsRunning()) cameras.push_back(c);
    if (o.Find<camera::WorldText>())
        for (const camera::WorldText* t : o.FindAll<camera::WorldText>())
            if (t->IsRunning() && !t->text.empty()) texts.push_back(t);
    if (o.Find<camera::LineDrawing>())
        for (const camera::LineDrawing* l : o.FindAll<camera::LineDrawing>())
            if (l->IsRunning() && l->depthTested && l->PointCount() >= 2) lines.push_back(l);
    // Once set, it is not looked for again: a parent wins over its children, and an earlier root
    // over later ones.
    if (!sun)
        if (const auto* s = o.Find<Sunlight>(); s && s->IsRunning()) sun = s;
    if (!atmosphere)
        if (const auto* a = o.Find<Atmosphere>(); a && a->IsRunning()) atmosphere = a;
    if (!lightmaps)
        if (const auto* m = o.Find<LightmapSets>(); m && m->IsRunning()) lightmaps = m;
    for (const auto& child : o.Children()) Visit(*child);
}

}  // namespace engine::render
