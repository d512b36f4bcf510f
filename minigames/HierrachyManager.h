/*
 * Stateless static helpers, callable without an instance.
 */
#pragma once
// Small scene-graph lookups of the letter-tracing scenes.

#include <string_view>
#include <vector>

#include "engine/core/SceneObject.h"

class HierrachyManager {
public:
    // Null when no direct child has the name.
    static engine::SceneObject* getDirectChild(const engine::SceneObject& parent, std::string_view name);
    // Null when the walk passes the topmost ancestor without a match.
    static engine::SceneObject* getAParent(const engine::SceneObject& object, std::string_view name);
    static engine::SceneObject* FindActiveNamed(std::string_view name);
    static engine::SceneObject* FindActiveTagged(std::string_view tag);
    static std::vector<engine::SceneObject*> FindAllActiveTagged(std::string_view tag);
};
