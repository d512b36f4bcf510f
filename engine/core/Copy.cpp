#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine {

using detail::SceneObjectAccess;
using detail::SceneAccess;
using detail::TheWorld;

struct detail::CopyAccess {
    static std::vector<std::pair<const Object*, Object*>>& Pairs(CopyMap& m) { return m.pairs_; }
};

namespace {
// Notes every handle made while components are copied, and which original maps to which copy.
class CopyTracker final : public detail::RefTracker {
public:
    void Track(detail::RefBase* ref) override { refs.insert(ref); }
    // A handle that goes away during the copy must leave the set, because CopyInto later calls
    // Retarget through the pointers left in it.
    void Untrack(detail::RefBase* ref) override { refs.erase(ref); }

    std::unordered_set<detail::RefBase*> refs;
    std::unordered_map<const Object*, Object*> map;
    std::vector<std::pair<const Object*, Object*>> order;

    void Add(const Object* from, Object* to) {
        map.emplace(from, to);
        order.emplace_back(from, to);
    }
};

// A copy is known by the registered type of what it really is: a Clone override may build its
// object in any way, and lookups rely on the type being the object's most derived one.
bool SettleType(Component& copy) {
    const ComponentType* type = ComponentType::ForObjectType(typeid(copy));
    if (!type) return false;
    detail::ComponentAccess::SetType(copy, *type);
    return true;
}

std::unique_ptr<SceneObject> CopyTree(const SceneObject& original, CopyTracker& tracker) {
    const Transform& ot = original.transform();
    auto copy = SceneObjectAccess::Make(original.name(), ot.CloneTransform());
    SceneObjectAccess::SetTagLayer(*copy, original);
    SceneObjectAccess::SetSwitchedOn(*copy, original.IsSwitchedOn());
    Transform& ct = copy->transform();
    // An unregistered transform class is treated as a plain Transform; other components in that
    // position are left out, but the object is built around this one.
    if (!SettleType(ct)) detail::ComponentAccess::SetType(ct, ComponentType::Of<Transform>());
    tracker.Add(&original, copy.get());
    tracker.Add(&ot, &ct);
    for (Component* c : original.Components()) {
        // The transform was already cloned when the object was made, so cloning it here would give
        // the copy a second one.
        if (c == &ot) continue;
        std::unique_ptr<Component> cc = c->Clone();
        if (cc && !SettleType(*cc)) cc.reset();
        if (!cc) {
            Log::Warning("A component of '" + original.name() + "' cannot be copied and is left out of the copy",
                         &original);
            continue;
        }
        tracker.Add(c, cc.get());
        detail::ComponentAccess::Bind(*cc, copy.get());
        SceneObjectAccess::Components(*copy).push_back(std::move(cc));
    }
    for (const auto& child : original.Children()) {
        if (child->IsDestroyed()) continue;
        auto cc = CopyTree(*child, tracker);
        SceneObjectAccess::Parent(*cc) = copy.get();
        SceneObjectAccess::Children(*copy).push_back(std::move(cc));
    }
    return copy;
}

SceneObject& CopyInto(const SceneObject& original, Transform* parent, const glm::vec3* position, const glm::quat* rotation,
                      CopyMap* map) {
    CopyTracker tracker;
    std::unique_ptr<SceneObject> copy;
    {
        // Put back even when a copier fails, so later handles are not tracked into a gone copy.
        struct Tracking {
            detail::RefTracker* previous = detail::activeRefTracker;
            explicit Tracking(detail::RefTracker* now) { detail::activeRefTracker = now; }
            ~Tracking() { detail::activeRefTracker = previous; }
        } tracking(&tracker);
        copy = CopyTree(original, tracker);
    }
    // Handles that point into the original hierarchy now point at the matching copies.
    for (detail::RefBase* ref : tracker.refs) {
        auto it = tracker.map.find(ref->Target());
        if (it != tracker.map.end()) ref->Retarget(it->second);
    }
    SceneObject& result = *copy;
    // Before attaching: callbacks that run then may copy other hierarchies.
    if (map) detail::CopyAccess::Pairs(*map) = std::move(tracker.order);
    SceneObject* parentObject = parent && !parent->IsDestroyed() ? &parent->sceneObject() : nullptr;
    SceneObjectAccess::Parent(result) = parentObject;  // so world poses resolve against the parent
    if (position) result.transform().SetPosition(*position);
    if (rotation) result.transform().SetRotation(*rotation);
    SceneObjectAccess::Parent(result) = nullptr;
    SceneObjectAccess::Attach(std::move(copy), parentObject, parentObject ? nullptr : &SceneAccess::CreationScene());
    SceneObjectAccess::ChildrenChanged(parentObject);
    return result;
}
}  // namespace

Object* CopyMap::Of(const Object* original) const {
    for (const auto& [from, to] : pairs_)
        if (from == original) return to;
    return nullptr;
}

SceneObject& Copy(const SceneObject& original, Transform* parent, CopyMap* map) {
    return CopyInto(original, parent, nullptr, nullptr, map);
}

SceneObject& Copy(const SceneObject& original, const glm::vec3& position, const glm::quat& rotation, Transform* parent,
                  CopyMap* map) {
    return CopyInto(original, parent, &position, &rotation, map);
}

std::vector<SceneObject*> detail::AllRootObjects() {
    auto& w = TheWorld();
    std::vector<SceneObject*> out;
    for (auto& s : w.scenes)
        for (SceneObject* r : s->RootObjects()) out.push_back(r);
    for (SceneObject* r : w.kept->RootObjects()) out.push_back(r);
    return out;
}

}  // namespace engine
