/*
 * Keeps one process-wide list of motion cores and moves it forward once per frame in the late
 * phase, through a component on an object that survives scene loads. A factory builds a core,
 * Shape gives it a usable duration, and Adopt lists it and makes sure the driver exists.
 * AdvanceAll then walks the list, cancels motions whose owner is gone, advances the playing ones
 * and drops those that have ended or joined a chain. The transform shortcuts capture raw pointers,
 * so they depend on being bound to the transform: the owner test has to come before the advance.
 */
#include "engine/tween/Motions.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scenes.h"
#include "engine/core/SceneObject.h"
#include "engine/core/FrameClock.h"

namespace engine::tween {

namespace {

struct Runner {
    std::vector<std::shared_ptr<detail::MotionCore>> motions;
    // True while AdvanceAll walks the list; a setter or callback that calls AdvanceAll again
    // returns at once instead of advancing motions twice.
    bool advancing = false;
};

// Allocated once and never deleted, so the list can still be reached while other statics are
// destroyed at exit.
Runner& TheRunner() {
    static Runner* runner = new Runner();
    return *runner;
}

// Runs the motions in the late phase of every frame. It lives on an object kept across scene
// loads; a world reset drops it, and the next motion made brings it back.
class MotionDriver final : public Component {
protected:
    void OnLateFrame() override { Motions::AdvanceAll(FrameClock::FrameSeconds(), FrameClock::RealFrameSeconds()); }
};

Ref<SceneObject>& DriverObject() {
    static Ref<SceneObject>* driver = new Ref<SceneObject>();
    return *driver;
}

void EnsureDriver() {
    auto& driver = DriverObject();
    if (driver) return;
    // The driver goes only with the world it ran in; motions left from that world go with it.
    static bool started = false;
    // On the very first call there is nothing to clean up. Later calls get here only when the
    // driver has been lost, so the list is emptied and each core is marked dead for anyone still
    // holding it.
    if (started)
        for (auto& m : std::exchange(TheRunner().motions, {})) m->Cancel();
    started = true;
    driver = SceneObject::Create("engine.motions");
    driver->Add<MotionDriver>();
    // Without this a scene load would take the driver along, and the next Adopt would cancel all
    // motions still listed.
    Scenes::KeepAcrossLoads(*driver);
}

// Offsets about the start, one per direction change, then back to the start.
class ShakeCore final : public detail::MotionCore {
public:
    ShakeCore(Transform& t, const ShakeSettings& s) : target_(&t), settings_(s) {
        owner = Binding(t);
        easing = Easing::Linear;
    }

    // Treats the round as a walk over equally long segments between the built points. With 10
    // segments and a duration of 1, `to` = 0.25 gives along = 2.5, so i = 2 and the position is
    // eased from point 2 towards point 3.
    void Render(double /*from*/, double to, bool /*ahead*/, bool /*silent*/) override {
        Transform* t = target_.Get();
        if (!t) return;
        // Built when first shown, not when made, so the shake centres on where the transform is by
        // then. The points are kept, so repeats and backward runs follow the same path.
        if (points_.empty()) Build(t->LocalPosition());
        const std::size_t segments = points_.size() - 1;
        const double along = std::clamp(to / duration, 0.0, 1.0) * static_cast<double>(segments);
        // At the very end `along` equals the segment count; the cap keeps i + 1 inside the points
        // and lets the fraction reach 1 instead.
        const std::size_t i = std::min(segments - 1, static_cast<std::size_t>(along));
        const float f = Ease(Easing::SineBoth, static_cast<float>(along - static_cast<double>(i)));
        glm::vec3 p = points_[i] + (points_[i + 1] - points_[i]) * f;
        if (settings_.snapping && to < duration) p = glm::round(p);
        if (to >= duration) p = points_.back();  // exactly where it began
        t->SetLocalPosition(p);
    }

private:
    // Fills points_ with the start, one offset for each inner point, and the start again. A
    // vibrato of 10 over 0.5 seconds gives 5 segments and 6 points; at least 2 segments are made,
    // so even a very short shake leaves the start once.
    void Build(const glm::vec3& start) {
        const int segments = std::max(2, static_cast<int>(std::lround(settings_.vibrato * settings_.duration)));
        const float spread = std::clamp(settings_.randomness, 0.0f, 360.0f);
        points_.push_back(start);
        glm::vec3 dir = RandomDirection();
        for (int i = 1; i < segments; ++i) {
            // Each new direction turns away from the reverse of the last by up to half the spread.
            const glm::vec3 away = RandomDirection();
            const float turn = glm::radians(Random::Range(-spread / 2, spread / 2));
            // The cross product gives a turning axis at right angles to the last direction. It is
            // close to zero when both vectors lie on one line, and normalizing that would divide
            // by nearly zero, hence the fixed axis.
            glm::vec3 axis = glm::cross(-dir, away);
            if (glm::length(axis) < 1e-4f) axis = glm::vec3(0, 0, 1);
            dir = glm::normalize(glm::angleAxis(turn, glm::normalize(axis)) * -dir);
            // With 10 segments the first offset keeps 0.9 of the strength and the last one 0.1.
            const float fade = settings_.fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(segments) : 1.0f;
            points_.push_back(start + dir * settings_.strength * fade);
        }
        points_.push_back(start);
    }

    // Draws points in a cube and keeps those inside the unit sphere, so directions towards the
    // cube's corners are not favoured. Very short vectors are refused because dividing by their
    // length is unstable; after 8 misses a fixed axis ends the search.
    static glm::vec3 RandomDirection() {
        for (int tries = 0; tries < 8; ++tries) {
            glm::vec3 v(Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f));
            const float len = glm::length(v);
            if (len > 1e-3f && len <= 1.0f) return v / len;
        }
        return {1, 0, 0};
    }

