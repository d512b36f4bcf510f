#pragma once
// The avatar-dressing graph's action (content/flows/avatar_dressing.json): switches on, of each
// part kind of the player's model, the part the avatar code chooses and switches the other five
// off (AvatarParts.h). Parts are found by name anywhere below the player, so it does not matter
// whether they hang from the model's root (the skinned ones) or from its head joint.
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
