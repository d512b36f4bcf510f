#include "content/school/DressAvatar.h"

#include <deque>

#include "content/school/AvatarParts.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/fsm/ActionRegistry.h"

namespace school_content {

namespace {
engine::SceneObject* FindBelow(engine::SceneObject& top, std::string_view name) {
    std::deque<engine::SceneObject*> queue{&top};
    while (!queue.empty()) {
        engine::SceneObject* o = queue.front();
        queue.pop_front();
        if (o->name() == name) return o;
        for (const auto& child : o->Children()) queue.push_back(child.get());
    }
    return nullptr;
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
        if (!chosen[g]) continue;
        engine::SceneObject* group = FindBelow(*player, AvatarParts::kGroups[g]);
        if (!group) {
            engine::Log::Warning("DressAvatar: the player has no part group " + std::string(AvatarParts::kGroups[g]), Owner().Get());
            continue;
        }
        for (const auto& part : group->Children()) part->Activate(part->name() == *chosen[g]);
    }
    Finish();
}

void RegisterSchoolContentActions() { ENGINE_FSM_ACTION(school_content::DressAvatar); }

}  // namespace school_content