    Ref<Transform> target_;
    ShakeSettings settings_;
    std::vector<glm::vec3> points_;
};

Motion TransformMotion(Motion m, Transform& t) {
    m.BindTo(t);
    return m;
}

}  // namespace

// Zero, negative, infinite and NaN lengths all become the minimum, because rendering and the round
// arithmetic divide by the duration.
std::shared_ptr<detail::MotionCore> Motions::Shape(std::shared_ptr<detail::MotionCore> core, float seconds) {
    core->duration = std::isfinite(seconds) ? std::max(seconds, detail::MotionCore::kMinDuration)
                                            : detail::MotionCore::kMinDuration;
    return core;
}

// EnsureDriver has to run before the append, since it may empty the list. A motion made inside a
// frame records that frame's number and is skipped until the next one; one made outside a frame
// gets -1 and is not held back.
std::shared_ptr<detail::MotionCore> Motions::Adopt(std::shared_ptr<detail::MotionCore> core) {
    EnsureDriver();
    core->bornFrame = Engine::InFrame() ? FrameClock::FrameNumber() : -1;
    TheRunner().motions.push_back(core);
    return core;
}

void Motions::AdvanceAll(float scaledSeconds, float unscaledSeconds) {
    Runner& r = TheRunner();
    if (r.advancing) return;
    r.advancing = true;
    const int64_t frame = FrameClock::FrameNumber();
    // Motions made while this runs wait for the next frame; the index walk never sees them
    // move, because they are appended past `n`.
    const std::size_t n = r.motions.size();
    bool ended = false;
    for (std::size_t i = 0; i < n; ++i) {
        // An append made during Advance may move the list's entries but not the core they own, so
        // this pointer outlasts a reallocation.
        detail::MotionCore* m = r.motions[i].get();
        // A nested motion leaves this list, but its chain holds its own shared pointer and
        // advances it from there.
        if (!m->alive || m->nested) {
            ended = true;
            continue;
        }
        if (m->OwnerGone()) {
            m->Cancel();
            ended = true;
            continue;
        }
        // Paused motions are passed over without setting `ended`, so they stay listed and can be
        // resumed.
        if (!m->playing || m->bornFrame == frame) continue;
        m->Advance(m->unscaled ? unscaledSeconds : scaledSeconds);
        ended |= !m->alive;
    }
    // Ended motions are dropped here, or by a later pass once they are seen.
    if (ended) std::erase_if(r.motions, [](const auto& m) { return !m->alive || m->nested; });
    r.advancing = false;
}

// Only marks the motions; the entries are erased by a later AdvanceAll, so calling this from a
// callback does not shift the list under the walk. Parts of a chain are skipped even when they are
// bound to the object.
std::size_t Motions::CancelAllOf(const Object& owner) {
    std::size_t n = 0;
    for (auto& m : TheRunner().motions) {
        if (m->alive && !m->nested && m->owner.Owner() == &owner) {
            m->Cancel();
            ++n;
        }
    }
    return n;
}

// Counts paused motions too, and kept ones that have run to their end, since both are still alive.
std::size_t Motions::RunningCount() {
    std::size_t n = 0;
    for (auto& m : TheRunner().motions) n += m->alive && !m->nested && !m->OwnerGone();
    return n;
}

Motion Motions::MoveTo(Transform& t, const glm::vec3& position, float seconds) {
    Transform* at = &t;
    return TransformMotion(
        Animate<glm::vec3>([at] { return at->Position(); }, [at](const glm::vec3& p) { at->SetPosition(p); }, position,
                           seconds),
        t);
}

Motion Motions::MoveLocalTo(Transform& t, const glm::vec3& position, float seconds) {
    Transform* at = &t;
    return TransformMotion(Animate<glm::vec3>([at] { return at->LocalPosition(); },
                                              [at](const glm::vec3& p) { at->SetLocalPosition(p); }, position, seconds),
                           t);
}

Motion Motions::ScaleTo(Transform& t, const glm::vec3& scale, float seconds) {
    Transform* at = &t;
    return TransformMotion(Animate<glm::vec3>([at] { return at->LocalScale(); },
                                              [at](const glm::vec3& s) { at->SetLocalScale(s); }, scale, seconds),
                           t);
}

Motion Motions::ScaleXTo(Transform& t, float x, float seconds) {
    Transform* at = &t;
    return TransformMotion(Animate<float>([at] { return at->LocalScale().x; },
                                          [at](const float& v) {
                                              // The scale is read afresh on each write, so changes
                                              // made to y and z by others while this runs are
                                              // preserved.
                                              glm::vec3 s = at->LocalScale();
                                              s.x = v;
                                              at->SetLocalScale(s);
                                          },
                                          x, seconds),
                           t);
}

Motion Motions::TurnTo(Transform& t, const glm::quat& rotation, float seconds) {
    Transform* at = &t;
    return TransformMotion(Animate<glm::quat>([at] { return at->Rotation(); },
                                              [at](const glm::quat& q) { at->SetRotation(q); }, rotation, seconds),
                           t);
}

// The angles become one rotation before the motion starts, and the mixing takes the shorter way
// round: from no rotation, 350 degrees about an axis turns 10 degrees backwards, and 360 does not
// turn at all.
Motion Motions::TurnTo(Transform& t, const glm::vec3& eulerDegrees, float seconds) {
    return TurnTo(t, Transform::FromEuler(eulerDegrees), seconds);
}

// Needs no TransformMotion, because ShakeCore binds itself to the transform in its constructor.
Motion Motions::Shake(Transform& t, const ShakeSettings& settings) {
    return Motion(Adopt(Shape(std::make_shared<ShakeCore>(t, settings), settings.duration)));
}

}  // namespace engine::tween
