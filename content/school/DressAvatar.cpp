/*
 * Turns an avatar code into switched parts on a model, all within OnEnter. AvatarParts::Chosen
 * gives a part name, or nothing, for each group; PartsBelow then gathers the group's objects under
 * the player, and each is activated or deactivated by comparing its name with the chosen one. The
 * action finishes on the frame it is entered, whether or not there was anything to dress.
 */
#include "content/school/DressAvatar.h"

#include <deque>
#include <vector>

#include "content/school/AvatarParts.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/fsm/ActionRegistry.h"

namespace school_content {

namespace {
// Every object below `top` (itself included) whose name is one of the group's six parts.
void PartsBelow(engine::SceneObject& top, int group, std::vector<engine::SceneObject*>& out) {
    // Walks the tree level by level with a queue instead of recursion. Objects sharing a part name
    // are all gathered, so they are switched together.
    std::deque<engine::SceneObject*> queue{&top};
    while (!queue.empty()) {
        engine::SceneObject* o = queue.front();
        queue.pop_front();
        for (int v = 1; v <= 6; ++v)
            if (o->name() == AvatarParts::Name(group, v)) out.push_back(o);
        for (const auto& child : o->Children()) queue.push_back(child.get());
    }
}
}  // namespace

DressAvatar::DressAvatar() {
    Bind("AvatarCode", AvatarCode);
    Bind("Player", Player);
}

void DressAvatar::Reset() {
    AvatarCode = engine::fsm::Text::None();
    Player = engine::fsm::SceneObjectVar::None();
}

void DressAvatar::OnEnter() {
    // Without a player the graph dresses the model it sits on (its default look at start).
    engine::SceneObject* player = Player.IsNone() || !Player.Value() ? Owner().Get() : Player.Value().Get();
    if (!player) {
        engine::Log::Warning("DressAvatar: no player to dress", Owner().Get());
        Finish();
        return;
    }
    const auto chosen = AvatarParts::Chosen(AvatarCode.Value());
    for (std::size_t g = 0; g < chosen.size(); ++g) {
        // No choice for this group: its parts keep their present state, none is switched off.
        if (!chosen[g]) continue;
        std::vector<engine::SceneObject*> parts;
        PartsBelow(*player, static_cast<int>(g), parts);
        if (parts.empty()) {
            engine::Log::Warning("DressAvatar: the player has no " + std::string(AvatarParts::kGroups[g]) + " parts", Owner().Get());
            continue;
        }
        // If the third field is "3", every "Face 3" goes on and the other faces go off.
        for (engine::SceneObject* part : parts) part->Activate(part->name() == *chosen[g]);
    }
    Finish();
}

void RegisterSchoolContentActions() { ENGINE_FSM_ACTION(school_content::DressAvatar); }

}  // namespace school_content
