/*
 * Builds, finds, switches and tears down the tree of scene objects. The create functions go
 * through Make and then Attach, which hands ownership to a parent's child list or a scene's root
 * list and writes the scene pointer down the subtree. Whether an object is active is a stored
 * flag: RefreshActive first recomputes the flags below the given objects and only then syncs the
 * components of those that changed. Destruction runs through that same refresh with the dying
 * flags set, then moves the subtree into the world's graveyard instead of freeing it on the spot.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine {

using detail::ComponentAccess;
using detail::SceneObjectAccess;
using detail::SceneAccess;
using detail::TheWorld;

// The transform becomes component 0, which is why Components() lists it first. A transform passed
// in must already have its type set, as CreateWithTransform does; only the default one gets its
// type here. transform_ is a plain pointer into components_ and owns nothing.
SceneObject::SceneObject(std::string name, std::unique_ptr<Transform> t) : Object(std::move(name)) {
    if (!t) {
        t = std::make_unique<Transform>();
        ComponentAccess::SetType(*t, ComponentType::Of<Transform>());
        ComponentAccess::Callbacks(*t) = 0;  // pure data: never called per frame
    }
    transform_ = t.get();
    t->SetName(this->name());
    detail::ComponentAccess::Bind(*t, this);
    components_.push_back(std::move(t));
}

// std::vector does not promise the order in which it destroys its elements, so the components are
// popped one by one. No destroy callback is run from here; DestroyNow has to do that earlier.
SceneObject::~SceneObject() {
    // Children go first, then components from the last added back to the transform, so
    // nothing outlives what it was attached to.
    children_.clear();
    while (!components_.empty()) components_.pop_back();
}

Ref<SceneObject> SceneObject::Create(std::string name) {
    auto go = SceneObjectAccess::Make(std::move(name));
    SceneObject& ref = *go;
    SceneObjectAccess::Attach(std::move(go), nullptr, &SceneAccess::CreationScene());
    return Ref<SceneObject>(ref);
}

// A null or destroyed parent is no error: the object becomes a root of the creation scene instead.
// The parent's components are told after Attach, so they already find the new object among the
// children.
Ref<SceneObject> SceneObject::Create(std::string name, Transform* parent) {
    auto go = SceneObjectAccess::Make(std::move(name));
    SceneObject& ref = *go;
    if (parent && !parent->IsDestroyed()) {
        SceneObjectAccess::Attach(std::move(go), &parent->sceneObject(), nullptr);
        SceneObjectAccess::ChildrenChanged(&parent->sceneObject());
    } else
        SceneObjectAccess::Attach(std::move(go), nullptr, &SceneAccess::CreationScene());
    return Ref<SceneObject>(ref);
}

Ref<SceneObject> SceneObject::CreateWithTransform(std::string name, Transform* parent, std::unique_ptr<Transform> t,
                                                  const ComponentType& type) {
    // Set before Make, because the constructor gives a type only to a transform it made itself.
    ComponentAccess::SetType(*t, type);
    auto go = SceneObjectAccess::Make(std::move(name), std::move(t));
    SceneObject& ref = *go;
    if (parent && !parent->IsDestroyed()) {
        SceneObjectAccess::Attach(std::move(go), &parent->sceneObject(), nullptr);
        SceneObjectAccess::ChildrenChanged(&parent->sceneObject());
    } else {
        SceneObjectAccess::Attach(std::move(go), nullptr, &SceneAccess::CreationScene());
    }
    return Ref<SceneObject>(ref);
}

// Attaching to the template store is enough to keep the object inactive, since ParentAllowsActive
// refuses every root of that store.
Ref<SceneObject> SceneObject::CreateTemplateWithTransform(std::string name, std::unique_ptr<Transform> t,
                                                          const ComponentType& type) {
    ComponentAccess::SetType(*t, type);
    auto go = SceneObjectAccess::Make(std::move(name), std::move(t));
    SceneObject& ref = *go;
    SceneObjectAccess::Attach(std::move(go), nullptr, TheWorld().templates.get());
    return Ref<SceneObject>(ref);
}

Ref<SceneObject> SceneObject::CreateTemplate(std::string name) {
    auto go = SceneObjectAccess::Make(std::move(name));
    SceneObject& ref = *go;
    auto& w = TheWorld();
    SceneObjectAccess::Attach(std::move(go), nullptr, w.templates.get());
    return Ref<SceneObject>(ref);
}

namespace {
// Depth first, the object itself before its children. Stopping at an inactive object loses no
// match, because nothing below it can be active.
SceneObject* FindByName(SceneObject& g, std::string_view name) {
    if (!g.IsActive()) return nullptr;
    if (g.name() == name) return &g;
    for (const auto& c : g.Children())
        if (SceneObject* f = FindByName(*c, name)) return f;
    return nullptr;
}
void CollectTagged(SceneObject& g, std::string_view tag, std::vector<SceneObject*>& out) {
    if (!g.IsActive()) return;
    if (g.HasTag(tag)) out.push_back(&g);
    for (const auto& c : g.Children()) CollectTagged(*c, tag, out);
}
}  // namespace

// With a slash the first segment must name an active root and the rest goes to the transform:
// "a/b/c" looks for a root "a" and asks it for "b/c". If several roots share the name, a root
// without the child does not end the search; the next one is tried.
SceneObject* SceneObject::FindNamed(std::string_view nameOrPath) {
    const auto roots = detail::AllRootObjects();
    if (auto slash = nameOrPath.find('/'); slash != std::string_view::npos) {
        std::string_view first = nameOrPath.substr(0, slash), rest = nameOrPath.substr(slash + 1);
        for (SceneObject* r : roots) {
            if (!r->IsActive() || r->name() != first) continue;
            if (Transform* t = r->transform().FindChild(rest); t && t->sceneObject().IsActive()) return &t->sceneObject();
        }
        return nullptr;
    }
    for (SceneObject* r : roots)
        if (SceneObject* f = FindByName(*r, nameOrPath)) return f;
    return nullptr;
}

// Gathers every match before taking the first, so it costs as much as FindAllTagged.
SceneObject* SceneObject::FindTagged(std::string_view tag) {
    auto all = FindAllTagged(tag);
    return all.empty() ? nullptr : all.front();
}

std::vector<SceneObject*> SceneObject::FindAllTagged(std::string_view tag) {
    std::vector<SceneObject*> out;
    for (SceneObject* r : detail::AllRootObjects()) CollectTagged(*r, tag, out);
    return out;
}

// Changes only the object's own switch. Under an inactive parent the switch is stored, but the
// refresh finds the effective flag unchanged and syncs nothing until the parent becomes active.
void SceneObject::Activate(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    SceneObjectAccess::RefreshActive(*this);
}

bool SceneObject::IsTemplate() const {
    return scene_ && SceneAccess::Kind(*scene_) == detail::kTemplateStore;
}

// Hides the template store from callers. Code that must tell a template from an object in no scene
// reads SceneObjectAccess::RawScene instead.
Scene* SceneObject::scene() const {
    if (!scene_ || SceneAccess::Kind(*scene_) == detail::kTemplateStore) return nullptr;
    return scene_;
}

// Destroyed components can still sit in the list of an object that was itself destroyed, so they
// are filtered out.
std::vector<Component*> SceneObject::Components() const {
    std::vector<Component*> out;
    for (const auto& c : components_)
        if (!c->IsDestroyed()) out.push_back(c.get());
    return out;
}

// Binding, type and name are in place before Sync, which may run callbacks that read them. The
// reference stays good after the move, as only the owning pointer changes hands.
void SceneObject::AttachComponent(std::unique_ptr<Component> component, const ComponentType& type) {
    Component& c = *component;
    detail::ComponentAccess::Bind(c, this);
    ComponentAccess::SetType(c, type);
    if (c.name().empty()) c.SetName(name());
    components_.push_back(std::move(component));
    // An object on its way out still takes ownership of the component but never syncs it.
    if (IsDestroyed() || dying_) return;
    ComponentAccess::Sync(c);
}

// ---- hierarchy and activation -----------------------------------------------------

std::unique_ptr<SceneObject> SceneObjectAccess::Make(std::string name, std::unique_ptr<Transform> transform) {
    // Uses new because the constructor is private: this struct is a friend, std::make_unique is
    // not.
    return std::unique_ptr<SceneObject>(new SceneObject(std::move(name), std::move(transform)));
}

// Every object stores its own scene pointer, so a move has to rewrite the whole subtree.
void SceneObjectAccess::SetSceneRecursive(SceneObject& g, Scene* s) {
    g.scene_ = s;
    for (auto& c : g.children_) SetSceneRecursive(*c, s);
}

// Takes the object out of its parent's children or its scene's roots and returns the ownership, or
// null if it is in neither. scene_ is left as it was on purpose: Attach reads it to learn where
// the object came from.
std::unique_ptr<SceneObject> SceneObjectAccess::Detach(SceneObject& g) {
    std::vector<std::unique_ptr<SceneObject>>* list = nullptr;
    if (g.parent_)
        list = &g.parent_->children_;
    else if (g.scene_)
        list = &SceneAccess::Roots(*g.scene_);
    if (!list) return nullptr;
    auto it = std::find_if(list->begin(), list->end(), [&](const auto& p) { return p.get() == &g; });
    if (it == list->end()) return nullptr;
    std::unique_ptr<SceneObject> owned = std::move(*it);
    list->erase(it);
    g.parent_ = nullptr;
    ++Transform::hierarchyMoves_;
    return owned;
}

// Without a parent, scene must not be null. A given parent wins, and the scene is then taken from
// it.
void SceneObjectAccess::Attach(std::unique_ptr<SceneObject> g, SceneObject* parent, Scene* scene) {
    SceneObject& ref = *g;
    Scene* const from = ref.scene_;  // a detached object still names the scene it was in
    if (parent) {
        ref.parent_ = parent;
        SetSceneRecursive(ref, parent->scene_);
        parent->children_.push_back(std::move(g));
    } else {
        ref.parent_ = nullptr;
        SetSceneRecursive(ref, scene);
        SceneAccess::Roots(*scene).push_back(std::move(g));
    }
    Scene* const to = ref.scene_;
    // Templates are kept out of scenes: becoming one, or a copy leaving the store, is no move.
    if (!from || from == to || SceneAccess::Kind(*from) == detail::kTemplateStore ||
        SceneAccess::Kind(*to) == detail::kTemplateStore) {
        RefreshActive(ref);
        return;
    }
    // The refresh may run callbacks that destroy the object, unload either scene or move the
    // object again. The event is sent only if all three still exist and the object is still where
    // this call put it.
    const Ref<SceneObject> alive(ref);
    const Ref<Scene> fromAlive(*from), toAlive(*to);
    RefreshActive(ref);
    if (alive && fromAlive && toAlive && alive->scene_ == to) TheWorld().objectMoved.Invoke(ref, *from, *to);
}

namespace {
// A child needs to ask only its parent, whose flag already includes the scene's answer. A root
// asks the scene, which refuses while its builder runs and once unloading has begun.
bool ParentAllowsActive(const SceneObject& g) {
    if (SceneObject* p = g.Parent()) return p->IsActive();
    Scene* s = SceneObjectAccess::RawScene(g);
    return s && SceneAccess::Kind(*s) != detail::kTemplateStore && !SceneAccess::Building(*s) && s->IsLoaded();
}

// Sets the activation flags of a subtree and lists, parents first, the objects that changed.
void UpdateFlags(SceneObject& g, std::vector<SceneObject*>& changed) {
    const bool want = g.IsSwitchedOn() && !SceneObjectAccess::Dying(g) && !g.IsDestroyed() && ParentAllowsActive(g);
    // An unchanged flag ends the descent, since the children depend on it. Example: switching off
    // P with children C (on) and D (off) lists P and C; D was inactive already and is skipped with
    // all below it.
    if (want == g.IsActive()) return;
    SceneObjectAccess::IsActive(g) = want;
    changed.push_back(&g);
    for (auto& c : SceneObjectAccess::Children(g)) UpdateFlags(*c, changed);
}

void SyncComponents(SceneObject& g) {
    auto& comps = SceneObjectAccess::Components(g);
    // Callbacks may add components; those added are synced when attached.
    const size_t n = comps.size();
    // Iterates over a copy, because a callback that adds or removes a component would upset a loop
    // over the live list. A removed component moves to the graveyard, so its pointer can still be
    // asked IsDestroyed().
    std::vector<Component*> components;
    components.reserve(n);
    for (size_t i = 0; i < n; ++i) components.push_back(comps[i].get());
    for (Component* b : components)
        if (!b->IsDestroyed()) ComponentAccess::Sync(*b);
}
}  // namespace

void SceneObjectAccess::RefreshActive(SceneObject& g) { RefreshActive(std::vector<SceneObject*>{&g}); }

// All flags are settled before the first callback, so a callback that reads IsActive() on another
// object in the group sees the new state, not a half-updated one.
void SceneObjectAccess::RefreshActive(const std::vector<SceneObject*>& roots) {
    std::vector<SceneObject*> changed;
    for (SceneObject* g : roots) UpdateFlags(*g, changed);
    // Pointers stay valid: destroyed objects keep their memory until the end of the frame.
    for (SceneObject* o : changed) SyncComponents(*o);
}

namespace {
void CollectSubtree(SceneObject& g, std::vector<SceneObject*>& out) {
    out.push_back(&g);
    for (auto& c : SceneObjectAccess::Children(g)) CollectSubtree(*c, out);
}
}  // namespace

// The order matters: the whole subtree is marked dying before any callback, so a callback that
// destroys one of these objects again returns at the first check.
void SceneObjectAccess::DestroyNow(SceneObject& g) {
    if (g.IsDestroyed() || g.dying_) return;
    std::vector<SceneObject*> subtree;
    CollectSubtree(g, subtree);
    for (SceneObject* o : subtree) o->dying_ = true;
    for (SceneObject* o : subtree)
        for (auto& c : o->components_) ComponentAccess::Dying(*c) = true;
    // Disable callbacks and routine ends first, for the whole subtree...
    RefreshActive(g);
    // RefreshActive reaches only objects whose flag changed. Those that were inactive before the
    // call get their sync here, now that their components are marked dying.
    for (SceneObject* o : subtree)
        for (auto* c : o->Components()) ComponentAccess::Sync(*c);
    // ...then the destroy callbacks, parents before children.
    for (SceneObject* o : subtree)
        for (auto* c : o->Components())
            if (ComponentAccess::Awakened(*c)) ComponentAccess::OnDestroyed(*c);
    // Marked only after all the callbacks, so during them the objects of the subtree do not yet
    // count as destroyed.
    for (SceneObject* o : subtree) {
        for (auto& c : o->components_) detail::ComponentAccess::MarkDestroyed(*c);
        detail::ComponentAccess::MarkDestroyed(*o);
    }
    // Read before Detach, which clears it.
    SceneObject* parent = g.parent_;
    if (auto owned = Detach(g)) TheWorld().graveyard.push_back(std::move(owned));
    ChildrenChanged(parent);
}

namespace {
// The targets are fixed before the first call: a component added by a notice does not receive that
// notice, and one destroyed by it is skipped.
template <class F>
void Notify(SceneObject& g, F&& call) {
    if (g.IsDestroyed() || SceneObjectAccess::Dying(g)) return;
    // A notice may add or remove components; those are looked up again by handle.
    std::vector<Ref<Component>> targets;
    for (auto& c : SceneObjectAccess::Components(g)) targets.emplace_back(*c);
    for (auto& c : targets)
        if (c) call(*c);
}
}  // namespace

// Tells only the components of this object, not those of its children.
void SceneObjectAccess::ParentChanged(SceneObject& g) {
    Notify(g, [](Component& c) { ComponentAccess::ParentChanged(c); });
}

// Accepts null so that DestroyNow can pass the parent of a root object.
void SceneObjectAccess::ChildrenChanged(SceneObject* g) {
    if (g) Notify(*g, [](Component& c) { ComponentAccess::ChildrenChanged(c); });
}

// Follows the steps of DestroyNow for one component: mark it dying, sync, stop its routines, run
// the destroy callback only if it was awakened, then mark it destroyed.
void SceneObjectAccess::DestroyComponentNow(Component& c) {
    if (c.IsDestroyed()) return;
    if (ComponentAccess::Dying(c)) return;
    ComponentAccess::Dying(c) = true;
    ComponentAccess::Sync(c);
    detail::RoutineScheduler::StopOwnedBy(c, true, true);
    if (ComponentAccess::Awakened(c)) ComponentAccess::OnDestroyed(c);
    detail::ComponentAccess::MarkDestroyed(c);
    auto& comps = c.sceneObject().components_;
    // Searched only now, since the callbacks above may have changed the list. The component goes
    // to the graveyard rather than being freed because SyncComponents may still hold a pointer to
    // it.
    auto it = std::find_if(comps.begin(), comps.end(), [&](const auto& p) { return p.get() == &c; });
    if (it != comps.end()) {
        TheWorld().graveyard.push_back(std::move(*it));
        comps.erase(it);
    }
}

}  // namespace engine
