/*
 * Walks transforms one level down or all the way up to find an object by exact name, and hands the
 * scene-wide searches on to SceneObject.
 */
#include "minigames/HierrachyManager.h"

using engine::SceneObject;

// Grandchildren are not searched; among children of equal name the first in order wins.
SceneObject* HierrachyManager::getDirectChild(const SceneObject& parent, std::string_view name) {
    for (std::size_t i = 0; i < parent.transform().ChildCount(); ++i)
        if (SceneObject& child = parent.transform().Child(i)->sceneObject(); child.name() == name) return &child;
    return nullptr;
}

// The search starts above the object, so it never returns the object itself, and the nearest match
// wins.
SceneObject* HierrachyManager::getAParent(const SceneObject& object, std::string_view name) {
    for (auto* t = object.transform().Parent(); t; t = t->Parent())
        if (t->sceneObject().name() == name) return &t->sceneObject();
    return nullptr;
}

SceneObject* HierrachyManager::FindActiveNamed(std::string_view name) { return SceneObject::FindNamed(name); }
SceneObject* HierrachyManager::FindActiveTagged(std::string_view tag) { return SceneObject::FindTagged(tag); }
std::vector<SceneObject*> HierrachyManager::FindAllActiveTagged(std::string_view tag) {
    return SceneObject::FindAllTagged(tag);
}
