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
class GameObject;

namespace detail {
struct GameObjectAccess;
template <class T>
std::unique_ptr<Component> CloneByCopy(const Component& c) {
    return std::make_unique<T>(static_cast<const T&>(c));
}
}  // namespace detail

// A scene object: a name, a tag, an activation switch, a transform and components.
// A scene owns its root objects; an object owns its components and its children.
class GameObject final : public Object {
public:
    // A new root object in the scene that is being built, or else the active scene.
    static Ref<GameObject> Create(std::string name = "GameObject");
    static Ref<GameObject> Create(std::string name, Transform* parent);
    // A template: kept outside every scene and never active; copied with Instantiate.
    static Ref<GameObject> CreateTemplate(std::string name);

    // First active object with this name in a loaded scene (or kept across loads);
    // "a/b" walks from a root named a.
    static GameObject* Find(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindAllWithTag(std::string_view tag);

    ~GameObject() override;

    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    void SetActive(bool active);
    bool ActiveSelf() const { return activeSelf_; }
    // Active itself, all its parents active, and in a scene (templates never are).
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    bool IsTemplate() const;

    Transform& transform() const { return *transform_; }
    // The scene it belongs to; null for templates and their children.
    Scene* scene() const;

    template <class T, class... Args>
    T& AddComponent(Args&&... args);

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // Searches this object, then its children depth first. Inactive objects are skipped
    // unless includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // Searches this object, then its parents.
    template <class T>
    T* GetComponentInParent() const;

    // All components in the order they were added (the transform first).
    std::vector<Component*> Components() const;

    GameObject* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& Children() const { return children_; }

private:
    friend struct detail::GameObjectAccess;
    friend class Transform;
    explicit GameObject(std::string name);
    void AttachComponent(std::unique_ptr<Component> component, detail::ComponentCloner cloner);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    Scene* scene_ = nullptr;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool dying_ = false;  // being destroyed: callbacks are running
};

// Deep copy of a scene object with its children and components. Handles inside the copied
// hierarchy that pointed into the original point into the copy. The copy goes under
// `parent` (keeping the original's local pose) or, without one, into the active scene.
GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr);
GameObject& Instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent = nullptr);
// Copies the component's whole object and returns the matching component of the copy.
template <class T>
    requires std::is_base_of_v<Component, T>
T& Instantiate(const T& original, Transform* parent = nullptr);

// Components of a type across every loaded scene (and objects kept across loads).
template <class T>
T* FindObjectOfType(bool includeInactive = false);
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);

namespace detail {
// Every root object of every loaded scene plus the ones kept across loads.
std::vector<GameObject*> AllRootObjects();
Component* CopyCounterpart(const GameObject& original, const Component& component, GameObject& copy);
}  // namespace detail

// ---- templates -------------------------------------------------------------------

template <class T, class... Args>
T& GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    static_assert(!std::is_same_v<T, Transform>, "every scene object already has its transform");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& result = *component;
    detail::ComponentCloner cloner = nullptr;
    if constexpr (std::is_copy_constructible_v<T>) cloner = &detail::CloneByCopy<T>;
    AttachComponent(std::move(component), cloner);
    return result;
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
    return out;
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) {
            out.push_back(t);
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
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
}

template <class T>
    requires std::is_base_of_v<Component, T>
T& Instantiate(const T& original, Transform* parent) {
    GameObject& copy = Instantiate(original.gameObject(), parent);
    return static_cast<T&>(*detail::CopyCounterpart(original.gameObject(), original, copy));
}

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    for (GameObject* root : detail::AllRootObjects()) {
        auto found = root->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

template <class T>
T* FindObjectOfType(bool includeInactive) {
    for (GameObject* root : detail::AllRootObjects())
        if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}

}  // namespace engine

// Scene objects are always used together with their transform.
#include "engine/core/Transform.h"
