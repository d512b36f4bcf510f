#pragma once

#include <memory>
#include <string>

#include "engine/core/Object.h"

namespace engine {

class SceneObject;
class Transform;
class Component;

namespace detail {
using ComponentCloner = std::unique_ptr<Component> (*)(const Component&);
struct ComponentAccess;
}  // namespace detail

// Something attached to a scene object. Plain components hold data; behaviours (Behaviour.h)
// add the lifecycle callbacks.
class Component : public Object {
public:
    Component() = default;
    Component(const Component& other);
    ~Component() override;

    SceneObject& sceneObject() const { return *sceneObject_; }
    bool IsAttached() const { return sceneObject_ != nullptr; }
    Transform& transform() const;
    const std::string& tag() const;
    bool HasTag(std::string_view tag) const;

    template <class T>
    T* Find() const;

    // Makes an unattached copy for a copied hierarchy. The default copies with the
    // component type's copy constructor (recorded when the component was added); override
    // for components that need more. A null result means "cannot be copied".
    virtual std::unique_ptr<Component> Clone() const;

private:
    friend struct detail::ComponentAccess;
    friend class SceneObject;
    SceneObject* sceneObject_ = nullptr;
    detail::ComponentCloner cloner_ = nullptr;
};

}  // namespace engine

// Components are always used together with their scene object.
#include "engine/core/SceneObject.h"
