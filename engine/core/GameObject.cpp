/*
 * Creates, finds, switches on and off, and tears down scene objects. Ownership moves as a
 * unique_ptr: Make builds an object, Attach stores it in a parent's child list or a scene's root
 * list, Detach takes it out again, and DestroyNow hands it to the world's graveyard. Whether an
 * object is active is a cached flag that depends on its own switch, its parent and its scene.
 * Attach, SetActive and DestroyNow therefore all end up in RefreshActive, which settles the flags
 * of a subtree before it syncs any behaviour.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine {

using detail::BehaviourAccess;
using detail::GameObjectAccess;
using detail::SceneAccess;
using detail::TheWorld;

GameObject::GameObject(std::string name) : Object(std::move(name)) {
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    // Reads the name back from the object, because the parameter was already moved into the base.
    t->SetName(this->name());
    detail::ComponentAccess::Bind(*t, this);
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Children go first, then components from the last added back to the transform, so
    // nothing outlives what it was attached to.
    children_.clear();
    while (!components_.empty()) components_.pop_back();
}

Ref<GameObject> GameObject::Create(std::string name) {
    auto go = GameObjectAccess::Make(std::move(name));
    GameObject& ref = *go;
    GameObjectAccess::Attach(std::move(go), nullptr, &SceneAccess::CreationScene());
    return Ref<GameObject>(ref);
}

// A null or destroyed parent is not an error: the object becomes a root of the creation scene
// instead.
Ref<GameObject> GameObject::Create(std::string name, Transform* parent) {
    auto go = GameObjectAccess::Make(std::move(name));
    GameObject& ref = *go;
    if (parent && !parent->IsDestroyed())
        GameObjectAccess::Attach(std::move(go), &parent->gameObject(), nullptr);
    else
        GameObjectAccess::Attach(std::move(go), nullptr, &SceneAccess::CreationScene());
    return Ref<GameObject>(ref);
}

Ref<GameObject> GameObject::CreateTemplate(std::string name) {
    auto go = GameObjectAccess::Make(std::move(name));
    GameObject& ref = *go;
    auto& w = TheWorld();
    // Being in the template store is what keeps the object inactive, since ParentAllowsActive
    // refuses roots of that kind of scene.
    GameObjectAccess::Attach(std::move(go), nullptr, w.templates.get());
    return Ref<GameObject>(ref);
}

namespace {
// Depth first, the object before its children. An inactive object ends the search of its branch,
// as nothing below it can be active.
GameObject* FindByName(GameObject& g, std::string_view name) {
    if (!g.ActiveInHierarchy()) return nullptr;
    if (g.name() == name) return &g;
    for (const auto& c : g.Children())
        if (GameObject* f = FindByName(*c, name)) return f;
    return nullptr;
}
void CollectTagged(GameObject& g, std::string_view tag, std::vector<GameObject*>& out) {
    if (!g.ActiveInHierarchy()) return;
    if (g.CompareTag(tag)) out.push_back(&g);
    for (const auto& c : g.Children()) CollectTagged(*c, tag, out);
}
}  // namespace

GameObject* GameObject::Find(std::string_view nameOrPath) {
    const auto roots = detail::AllRootObjects();
    if (auto slash = nameOrPath.find('/'); slash != std::string_view::npos) {
        // Splits at the first slash only: "a/b/c" gives the root name "a" and leaves "b/c" for
        // Transform::Find. Roots that share the name are tried in turn until one has an active
        // match.
        std::string_view first = nameOrPath.substr(0, slash), rest = nameOrPath.substr(slash + 1);
        for (GameObject* r : roots) {
            if (!r->ActiveInHierarchy() || r->name() != first) continue;
            if (Transform* t = r->transform().Find(rest); t && t->gameObject().ActiveInHierarchy()) return &t->gameObject();
        }
        return nullptr;
    }
    for (GameObject* r : roots)
        if (GameObject* f = FindByName(*r, nameOrPath)) return f;
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    auto all = FindAllWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

std::vector<GameObject*> GameObject::FindAllWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (GameObject* r : detail::AllRootObjects()) CollectTagged(*r, tag, out);
    return out;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // Under an inactive parent this changes nothing yet; the stored switch takes effect when the
    // parent becomes active.
    GameObjectAccess::RefreshActive(*this);
}

bool GameObject::IsTemplate() const {
    return scene_ && SceneAccess::Kind(*scene_) == detail::kTemplateStore;
}

// Hides the template store, which scene_ really points to for templates, so callers get null.
Scene* GameObject::scene() const {
    if (!scene_ || SceneAccess::Kind(*scene_) == detail::kTemplateStore) return nullptr;
    return scene_;
}

std::vector<Component*> GameObject::Components() const {
    std::vector<Component*> out;
    for (const auto& c : components_)
        if (!c->IsDestroyed()) out.push_back(c.get());
    return out;
}

// The component is bound, named and in the list before Sync, so callbacks started there can
// already reach its object and find it by type.
void GameObject::AttachComponent(std::unique_ptr<Component> component, detail::ComponentCloner cloner) {
    Component& c = *component;
    detail::ComponentAccess::Bind(c, this);
    detail::ComponentAccess::SetCloner(c, cloner);
    if (c.name().empty()) c.SetName(name());
    components_.push_back(std::move(component));
    // An object on its way out still takes ownership of the component but starts no callbacks for
    // it.
    if (IsDestroyed() || dying_) return;
    if (auto* b = dynamic_cast<Behaviour*>(&c)) BehaviourAccess::Sync(*b);
}

// ---- hierarchy and activation -----------------------------------------------------

std::unique_ptr<GameObject> GameObjectAccess::Make(std::string name) {
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<GameObject>(new GameObject(std::move(name)));
}

void GameObjectAccess::SetSceneRecursive(GameObject& g, Scene* s) {
    g.scene_ = s;
    for (auto& c : g.children_) SetSceneRecursive(*c, s);
}

// Returns null when the object is in no list. Flags and scene_ stay as they were; a following
// Attach sets them anew.
std::unique_ptr<GameObject> GameObjectAccess::Detach(GameObject& g) {
    std::vector<std::unique_ptr<GameObject>>* list = nullptr;
    if (g.parent_)
        list = &g.parent_->children_;
    else if (g.scene_)
        list = &SceneAccess::Roots(*g.scene_);
    if (!list) return nullptr;
    auto it = std::find_if(list->begin(), list->end(), [&](const auto& p) { return p.get() == &g; });
    if (it == list->end()) return nullptr;
    std::unique_ptr<GameObject> owned = std::move(*it);
    list->erase(it);
    g.parent_ = nullptr;
    return owned;
}

// The scene argument counts only without a parent, and must then not be null; a child takes its
// parent's scene.
void GameObjectAccess::Attach(std::unique_ptr<GameObject> g, GameObject* parent, Scene* scene) {
    GameObject& ref = *g;
    if (parent) {
        ref.parent_ = parent;
        SetSceneRecursive(ref, parent->scene_);
        parent->children_.push_back(std::move(g));
    } else {
        ref.parent_ = nullptr;
        SetSceneRecursive(ref, scene);
        SceneAccess::Roots(*scene).push_back(std::move(g));
    }
    // Comes last because the new flags are worked out from the parent and scene set above.
    RefreshActive(ref);
}

namespace {
// Reads the parent's cached flag, so parents must be updated before their children. A root needs a
// loaded scene that is no longer being built.
bool ParentAllowsActive(const GameObject& g) {
    if (GameObject* p = g.Parent()) return p->ActiveInHierarchy();
    Scene* s = GameObjectAccess::RawScene(g);
    return s && SceneAccess::Kind(*s) != detail::kTemplateStore && !SceneAccess::Building(*s) && s->IsLoaded();
}

// Sets the activation flags of a subtree and lists, parents first, the objects that changed.
void UpdateFlags(GameObject& g, std::vector<GameObject*>& changed) {
    const bool want = g.ActiveSelf() && !GameObjectAccess::Dying(g) && !g.IsDestroyed() && ParentAllowsActive(g);
    // An unchanged flag ends the walk, since the children's flags were worked out from the same
    // value. With a parent off and its child on, switching the parent on changes and lists both.
    if (want == g.ActiveInHierarchy()) return;
    GameObjectAccess::ActiveInHierarchy(g) = want;
    changed.push_back(&g);
    for (auto& c : GameObjectAccess::Children(g)) UpdateFlags(*c, changed);
}

void SyncBehaviours(GameObject& g) {
    auto& comps = GameObjectAccess::Components(g);
    // Callbacks may add components; those added are synced when attached.
    const size_t n = comps.size();
    // Pointers are gathered first because a callback that adds a component can reallocate the
    // list.
    std::vector<Behaviour*> behaviours;
    behaviours.reserve(n);
    for (size_t i = 0; i < n; ++i)
        if (auto* b = dynamic_cast<Behaviour*>(comps[i].get())) behaviours.push_back(b);
    for (Behaviour* b : behaviours)
        if (!b->IsDestroyed()) BehaviourAccess::Sync(*b);
}
}  // namespace

void GameObjectAccess::RefreshActive(GameObject& g) { RefreshActive(std::vector<GameObject*>{&g}); }

void GameObjectAccess::RefreshActive(const std::vector<GameObject*>& roots) {
    std::vector<GameObject*> changed;
    for (GameObject* g : roots) UpdateFlags(*g, changed);
    // Pointers stay valid: destroyed objects keep their memory until the end of the frame.
    for (GameObject* o : changed) SyncBehaviours(*o);
}

namespace {
void CollectSubtree(GameObject& g, std::vector<GameObject*>& out) {
    out.push_back(&g);
    for (auto& c : GameObjectAccess::Children(g)) CollectSubtree(*c, out);
}
}  // namespace

// The dying mark makes a repeated call from within a callback return at once. It is set on the
// whole subtree before any callback runs, which also forces every flag in it to false.
void GameObjectAccess::DestroyNow(GameObject& g) {
    if (g.IsDestroyed() || g.dying_) return;
    std::vector<GameObject*> subtree;
    CollectSubtree(g, subtree);
    for (GameObject* o : subtree) o->dying_ = true;
    for (GameObject* o : subtree)
        for (auto& c : o->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) BehaviourAccess::Dying(*b) = true;
    // Disable callbacks and routine ends first, for the whole subtree...
    RefreshActive(g);
    // RefreshActive reaches only objects whose flag changed; this pass covers behaviours on those
    // that were already inactive.
    for (GameObject* o : subtree)
        for (auto* c : o->Components())
            if (auto* b = dynamic_cast<Behaviour*>(c)) BehaviourAccess::Sync(*b);
    // ...then the destroy callbacks, parents before children.
    for (GameObject* o : subtree)
        for (auto* c : o->Components())
            if (auto* b = dynamic_cast<Behaviour*>(c); b && BehaviourAccess::Awakened(*b)) BehaviourAccess::OnDestroy(*b);
    // Marking waits until the callbacks are done, because Components() leaves out destroyed
    // components and the loops above would skip them.
    for (GameObject* o : subtree) {
        for (auto& c : o->components_) detail::ComponentAccess::MarkDestroyed(*c);
        detail::ComponentAccess::MarkDestroyed(*o);
    }
    // Only the top object is detached; its children go along inside it. The graveyard keeps the
    // memory, so pointers still held by running code stay usable for now.
    if (auto owned = Detach(g)) TheWorld().graveyard.push_back(std::move(owned));
}

// For a behaviour the order is: sync as dying, stop its routines, then OnDestroy, which is left
// out if it never awakened. Behaviours already dying, as during DestroyNow, are left alone.
void GameObjectAccess::DestroyComponentNow(Component& c) {
    if (c.IsDestroyed()) return;
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        if (BehaviourAccess::Dying(*b)) return;
        BehaviourAccess::Dying(*b) = true;
        BehaviourAccess::Sync(*b);
        detail::RoutineScheduler::StopOwnedBy(*b, true, true);
        if (BehaviourAccess::Awakened(*b)) BehaviourAccess::OnDestroy(*b);
    }
    detail::ComponentAccess::MarkDestroyed(c);
    auto& comps = c.gameObject().components_;
    // Looked up only now, since the callbacks may have changed the list.
    auto it = std::find_if(comps.begin(), comps.end(), [&](const auto& p) { return p.get() == &c; });
    if (it != comps.end()) {
        TheWorld().graveyard.push_back(std::move(*it));
        comps.erase(it);
    }
}

}  // namespace engine
