/*
 * Runs the clock and score of a timed round by polling the mode and the hoops each frame. The
 * hoops' own counters are never reset; the round remembers their total at its start and scores the
 * difference.
 */
#include "minigames/BasketBallRound.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FrameClock.h"
#include "minigames/StationRounds.h"

namespace Tovak::Quadrel {

int32_t BasketBallRound::BasketsSoFar() const {
    int32_t n = 0;
    for (const auto& hoop : hoops)
        if (hoop) n += hoop->baskets;
    return n;
}

void BasketBallRound::StartRound() {
    playing = true;
    startedAt_ = engine::FrameClock::Now();
    basketsAtStart_ = BasketsSoFar();
    baskets = score = 0;
    secondsLeft = static_cast<int32_t>(std::ceil(std::max(roundSeconds, 0.0f)));
    if (ui) {
        ui->UpdateScore(0);
        ui->UpdateTime(secondsLeft);
    }
}

void BasketBallRound::OnFrame() {
    const bool holding = mode && mode->waitToShoot;
    // Only the change from not holding to holding starts a round, so a ball still in hand when
    // time runs out does not start another.
    if (!playing && holding && !wasHolding_) StartRound();
    wasHolding_ = holding;
    if (!playing) return;
    const float left = roundSeconds - (engine::FrameClock::Now() - startedAt_);
    // Rounded up, so 59.2 seconds left shows 60, and 0 appears only once the time is up.
    const int32_t shown = static_cast<int32_t>(std::ceil(std::max(left, 0.0f)));
    if (shown != secondsLeft) {
        secondsLeft = shown;
        if (ui) ui->UpdateTime(secondsLeft);
    }
    if (left <= 0) {
        playing = false;
        StationRounds::Finish(leaderboard, score);
        return;
    }
    // If the hoops stood at 7 at the start and stand at 9 now, that is 2 baskets, or 20 points at
    // 10 each.
    if (const int32_t now = BasketsSoFar() - basketsAtStart_; now != baskets) {
        baskets = now;
        score = baskets * pointsPerBasket;
        if (ui) ui->UpdateScore(score);
    }
}

}  // namespace Tovak::Quadrel
