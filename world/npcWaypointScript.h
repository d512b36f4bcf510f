#pragma once
// Marks a waypoint for the wandering characters: the object's position is the point, and
// its parent (the "Waypoints" object, or the one a character names) gathers them. The
// radius only sizes the marker drawn for it while editing a scene.

#include "engine/core/Component.h"

class npcWaypointScript : public engine::Component {
public:
    float gizmoRadius = 0.3f;
};
ENGINE_COMPONENT(npcWaypointScript, gizmoRadius);
