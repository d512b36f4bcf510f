#include "engine/core/Component.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {

Component::Component(const Component& other) : Object(other), cloner_(other.cloner_) {}

Component::~Component() = default;

Transform& Component::transform() const { return sceneObject_->transform(); }

const std::string& Component::tag() const { return sceneObject_->tag(); }

bool Component::HasTag(std::string_view tag) const { return sceneObject_->HasTag(tag); }

std::unique_ptr<Component> Component::Clone() const { return cloner_ ? cloner_(*this) : nullptr; }

}  // namespace engine
