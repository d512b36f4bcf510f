#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace engine {

class Scene;
class Transform;
class SceneObject;

namespace detail {
struct SceneObjectAccess;
struct CopyAccess;
}  // namespace detail

// A scene object: a name, a tag, an activation switch, a transform and components.
// A scene owns its root objects; an object owns its components and its children.
class SceneObject final : public Object {
public:
    // A new root object in the scene that is being built, or else the active scene.
    static Ref<SceneObject> Create(std::string name = "SceneObject");
    static Ref<SceneObject> Create(std::string name, Transform* parent);
    // The same with a transform of a subtype (a UI element's screen rectangle).
    template <class T>
        requires std::is_base_of_v<Transform, T>
    static Ref<SceneObject> CreateWith(std::string name, Transform* parent = nullptr);
    // A template: kept outside every scene and never active; copied with Copy.
    static Ref<SceneObject> CreateTemplate(std::string name);
    // The same with a transform of a subtype.
    template <class T>
        requires std::is_base_of_v<Transform, T>
    static Ref<SceneObject> CreateTemplateWith(std::string name);

    // First active object with this name in a loaded scene (or kept across loads);
    // "a/b" walks from a root named a.
    static SceneObject* FindNamed(std::string_view nameOrPath);
    static SceneObject* FindTagged(std::string_view tag);
    static std::vector<SceneObject*> FindAllTagged(std::string_view tag);

    ~SceneObject() override;

    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool HasTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    void Activate(bool active);
    bool IsSwitchedOn() const { return activeSelf_; }
    // Active itself, all its parents active, and in a scene (templates never are).
    bool IsActive() const { return activeInHierarchy_; }
    bool IsTemplate() const;

    Transform& transform() const { return *transform_; }
    // The scene it belongs to; null for templates and their children.
    Scene* scene() const;

    template <class T, class... Args>
    T& Add(Args&&... args);

