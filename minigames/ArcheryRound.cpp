/*
 * Keeps one round's tally by listening to three sources: archery mode for start and end, bows for
 * arrows let fly, and the target for scores. The handlers only count, while OnFrame decides when
 * the round is over and hands the score to StationRounds. All of them are ignored unless a round
 * is playing.
 */
#include "minigames/ArcheryRound.h"

#include <algorithm>

#include "engine/core/FrameClock.h"
#include "minigames/ArcheryMode.h"
#include "minigames/BowScript.h"
#include "minigames/StationRounds.h"

namespace Tovak::Quadrel {

void ArcheryRound::OnCreated() {
    entering_ = ArcheryMode::OnEnterArchery.Add(*this, &ArcheryRound::StartRound);
    leaving_ = ArcheryMode::OnExitArchery.Add(*this, &ArcheryRound::AbandonRound);
    loosing_ = BowScript::OnArrowLoosed.Add(*this, &ArcheryRound::Loosed);
    Listen();
}

void ArcheryRound::OnDestroyed() {
    ArcheryMode::OnEnterArchery.Remove(entering_);
    ArcheryMode::OnExitArchery.Remove(leaving_);
    BowScript::OnArrowLoosed.Remove(loosing_);
    // The target heard may differ from the current `target`, so the handler is removed from the
    // one it was added to.
    if (heard_) heard_->scored.Remove(scoring_);
    entering_ = leaving_ = loosing_ = scoring_ = 0;
}

// The target may be set after the round was made; its hits are heard from the next frame on.
void ArcheryRound::Listen() {
    if (heard_ == target) return;
    if (heard_) heard_->scored.Remove(scoring_);
    heard_ = target;
    scoring_ = heard_ ? heard_->scored.Add(*this, &ArcheryRound::Scored) : 0;
}

void ArcheryRound::StartRound() {
    Listen();
    playing = true;
    arrowsLoosed = hits = score = 0;
    if (ui) ui->UpdateScore(0);
}

void ArcheryRound::AbandonRound() { playing = false; }

void ArcheryRound::Loosed() {
    // Arrows beyond the limit are not counted and do not restart the settling time.
    if (!playing || arrowsLoosed >= arrowsPerRound) return;
    ++arrowsLoosed;
    lastLoose_ = engine::FrameClock::Now();
}

void ArcheryRound::Scored(int32_t value) {
    // A hit after the round's arrows have all landed belongs to no round.
    if (!playing || hits >= arrowsLoosed) return;
    ++hits;
    score += value;
    if (ui) ui->UpdateScore(score);
}

void ArcheryRound::OnFrame() {
    Listen();
    // With arrowsPerRound at 0, the minimum of 1 keeps a round from finishing at once without an
    // arrow.
    if (!playing || arrowsLoosed < std::max(arrowsPerRound, 1)) return;
    // With 5 arrows loosed and 4 hits, the round waits until settleSeconds after the last loose,
    // then finishes without the fifth.
    if (hits < arrowsLoosed && engine::FrameClock::Now() - lastLoose_ < settleSeconds) return;
    playing = false;
    StationRounds::Finish(leaderboard, score);
}

}  // namespace Tovak::Quadrel
