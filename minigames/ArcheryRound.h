#pragma once
// A round at the archery field: it begins when the archer takes up the bow (archery mode on),
// counts the arrows let fly and adds up the target's score for each hit. Once the last of
// `arrowsPerRound` arrows has hit, or has had `settleSeconds` to do so, the round is over and
// goes to the "archery" board. Leaving archery mode before that ends the round unposted.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "minigames/ArcheryTarget.h"
#include "minigames/UIManager.h"

namespace Tovak::Quadrel {

class ArcheryRound : public engine::Component {
public:
    engine::Ref<ArcheryTarget> target;
    engine::Ref<UIManager> ui;  // optional
    std::string leaderboard = "archery";
    int32_t arrowsPerRound = 5;
    float settleSeconds = 3;

    bool playing = false;
    int32_t arrowsLoosed = 0;
    int32_t hits = 0;
    int32_t score = 0;

    void StartRound();
    void AbandonRound();

protected:
    void OnCreated() override;
    void OnDestroyed() override;
    void OnFrame() override;

private:
    void Loosed();
    void Scored(int32_t value);
    void Listen();

    engine::Ref<ArcheryTarget> heard_;
    engine::HandlerId entering_ = 0, leaving_ = 0, loosing_ = 0, scoring_ = 0;
    float lastLoose_ = 0;
};
ENGINE_COMPONENT(ArcheryRound, target, ui, leaderboard, arrowsPerRound, settleSeconds);

}  // namespace Tovak::Quadrel
