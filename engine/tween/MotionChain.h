#pragma once
// Motions laid out on one timeline and run as one motion: placed one after another, at a
// time, together with the one placed before, with pauses and calls between them. A chain is
// itself a Motion (repeat it, run it backwards, keep it and run it again); the motions in it
// are run by the chain only, and their own callbacks fire as the chain passes their ends and
// starts — in both directions.
//
//   MotionChain flip = Motions::Chain();
//   flip.Then(Motions::ScaleXTo(t, 0, 0.25f).WhenDone([&] { ShowFace(); }))
//       .Then(Motions::ScaleXTo(t, 1, 0.25f).WhenRewound([&] { ShowBack(); }))
//       .Keep();
//
// Parts are added before the chain first moves; later additions are refused (logged).

#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/Motion.h"

namespace engine::tween {

namespace detail {
class ChainCore final : public MotionCore {
public:
    struct Entry {
        double at = 0;
        std::shared_ptr<MotionCore> motion;  // or else a call
        BoundCall call;
        std::size_t order = 0;
    };

    bool Place(double at, std::shared_ptr<MotionCore> motion);
    bool PlaceCall(double at, BoundCall call);
    void Render(double from, double to, bool ahead, bool silent) override;

    double cursor = 0;     // where the next appended part goes
    double lastStart = 0;  // where the part added last begins (what joins join)
    std::vector<Entry> entries;

private:
    void Grow(double end);
    bool sorted_ = false;
};
}  // namespace detail

class MotionChain : public Motion {
public:
    MotionChain();

    // After everything placed so far.
    MotionChain& Then(Motion motion);
    // At `seconds` from the chain's start; the chain grows to hold it.
    MotionChain& At(float seconds, Motion motion);
    // At the same time as the part added before it.
    MotionChain& With(Motion motion);
    // A pause after everything placed so far.
    MotionChain& Wait(float seconds);
    // A call after everything placed so far, or at a time. Calls fire each time the chain
    // passes their time, forwards or backwards.
    MotionChain& ThenCall(std::function<void()> fn);
    MotionChain& ThenCall(Object& owner, std::function<void()> fn);
    MotionChain& CallAt(float seconds, std::function<void()> fn);
    MotionChain& CallAt(float seconds, Object& owner, std::function<void()> fn);

    // The same shape and callback setters as Motion, returning the chain.
    MotionChain& Curve(Easing easing) { Motion::Curve(easing); return *this; }
    MotionChain& Repeat(int rounds, RepeatMode mode = RepeatMode::Restart) { Motion::Repeat(rounds, mode); return *this; }
    MotionChain& After(float delaySeconds) { Motion::After(delaySeconds); return *this; }
    MotionChain& Keep(bool keep = true) { Motion::Keep(keep); return *this; }
    MotionChain& Unscaled(bool unscaled = true) { Motion::Unscaled(unscaled); return *this; }
    MotionChain& BindTo(Object& owner) { Motion::BindTo(owner); return *this; }
    MotionChain& WhenDone(std::function<void()> fn) { Motion::WhenDone(std::move(fn)); return *this; }
    MotionChain& WhenRewound(std::function<void()> fn) { Motion::WhenRewound(std::move(fn)); return *this; }
    MotionChain& WhenDone(Object& owner, std::function<void()> fn) { Motion::WhenDone(owner, std::move(fn)); return *this; }
    MotionChain& WhenRewound(Object& owner, std::function<void()> fn) { Motion::WhenRewound(owner, std::move(fn)); return *this; }

private:
    detail::ChainCore& chain() const { return static_cast<detail::ChainCore&>(*core_); }
    bool Take(Motion& motion);
};

}  // namespace engine::tween
