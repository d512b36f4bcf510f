/*
 * Builds a timeline of motions and calls and plays it as one motion. The MotionChain methods check
 * what is added and pass it to ChainCore, which stores it with its start time. Two marks steer the
 * building: the cursor, where the next Then goes, and the last start, which With reuses. When the
 * chain moves, Render sorts the entries if needed and brings each part to its own local time, so
 * parts do not run by themselves.
 */
#include "engine/tween/MotionChain.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/tween/Motions.h"

namespace engine::tween {

namespace detail {

void ChainCore::Grow(double end) {
    // The length grows and is not cut back, so an entry placed early cannot shorten the chain.
    if (end > duration) duration = static_cast<float>(end);
}

bool ChainCore::Place(double at, std::shared_ptr<MotionCore> motion) {
    // The part's own delay moves it along the chain instead of holding it.
    at = std::max(0.0, at) + motion->delay;
    motion->delay = motion->delayLeft = 0;
    // From here on the part's handle refuses control calls, and being kept lets it outlast its own
    // end.
    motion->nested = true;
    motion->keep = true;
    motion->playing = false;
    lastStart = at;
    Grow(at + motion->Total());
    // The latest end so far: after a one-second part and a two-second one put beside it with With,
    // the next Then starts at 2.
    cursor = std::max(cursor, at + motion->Total());
    entries.push_back({at, std::move(motion), {}, entries.size()});
    sorted_ = false;
    return true;
}

bool ChainCore::PlaceCall(double at, BoundCall call) {
    at = std::max(0.0, at);
    lastStart = at;
    Grow(at);
    cursor = std::max(cursor, at);
    // A null motion marks the entry as a call, which takes no time.
    entries.push_back({at, nullptr, std::move(call), entries.size()});
    sorted_ = false;
    return true;
}

void ChainCore::Render(double from, double to, bool ahead, bool silent) {
    if (!sorted_) {
        // Stable, so entries with the same time keep the order they were added in.
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.at < b.at; });
        sorted_ = true;
    }
    auto visit = [&](Entry& e) {
        // A callback run by an earlier entry may have cancelled the chain.
        if (!alive) return;
        if (!e.motion) {
            // A silent move skips the calls but still moves the parts.
            if (silent) return;
            // The start of the step is left out and its end counted, so a call at 1 runs in the
            // step 0.9 to 1.0 and not again in 1.0 to 1.1. A call at 0 has no step before it,
            // hence the extra test. Backwards the same rule applies the other way round.
            const bool passed = ahead ? (e.at > from || (from == 0 && e.at == 0)) && e.at <= to
                                      : e.at < from && e.at >= to;
            if (passed) e.call();
            return;
        }
        MotionCore& m = *e.motion;
        // A part that ended early or lost its owner is passed over while the others go on.
        if (!m.alive || m.OwnerGone()) return;
        // The chain's length is kept as a float, which may fall a hair short of a part's end
        // held in double: at the chain's end every part is at its own end.
        const double local = ahead && to >= duration ? m.Total() : std::clamp(to - e.at, 0.0, m.Total());
        // Parts not yet reached or already at their end are left alone, so they are not moved
        // again every step.
        if (local != m.playhead) m.MoveTo(local, silent);
    };
    if (ahead)
        for (std::size_t i = 0; i < entries.size(); ++i) visit(entries[i]);
    else
        for (std::size_t i = entries.size(); i-- > 0;) visit(entries[i]);
}

}  // namespace detail

MotionChain::MotionChain() : Motion(Motions::Adopt(std::make_shared<detail::ChainCore>())) {}

// Decides whether a motion may join. A refused motion is left as it was; an accepted one is marked
// as nested later, by Place.
bool MotionChain::Take(Motion& motion) {
    if (!Shapeable("add to")) return false;
    const auto& part = motion.core();
    if (!part || !part->alive) {
        Log::Warning("A motion that has ended cannot be added to a chain");
        return false;
    }
    // Rules out the chain itself, a part of another chain and a motion that has begun to move.
    if (part == core_ || !part->Nestable() || part->locked) {
        Log::Warning("A motion that already runs (or is in a chain) cannot be added to a chain");
        return false;
    }
    if (part->loops < 0) {
        Log::Warning("An endless motion cannot be added to a chain; it runs one round there");
        // Without this the part would have no finite length to place the next one after.
        part->loops = 1;
    }
    return true;
}

MotionChain& MotionChain::Then(Motion motion) {
    // A refused motion leaves the cursor where it was, so the next one takes its place.
    if (Take(motion)) chain().Place(chain().cursor, motion.core());
    return *this;
}

MotionChain& MotionChain::At(float seconds, Motion motion) {
    if (Take(motion)) chain().Place(seconds, motion.core());
    return *this;
}

MotionChain& MotionChain::With(Motion motion) {
    // The last start includes that part's delay and may also be the time of a call.
    if (Take(motion)) chain().Place(chain().lastStart, motion.core());
    return *this;
}

MotionChain& MotionChain::Wait(float seconds) {
    if (!Shapeable("add a pause to")) return *this;
    auto& c = chain();
    c.cursor += std::max(0.0f, seconds);
    // Lengthens the chain even when nothing follows the pause. The last start stays, so With after
    // Wait still joins the earlier part.
    if (c.cursor > c.duration) c.duration = static_cast<float>(c.cursor);
    return *this;
}

MotionChain& MotionChain::ThenCall(std::function<void()> fn) {
    if (Shapeable("add a call to")) chain().PlaceCall(chain().cursor, {std::move(fn), Binding()});
    return *this;
}

MotionChain& MotionChain::ThenCall(Object& owner, std::function<void()> fn) {
    if (Shapeable("add a call to")) chain().PlaceCall(chain().cursor, {std::move(fn), Binding(owner)});
    return *this;
}

MotionChain& MotionChain::CallAt(float seconds, std::function<void()> fn) {
    // A time beyond the end lengthens the chain: in a two-second chain a call at 3 makes the next
    // Then start at 3.
    if (Shapeable("add a call to")) chain().PlaceCall(seconds, {std::move(fn), Binding()});
    return *this;
}

MotionChain& MotionChain::CallAt(float seconds, Object& owner, std::function<void()> fn) {
    if (Shapeable("add a call to")) chain().PlaceCall(seconds, {std::move(fn), Binding(owner)});
    return *this;
}

}  // namespace engine::tween