    template <class T>
    T* Find() const;
    template <class T>
    std::vector<T*> FindAll() const;
    // Searches this object, then its children depth first. Inactive objects are skipped
    // unless includeInactive.
    template <class T>
    T* FindBelow(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindAllBelow(bool includeInactive = false) const;
    // Searches this object, then its parents.
    template <class T>
    T* FindAbove() const;

    // All components in the order they were added (the transform first).
    std::vector<Component*> Components() const;

    SceneObject* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<SceneObject>>& Children() const { return children_; }

private:
    friend struct detail::SceneObjectAccess;
    friend class Transform;
    SceneObject(std::string name, std::unique_ptr<Transform> transform);
    static Ref<SceneObject> CreateWithTransform(std::string name, Transform* parent, std::unique_ptr<Transform> transform,
                                                const ComponentType& type);
    static Ref<SceneObject> CreateTemplateWithTransform(std::string name, std::unique_ptr<Transform> transform,
                                                        const ComponentType& type);
    void AttachComponent(std::unique_ptr<Component> component, const ComponentType& type);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    Scene* scene_ = nullptr;
    std::string tag_;  // empty: no tag
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool dying_ = false;  // being destroyed: callbacks are running
};

// Where the parts of an original hierarchy ended up in its copy. Filled before the copy is
// attached, so callbacks that run then (and may copy other hierarchies) cannot disturb it.
class CopyMap {
public:
    // The copy of a part (the object itself, a child, a component) of the original; null for
    // what was not copied or lies outside the original.
    Object* Of(const Object* original) const;
    template <class T>
        requires std::is_base_of_v<Object, T>
    T* Of(const T* original) const {
        return static_cast<T*>(Of(static_cast<const Object*>(original)));
    }

private:
    friend struct detail::CopyAccess;
    std::vector<std::pair<const Object*, Object*>> pairs_;  // in copying order
};

// Deep copy of a scene object with its children and components. Handles inside the copied
// hierarchy that pointed into the original point into the copy. The copy goes under
// `parent` (keeping the original's local pose) or, without one, into the active scene.
// A component that cannot be copied is left out of the copy (logged).
SceneObject& Copy(const SceneObject& original, Transform* parent = nullptr, CopyMap* map = nullptr);
SceneObject& Copy(const SceneObject& original, const glm::vec3& position, const glm::quat& rotation,
                  Transform* parent = nullptr, CopyMap* map = nullptr);
// Copies the component's whole object and returns the matching component of the copy, or
// null when that component could not be copied (the rest of the object still is).
template <class T>
    requires std::is_base_of_v<Component, T>
T* Copy(const T& original, Transform* parent = nullptr);

// Components of a type across every loaded scene (and objects kept across loads).
template <class T>
T* FindInScenes(bool includeInactive = false);
template <class T>
std::vector<T*> FindAllInScenes(bool includeInactive = false);

namespace detail {
// Every root object of every loaded scene plus the ones kept across loads.
std::vector<SceneObject*> AllRootObjects();
}  // namespace detail

// ---- templates -------------------------------------------------------------------

template <class T, class... Args>
T& SceneObject::Add(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    static_assert(!std::is_base_of_v<Transform, T>,
                  "every scene object already has its transform; make one with a subtype by CreateWith<T>");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& result = *component;
    AttachComponent(std::move(component), ComponentType::Of<T>());
    return result;
}

template <class T>
    requires std::is_base_of_v<Transform, T>
Ref<SceneObject> SceneObject::CreateWith(std::string name, Transform* parent) {
    return CreateWithTransform(std::move(name), parent, std::make_unique<T>(), ComponentType::Of<T>());
}

template <class T>
    requires std::is_base_of_v<Transform, T>
Ref<SceneObject> SceneObject::CreateTemplateWith(std::string name) {
    return CreateTemplateWithTransform(std::move(name), std::make_unique<T>(), ComponentType::Of<T>());
}

template <class T>
T* SceneObject::Find() const {
    const uint32_t key = detail::KeyOf<T>();
    for (const auto& c : components_) {
        Component* p = c.get();
        if (p->Type().Is(key, *p) && !p->IsDestroyed()) return detail::ComponentAs<T>(p, key);
    }
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::FindAll() const {
    const uint32_t key = detail::KeyOf<T>();
    std::vector<T*> out;
    for (const auto& c : components_) {
        Component* p = c.get();
        if (p->Type().Is(key, *p) && !p->IsDestroyed()) out.push_back(detail::ComponentAs<T>(p, key));
    }
    return out;
}

template <class T>
void SceneObject::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy_) return;
    const uint32_t key = detail::KeyOf<T>();
    for (const auto& c : components_) {
        Component* p = c.get();
        if (p->Type().Is(key, *p) && !p->IsDestroyed()) {
            out.push_back(detail::ComponentAs<T>(p, key));
            if (firstOnly) return;
        }
    }
    for (const auto& child : children_) {
        if (child->IsDestroyed()) continue;
        child->CollectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <class T>
T* SceneObject::FindBelow(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> SceneObject::FindAllBelow(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

template <class T>
T* SceneObject::FindAbove() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (T* t = o->Find<T>()) return t;
    return nullptr;
}

template <class T>
    requires std::is_base_of_v<Component, T>
T* Copy(const T& original, Transform* parent) {
    CopyMap map;
    Copy(original.sceneObject(), parent, &map);
    return map.Of(&original);
}

template <class T>
std::vector<T*> FindAllInScenes(bool includeInactive) {
    std::vector<T*> out;
    for (SceneObject* root : detail::AllRootObjects()) {
        auto found = root->FindAllBelow<T>(includeInactive);
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

template <class T>
T* FindInScenes(bool includeInactive) {
    for (SceneObject* root : detail::AllRootObjects())
        if (T* t = root->FindBelow<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
T* Component::Find() const {
    return sceneObject_->Find<T>();
}

template <class T>
T* Component::As() {
    const uint32_t key = detail::KeyOf<T>();
    return Type().Is(key, *this) ? detail::ComponentAs<T>(this, key) : nullptr;
}

}  // namespace engine

// Scene objects are always used together with their transform.
#include "engine/core/Transform.h"
