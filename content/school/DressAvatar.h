#pragma once
// The avatar-dressing graph's action (content/flows/avatar_dressing.json): switches on, in each
// part group of the player's model, the part the avatar code chooses and switches its
// siblings off (AvatarParts.h). Groups are found anywhere below the player, breadth first, so
// it does not matter whether a group hangs from the model's root or from its head joint.
// Without a player it dresses the object the graph runs on.

#include "engine/fsm/Action.h"
#include "engine/fsm/Param.h"

namespace school_content {

class DressAvatar : public engine::fsm::Action {
public:
    engine::fsm::Text AvatarCode;
    engine::fsm::SceneObjectVar Player;

    DressAvatar();
    void Reset() override;
    void OnEnter() override;
};

// Registers the actions of the school's content graphs by name.
void RegisterSchoolContentActions();

}  // namespace school_content
