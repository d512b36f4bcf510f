#pragma once
// A virtual camera: a place the main camera can look from. It is live while its component is
// enabled and its object active; among the live ones the director on the main camera shows
// the one of the highest rank (on a tie, the one that went live last) and transitions
// between them. Switching views is switching their objects on and off.
//
// Without a body (a ViewBody on the same object) the view sits at its object's pose; a body
// places it (an orbit, a follow over the shoulder). Unless the body chooses the rotation too,
// a view with a focus turns to face it. The object is moved to where its view is, so
// children placed under it move along.

#include <cstdint>
#include <vector>

#include "engine/camera/ViewPose.h"
#include "engine/core/Component.h"
#include "engine/core/SceneFieldReaders.h"
#include "engine/core/Ref.h"

namespace engine::camera {

class Viewpoint : public Component {
public:
    int32_t rank = 10;
    Ref<Transform> anchor;      // what the view moves with (read by its body)
    Ref<Transform> focus;       // what the view turns to face
    glm::vec3 focusOffset{0};   // added to the focus's position (world axes): a head, not the feet
    Lens lens;

    // The view as last worked out.
    const ViewPose& Pose() const { return pose_; }
    // Works out this frame's view; the director's system calls it once a frame while live.
    void Refresh(float dt);
    // The next Refresh places the view where it belongs at once, with no lag behind its anchor.
    void Settle() { settled_ = false; }
    // Grows each time some viewpoint goes live: the later one wins a tie of ranks.
    uint64_t LiveOrder() const { return liveOrder_; }
    // The point the view faces, when it has a focus.
    bool FocusPoint(glm::vec3& out) const;

    // The live viewpoints, in the order they went live.
    static std::vector<Viewpoint*> AllLive();

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    ViewPose pose_;
    uint64_t liveOrder_ = 0;
    bool settled_ = false;
};
ENGINE_COMPONENT(Viewpoint, rank, anchor, focus, focusOffset, lens);
ENGINE_SCENE_FIELD_TYPES(Lens);

}  // namespace engine::camera
