#pragma once
// A timed round on the basketball court: it begins with the first ball taken up in basketball
// mode (or when the scene calls StartRound) and runs for `roundSeconds`, the seconds left shown
// through UIManager's time; each basket through one of `hoops` adds `pointsPerBasket`, shown
// as the score. When the time is up the round goes to the "basketball" board; baskets after
// that count for nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "minigames/BasketBallMode.h"
#include "minigames/HoopTrigger.h"
#include "minigames/UIManager.h"

namespace Tovak::Quadrel {

class BasketBallRound : public engine::Component {
public:
    engine::Ref<BasketBallMode> mode;  // optional: its first ball held starts the round
    std::vector<engine::Ref<HoopTrigger>> hoops;
    engine::Ref<UIManager> ui;  // optional
    std::string leaderboard = "basketball";
    float roundSeconds = 60;
    int32_t pointsPerBasket = 10;

    bool playing = false;
    int32_t baskets = 0;
    int32_t score = 0;
    int32_t secondsLeft = 0;

    void StartRound();

protected:
    void OnFrame() override;

private:
    int32_t BasketsSoFar() const;

    float startedAt_ = 0;
    int32_t basketsAtStart_ = 0;
    bool wasHolding_ = false;
};
ENGINE_COMPONENT(BasketBallRound, mode, hoops, ui, leaderboard, roundSeconds, pointsPerBasket);

}  // namespace Tovak::Quadrel
