// One step of a performer: state machines, pose, root motion, limbs, output, events.
//
// Everything a step needs beyond the performer's own playback lives in scratch buffers shared
// by all performers (the frame loop runs them one after another), so a character's memory is
// its playback and its palettes, and a step allocates nothing once the buffers have grown to
// the largest skeleton. A hook that steps another performer by hand gets a second set.

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/animation/ClipSampler.h"
#include "engine/animation/Performer.h"
#include "engine/animation/TwoBoneSolver.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine::animation {

namespace {

// Clip passes that one step reports at most for each clip; a longer jump (a stalled frame
// over a short loop) tells each event this many times, not hundreds.
constexpr int kMostLoopsTold = 4;
// Sets the size of Scratch::weights. MixWeights cuts a longer mix to its first 64 entries, so
// entries beyond that get no weight and are not played.
constexpr int kMostMixEntries = 64;

// One joint's weighted sums over the clips of a layer. Each channel counts its own weight because
// a clip may have a curve for a joint's rotation but none for its position; EvaluatePose decides
// what fills the gap.
struct Sum {
    glm::vec3 position{0.0f};
    float positionWeight = 0;
    glm::vec4 rotation{0.0f};
    float rotationWeight = 0;
    glm::vec3 scale{0.0f};
    float scaleWeight = 0;
};

// An event passed during EvaluatePose, kept until TellEvents. The pointers lead into the
// choreography's clips, so it must stay alive for as long as hits are held.
struct Hit {
    const Clip* clip;
    const ClipEvent* event;
    float weight;
    int layer;
    int state;
};

// The vectors only grow, so after a larger skeleton they are longer than the current one needs.
// Loops must run to the skeleton's joint count, not to size().
struct Scratch {
    std::vector<JointPose> pose;
    std::vector<Sum> sums;
    std::vector<glm::mat4> model;
    std::vector<Hit> hits;
    // Each clip adds its weight here once, whatever curves it has. What a Sum's channel weight
    // falls short of this is the share left to the rest pose.
    float total = 0;  // weight summed into `sums`
    // Overwritten by every MixWeights call, so a span into it holds good only until the next one.
    float weights[kMostMixEntries];
};

// Held by pointer so that a nested step which adds a set does not move the one the outer step is
// still using.
std::vector<std::unique_ptr<Scratch>>& Scratches() {
    static std::vector<std::unique_ptr<Scratch>> all;
    return all;
}
// How many steps are under way inside one another, and so the index of the next free set. It is a
// plain counter, so steps must not run on several threads at once.
int depth = 0;

// Claims a scratch set for one step and gives it back at the end of the scope. Sets are handed out
// as a stack, so uses must end in the reverse order of their start.
struct ScratchUse {
    Scratch& s;
    explicit ScratchUse(std::size_t joints) : s(Take(joints)) {}
    ~ScratchUse() { --depth; }
    static Scratch& Take(std::size_t joints) {
        auto& all = Scratches();
        if (static_cast<std::size_t>(depth) >= all.size()) all.push_back(std::make_unique<Scratch>());
        Scratch& s = *all[static_cast<std::size_t>(depth++)];
        if (s.pose.size() < joints) {
            s.pose.resize(joints);
            s.sums.resize(joints);
            s.model.resize(joints);
        }
        if (s.hits.capacity() < 16) s.hits.reserve(16);
        s.hits.clear();
        return s;
    }
};
Scratch* current = nullptr;  // the scratch of the step running now

// Uses floor, so 2.25 gives 0.25 and a whole number gives 0: a looping state at time 1 shows the
// clip's start, not its end.
float Fraction(float u) { return u - std::floor(u); }

// Scaling the rotation's columns makes the scale act first, then the rotation, then the move to
// the position.
glm::mat4 Compose(const JointPose& p) {
    glm::mat4 m = glm::mat4_cast(p.rotation);
    m[0] *= p.scale.x;
    m[1] *= p.scale.y;
    m[2] *= p.scale.z;
    m[3] = glm::vec4(p.position, 1.0f);
    return m;
}

// a * b for matrices whose last row is (0, 0, 0, 1), as joint poses and bind matrices are:
// 36 multiplications instead of 64, and inlined.
inline glm::mat4 Affine(const glm::mat4& a, const glm::mat4& b) {
    glm::mat4 r;
    for (int c = 0; c < 4; ++c) {
        const glm::vec4& bc = b[c];
        // The w of b's column is left out: it is 0 for the first three columns, and for the last,
        // where it is 1, a's translation is added after the loop.
        r[c] = a[0] * bc.x + a[1] * bc.y + a[2] * bc.z;
    }
    r[3] += a[3];
    r[0].w = r[1].w = r[2].w = 0;
    r[3].w = 1;
    return r;
}

// The point in the mix's parameter space; an axis without a parameter (a negative index) stands at
// 0.
glm::vec2 Point(const ClipMix& mix, const std::vector<float>& values) {
    return {mix.x >= 0 ? values[static_cast<std::size_t>(mix.x)] : 0.0f, mix.y >= 0 ? values[static_cast<std::size_t>(mix.y)] : 0.0f};
}

std::span<float> MixWeights(const ClipMix& mix, const std::vector<float>& values, Scratch& s) {
    const std::size_t n = std::min<std::size_t>(mix.entries.size(), kMostMixEntries);
    std::span<float> w(s.weights, n);
    mix.Weights(Point(mix, values), w);
    return w;
}

// A clip without length still takes time to play through, one second of it.
float Length(const Clip& c) { return c.duration > 0 ? c.duration : 1.0f; }

}  // namespace

// ---- state machines ------------------------------------------------------------------------

void Performer::AdvancePlaying(const Layer& layer, Playing& p, float dt) {
    // Set even when no time passes: the step then spans nothing, so no root movement or event of
    // the step before is counted again.
    p.previous = p.time;
    if (!(dt > 0)) return;
    const State& st = layer.states[static_cast<std::size_t>(p.state)];
    const auto w = MixWeights(st.mix, values_, *current);
    // The weights blend the clip lengths into one length for the whole state, which keeps clips of
    // different lengths in phase. With 0.25 of a 1 s clip and 0.75 of a 2 s clip it is 1.75 s, so
    // a dt of 0.035 moves the time on by 0.02.
    float length = 0;
    for (std::size_t i = 0; i < w.size(); ++i)
        if (w[i] > 0) length += w[i] * Length(*boundChoreography_->clips[static_cast<std::size_t>(st.mix.entries[i].clip)]);
    if (!(length > 0)) length = 1;
    float speed = st.speed;
    if (st.speedParameter >= 0) speed *= values_[static_cast<std::size_t>(st.speedParameter)];
    // A negative speed runs the time backwards, but it stops at zero instead of wrapping into an
    // earlier loop.
    p.time = std::max(0.0f, p.time + dt * speed / length);
}

// Tests the exit time first, then requires every condition to hold. It changes nothing: triggers
// are cleared in Take, so one that is set survives a transition that fails on another condition.
bool Performer::Passes(const Transition& t, const Playing& from) const {
    if (t.exitAt >= 0) {
        // An exit point below 1 comes round again in each loop and lets the transition through
        // only in the step that passes it. From 1 upwards it is a threshold that stays open once
        // reached.
        if (t.exitAt < 1) {
            // The latest point k + exitAt reached by now must lie after where the step began.
            const float k = std::floor(from.time - t.exitAt);
            if (k < 0) return false;
            const float at = k + t.exitAt;
            // With exitAt 0.75, a step from 1.7 to 1.8 gives k = 1 and the point 1.75, which
            // passes. The next step, 1.8 to 1.9, finds 1.75 again, now behind its start, and has
            // to wait for 2.75. A state just entered exactly on the point counts as passing it.
            if (!(at > from.previous || (from.fresh && at >= from.previous))) return false;
        } else if (from.time < t.exitAt) {
            return false;
        }
    }
    for (const Condition& c : t.conditions) {
        // Numbers, flags and triggers share one float array; for the latter two anything but 0
        // means set.
        const float v = values_[static_cast<std::size_t>(c.parameter)];
        bool ok = false;
        switch (c.test) {
            case Check::Above: ok = v > c.value; break;
            case Check::Below: ok = v < c.value; break;
            case Check::Equals: ok = v == c.value; break;
            case Check::NotEquals: ok = v != c.value; break;
            case Check::IsTrue:
            case Check::Fired: ok = v != 0; break;
            case Check::IsFalse: ok = v == 0; break;
        }
        if (!ok) return false;
    }
    return true;
}

void Performer::Take(LayerRun& run, const Transition& t) {
    // Layers share the parameters and run in order, so a trigger used up here is no longer set for
    // the layers above, even within this step.
    for (const Condition& c : t.conditions)
        if (c.test == Check::Fired) values_[static_cast<std::size_t>(c.parameter)] = 0;
    if (!(t.blend > 0)) {
        Enter(run, t.to, t.startAt);
        return;
    }
    // The state that was fading out is dropped at once, while the incoming one keeps its time and
    // becomes the one to fade from.
    if (run.fading) run.current = run.next;  // an interruption fades on from the state coming in
    // Time and previous time both begin at startAt, so the first step adds no root movement, while
    // the fresh mark still lets an event lying exactly there be told.
    run.next = Playing{static_cast<int16_t>(t.to), true, t.startAt, t.startAt};
    run.fade = 0;
    run.fadeLength = t.blend;
    run.fading = true;
}

// Advances the playing states, finishes a fade that is due, then takes at most one transition. A
// state entered here is not advanced until the next step, so its first pose is the one at startAt.
void Performer::RunLayer(int index, float dt) {
    LayerRun& run = layers_[static_cast<std::size_t>(index)];
    const Layer& layer = boundChoreography_->layers[static_cast<std::size_t>(index)];
    AdvancePlaying(layer, run.current, dt);
    if (run.fading) {
        AdvancePlaying(layer, run.next, dt);
        // The fade runs on dt, which already includes pace: at pace 2 a blend of 0.2 is over after
        // 0.1 s.
        run.fade += dt;
        // Frame lengths are floats: ten frames of 0.02 fall a hair short of 0.2.
        if (run.fade >= run.fadeLength * (1 - 1e-5f)) {
            // Copying the whole Playing keeps its previous time and fresh mark, so this step's
            // events and root movement of the incoming state still count. Ending the fade before
            // the transitions are tested lets the state's own ones be taken in the same step.
            run.current = run.next;
            run.fading = false;
        }
    }
    // From any state first, measured against the state being headed for; then the playing
    // state's own, once no fade is running.
    const Playing& heading = run.fading ? run.next : run.current;
    for (const int i : layer.fromAny) {
        const Transition& t = layer.transitions[static_cast<std::size_t>(i)];
        // Without this, a transition whose conditions stay true would restart its own target state
        // on every step.
        if (t.to == heading.state && !t.toSelf) continue;
        if (Passes(t, heading)) {
            Take(run, t);
            return;
        }
    }
    // An exit point below 1 that the incoming state passes during the fade is not made up for
    // afterwards; the transition waits for the next loop.
    if (run.fading) return;
    // The order of the list is the priority: the first transition that passes wins.
    for (const int i : layer.states[static_cast<std::size_t>(run.current.state)].transitions) {
        const Transition& t = layer.transitions[static_cast<std::size_t>(i)];
        if (Passes(t, run.current)) {
            Take(run, t);
            return;
        }
    }
}

// ---- pose --------------------------------------------------------------------------------

namespace {

// What the AddClip calls of one layer have in common. The up direction is in the root's parent
// space, the same space as the root's curve values.
struct PoseContext {
    const Skeleton& skel;
    Scratch& s;
    glm::vec3 rootUp;
};

// Adds one clip's pose at t seconds, times w, to the joint sums. Joints without a curve are left
// alone, and w still goes into the total.
void AddClip(const PoseContext& cx, const Clip& clip, float t, float w) {
    const int n = static_cast<int>(cx.skel.joints.size());
    for (const Curve& c : clip.curves) {
        // Clips may be shared between skeletons, so a curve whose joint does not exist here is
        // skipped instead of writing past the sums.
        if (c.joint < 0 || c.joint >= n || c.times.empty() || c.values.empty()) continue;
        const glm::vec4 v = ClipSampler::Value(c, t);
        Sum& sum = cx.s.sums[static_cast<std::size_t>(c.joint)];
        switch (c.channel) {
            case Channel::Position: {
                glm::vec3 p(v);
                if (c.joint == cx.skel.root) {
                    // The root keeps its height from the clip; its way across the ground is
                    // root motion, taken out here.
                    const glm::vec3 start(c.values[0]);
                    // With up (0, 1, 0), a first key of (0, 1, 0) and a value of (3, 1.2, 0), the
                    // pose gets (0, 1.2, 0). The 3 across the ground comes back through RootShift.
                    p = start + cx.rootUp * glm::dot(p - start, cx.rootUp);
                }
                sum.position += w * p;
                sum.positionWeight += w;
                break;
            }
            case Channel::Rotation: {
                // Quaternions q and -q turn alike; summing needs them on the rest pose's side.
                const glm::quat& rest = cx.skel.joints[static_cast<std::size_t>(c.joint)].rotation;
                const float side = (v.x * rest.x + v.y * rest.y + v.z * rest.z + v.w * rest.w) < 0 ? -w : w;
                sum.rotation += side * v;
                // The weight is added unflipped even where the quaternion was negated, since it
                // measures the clip's share and not a direction.
                sum.rotationWeight += w;
                break;
            }
            case Channel::Scale:
                sum.scale += w * glm::vec3(v);
                sum.scaleWeight += w;
                break;
        }
    }
    cx.s.total += w;
}

// The root's way across the ground between two normalised times. It drops exactly the upward part
// that AddClip leaves in the pose, so no movement is lost or counted twice.
glm::vec3 RootShift(const Curve& c, float length, float u0, float u1, bool loop, const glm::vec3& up) {
    glm::vec3 d;
    if (loop) {
        const float loops = std::floor(u1) - std::floor(u0);
        d = glm::vec3(ClipSampler::Value(c, Fraction(u1) * length)) - glm::vec3(ClipSampler::Value(c, Fraction(u0) * length));
        // For a root that moves evenly from 0 to 2 in a loop, going from 0.9 to 1.1 gives 0.2 -
        // 1.8 = -1.6; the one loop begun adds 2, which makes the true 0.4.
        if (loops != 0) d += loops * (glm::vec3(ClipSampler::Value(c, length)) - glm::vec3(ClipSampler::Value(c, 0)));
    } else {
        // Past its end a clamped state goes on counting, but both ends are then held at 1 and the
        // movement is zero.
        d = glm::vec3(ClipSampler::Value(c, std::clamp(u1, 0.0f, 1.0f) * length)) -
            glm::vec3(ClipSampler::Value(c, std::clamp(u0, 0.0f, 1.0f) * length));
    }
    return d - up * glm::dot(d, up);
}

// Takes events after a up to and including b, so one lying on the border of two steps is told
// once. With fromA the start counts too, as needed on entering a state or beginning a loop.
void HitsBetween(const Clip& clip, float a, float b, bool fromA, Hit hit, std::vector<Hit>& out) {
    for (const ClipEvent& e : clip.events) {
        if ((fromA ? e.time >= a : e.time > a) && e.time <= b) {
            hit.event = &e;
            out.push_back(hit);
        }
    }
}

// Turns a span of normalised time into spans of clip seconds and gathers the events in them,
// cutting it at the loop borders.
void CollectHits(const Clip& clip, float u0, float u1, bool fresh, bool loop, Hit hit, std::vector<Hit>& out) {
    const float d = clip.duration;
    if (!(d > 0)) {
        // Such a clip has no span to pass through, so its events at time 0 are told once, when the
        // state is entered.
        if (fresh) HitsBetween(clip, -1e30f, 0, true, hit, out);
        return;
    }
    if (!loop) {
        const float a = std::clamp(u0, 0.0f, 1.0f) * d, b = std::clamp(u1, 0.0f, 1.0f) * d;
        // Once the state has run past its end a equals b, so the events at the end are not told
        // again on later steps.
        if (b > a || fresh) HitsBetween(clip, a, b, fresh, hit, out);
        return;
    }
    const float k0 = std::floor(u0), k1 = std::floor(u1);
    const float a = (u0 - k0) * d, b = (u1 - k1) * d;
    if (k1 == k0) {
        if (b > a || fresh) HitsBetween(clip, a, b, fresh, hit, out);
        return;
    }
    // The rest of the loop the step began in, the loops it jumped over, then the start of the
    // loop it ends in: that start was reached during this step, so it counts.
    HitsBetween(clip, a, d, fresh, hit, out);
    // From 0.5 to 7.2 there are six whole loops between the partial ones, cut to four. The limit
    // covers whole loops only; the partial loops at both ends are told besides.
    const int whole = static_cast<int>(std::min<float>(k1 - k0 - 1, kMostLoopsTold));
    for (int i = 0; i < whole; ++i) HitsBetween(clip, 0, d, true, hit, out);
    HitsBetween(clip, 0, b, true, hit, out);
}

}  // namespace

// Sums the clips of each layer, writes the first layer as the pose and mixes the higher ones over
// it, then chains the joints into skeleton space. On the way it gathers the root movement and the
// events, so it must run after RunLayer has set the step's previous and current times, and once
// per step.
void Performer::EvaluatePose() {
    Scratch& s = *current;
    const Skeleton& skel = *skel_;
    const std::size_t n = skel.joints.size();
    const Choreography& c = *boundChoreography_;
    rootShift_ = glm::vec3(0.0f);

    for (std::size_t l = 0; l < layers_.size(); ++l) {
        LayerRun& run = layers_[l];
        const Layer& layer = c.layers[l];
        const bool base = l == 0;
        // A silent layer's state machine has still run. Clearing the marks keeps its entry events
        // from being told late, when the weight rises again.
        if (!base && !(run.weight > 0)) {
            run.current.fresh = run.next.fresh = false;
            continue;
        }
        std::fill(s.sums.begin(), s.sums.begin() + static_cast<std::ptrdiff_t>(n), Sum{});
        s.total = 0;
        const PoseContext cx{skel, s, rootUp_};
        const float fade = run.fading && run.fadeLength > 0 ? std::clamp(run.fade / run.fadeLength, 0.0f, 1.0f) : 0.0f;
        for (int which = 0; which < (run.fading ? 2 : 1); ++which) {
            Playing& p = which == 0 ? run.current : run.next;
            // The two shares add up to 1: a quarter into the fade the old state counts 0.75 and
            // the new one 0.25.
            const float stateWeight = run.fading ? (which == 0 ? 1 - fade : fade) : 1.0f;
            const State& st = layer.states[static_cast<std::size_t>(p.state)];
            const auto w = MixWeights(st.mix, values_, s);
            for (std::size_t i = 0; i < w.size(); ++i) {
                const float cw = stateWeight * w[i];
                // A clip without weight adds neither pose nor events, although time passes for it
                // as well.
                if (!(cw > 0)) continue;
                const int clipIndex = st.mix.entries[i].clip;
                const Clip& clip = *c.clips[static_cast<std::size_t>(clipIndex)];
                const float length = Length(clip);
                const float t = st.loop ? Fraction(p.time) * clip.duration : std::clamp(p.time, 0.0f, 1.0f) * clip.duration;
                AddClip(cx, clip, t, cw);
                // Only the first layer moves the root; higher layers can change its pose but never
                // the object's path.
                if (base) {
                    const int rc = rootCurves_[static_cast<std::size_t>(clipIndex)];
                    if (rc >= 0) rootShift_ += cw * RootShift(clip.curves[static_cast<std::size_t>(rc)], length, p.previous, p.time, st.loop, rootUp_);
                }
                if (!clip.events.empty())
                    CollectHits(clip, p.previous, p.time, p.fresh, st.loop, Hit{&clip, nullptr, cw, static_cast<int>(l), p.state}, s.hits);
            }
            // Cleared only after the state's last clip, since every clip in the mix has to see the
            // mark.
            p.fresh = false;
        }

        if (base) {
            const float total = s.total;
            for (std::size_t j = 0; j < n; ++j) {
                const Joint& rest = skel.joints[j];
                JointPose& out = s.pose[j];
                if (!(total > 0)) {
                    out = JointPose{rest.position, rest.rotation, rest.scale};
                    continue;
                }
                const Sum& sum = s.sums[j];
                const float inv = 1.0f / total;
                // The rest pose stands in for clips without this curve. With a total of 1, a
                // position of 2 at weight 0.25 and a rest of 1, the result is 0.5 + 0.75 = 1.25.
                out.position = (sum.position + rest.position * (total - sum.positionWeight)) * inv;
                out.scale = (sum.scale + rest.scale * (total - sum.scaleWeight)) * inv;
                glm::vec4 r = sum.rotation + glm::vec4(rest.rotation.x, rest.rotation.y, rest.rotation.z, rest.rotation.w) * (total - sum.rotationWeight);
                const float len2 = glm::dot(r, r);
                // Rotations that nearly cancel out leave no direction to normalise, and dividing
                // by that length would blow up.
                out.rotation = len2 > 1e-12f ? ToQuat(r / std::sqrt(len2)) : rest.rotation;
            }
            rootShift_ = total > 0 ? rootShift_ / total : glm::vec3(0.0f);
        } else {
            // The first layer has no mask row, so layer 1 starts at 0.
            const float* mask = masks_.data() + (l - 1) * n;
            for (std::size_t j = 0; j < n; ++j) {
                const float f = run.weight * mask[j];
                if (!(f > 0)) continue;
                const Sum& sum = s.sums[j];
                JointPose& out = s.pose[j];
                // Unlike the first layer, this divides by the channel's own weight and never
                // brings in the rest pose: a joint the layer's clips do not move keeps what the
                // layers below gave it.
                if (sum.positionWeight > 0) out.position = glm::mix(out.position, sum.position / sum.positionWeight, f);
                if (sum.scaleWeight > 0) out.scale = glm::mix(out.scale, sum.scale / sum.scaleWeight, f);
                if (sum.rotationWeight > 0) {
                    const float len2 = glm::dot(sum.rotation, sum.rotation);
                    if (len2 > 1e-12f) out.rotation = ClipSampler::Slerp(out.rotation, ToQuat(sum.rotation / std::sqrt(len2)), f);
                }
            }
        }
    }

    // One pass is enough as long as parents come before their children in the skeleton. A joint
    // whose parent does not is placed as if it had none.
    for (std::size_t j = 0; j < n; ++j) {
        const int parent = skel.joints[j].parent;
        const glm::mat4 local = Compose(s.pose[j]);
        s.model[j] = parent >= 0 && static_cast<std::size_t>(parent) < j ? Affine(s.model[static_cast<std::size_t>(parent)], local) : local;
    }
}

// ---- root motion, limbs, output ------------------------------------------------------------

void Performer::ApplyRootMotion(float seconds) {
    Transform& base = skeletonBase_ ? *skeletonBase_ : transform();
    // Up to here the shift is in the space of the root joint's parent, as the curves are.
    const glm::vec3 shift = rootParent_ * rootShift_;
    // The 3x3 part leaves out the translation, because the shift is a direction; the turn and
    // scale of the base still apply.
    const glm::vec3 world = glm::mat3(base.LocalToWorld()) * shift;
    RootStep step;
    step.positionChange = world;
    step.rootPosition = transform().Position() + world;
    step.seconds = seconds;
    step.applied = moveWithRoot;
    // Stored before the taker is called, so LastRootStep already gives this step inside the hook.
    lastRoot_ = step;
    if (RootMotionTaker* taker = sceneObject().Find<RootMotionTaker>()) {
        taker->OnRootStep(*this, step);
        return;
    }
    if (moveWithRoot && world != glm::vec3(0.0f)) transform().SetPosition(step.rootPosition);
}

// Bends the limbs in the scratch pose by changing local rotations only, then rebuilds the joint
// matrices that depend on them. It needs the matrices EvaluatePose left, and WriteOut must come
// after it.
void Performer::Reach() {
    if (ReachPlanner* planner = sceneObject().Find<ReachPlanner>()) {
        const Skeleton* skel = skel_;
        planner->OnReachPass(*this);
        if (!ready_ || skel_ != skel || IsDestroyed()) return;
    }
    Scratch& s = *current;
    const Skeleton& skel = *skel_;
    const std::size_t n = skel.joints.size();
    int lowest = -1;
    glm::mat4 toSkeleton(1.0f);
    glm::quat toSkeletonTurn(1, 0, 0, 0);
    bool spaces = false;
    // Multiplies the local rotations up the parent chain. It reads the pose as it stands, so turns
    // already changed for an earlier limb are included.
    auto globalTurn = [&](int j) {
        glm::quat q(1, 0, 0, 0);
        for (; j >= 0; j = skel.joints[static_cast<std::size_t>(j)].parent) q = s.pose[static_cast<std::size_t>(j)].rotation * q;
        return q;
    };
    for (int i = 0; i < kLimbCount; ++i) {
        const LimbGoal& goal = goals_[static_cast<std::size_t>(i)];
        const Limbs& limb = limbs_[static_cast<std::size_t>(i)];
        const float pw = std::clamp(goal.positionWeight, 0.0f, 1.0f), rw = std::clamp(goal.rotationWeight, 0.0f, 1.0f);
        // Only the upper joint is tested, so the three indices of a limb must be set together or
        // not at all.
        if (limb.upper < 0 || (!(pw > 0) && !(rw > 0))) continue;
        // The inverses are worked out for the first limb that has a goal, so a character without
        // goals does not pay for them.
        if (!spaces) {
            const Transform& base = skeletonBase_ ? *skeletonBase_ : transform();
            toSkeleton = glm::inverse(base.LocalToWorld());
            toSkeletonTurn = glm::inverse(base.Rotation());
            spaces = true;
        }
        const auto up = static_cast<std::size_t>(limb.upper), mid = static_cast<std::size_t>(limb.middle), end = static_cast<std::size_t>(limb.end);
        const int upperParent = skel.joints[up].parent;
        const glm::quat parentTurn = upperParent >= 0 ? globalTurn(upperParent) : glm::quat(1, 0, 0, 0);
        glm::quat upperTurn = parentTurn * s.pose[up].rotation;
        glm::quat middleTurn = upperTurn * s.pose[mid].rotation;
        if (pw > 0) {
            TwoBoneChain chain{glm::vec3(s.model[up][3]), glm::vec3(s.model[mid][3]), glm::vec3(s.model[end][3]), upperTurn, middleTurn};
            // A partial weight moves the target, not the solved angles: at 0.5 the limb reaches
            // for the point halfway between its animated end and the goal.
            const glm::vec3 target = glm::mix(chain.end, glm::vec3(toSkeleton * glm::vec4(goal.position, 1.0f)), pw);
            const glm::vec3 hint = glm::vec3(toSkeleton * glm::vec4(goal.hint, 1.0f));
            const TwoBoneSolution solved = TwoBoneSolver::Solve(chain, target, hint, goal.useHint);
            // The solver's rotations are in skeleton space while the pose holds them relative to
            // the parent, so the parent's turn is taken off. For the middle joint that is the new
            // upper rotation, not the animated one.
            s.pose[up].rotation = glm::normalize(glm::inverse(parentTurn) * solved.upperRotation);
            s.pose[mid].rotation = glm::normalize(glm::inverse(solved.upperRotation) * solved.middleRotation);
            // The end joint's turn below has to build on the bent limb.
            middleTurn = solved.middleRotation;
        }
        // Without a rotation weight the end keeps its local rotation and so turns along with the
        // bent limb.
        if (rw > 0) {
            const glm::quat endTurn = middleTurn * s.pose[end].rotation;
            const glm::quat wanted = ClipSampler::Slerp(endTurn, glm::normalize(toSkeletonTurn * goal.rotation), rw);
            s.pose[end].rotation = glm::normalize(glm::inverse(middleTurn) * wanted);
        }
        lowest = lowest < 0 ? limb.upper : std::min<int>(lowest, limb.upper);
    }
    if (lowest < 0) return;
    // With parents first, everything below a bent joint has a higher index, so matrices before the
    // lowest upper joint are still right.
    for (std::size_t j = static_cast<std::size_t>(lowest); j < n; ++j) {
        const int parent = skel.joints[j].parent;
        const glm::mat4 local = Compose(s.pose[j]);
        s.model[j] = parent >= 0 && static_cast<std::size_t>(parent) < j ? Affine(s.model[static_cast<std::size_t>(parent)], local) : local;
    }
}

// Turns the finished matrices into each skin's palette and copies the local poses to the joint
// objects. The palette takes a vertex from the bind pose into the joint's space, from there to the
// skeleton's and, where needed, to the skin's own.
void Performer::WriteOut() {
    Scratch& s = *current;
    const Skeleton& skel = *skel_;
    const std::size_t n = skel.joints.size();
    const Transform& base = skeletonBase_ ? *skeletonBase_ : transform();
    const std::vector<Ref<Transform>>* written = nullptr;
    for (const Ref<SkinPose>& ref : skins_) {
        SkinPose* skin = ref.Get();
        if (!skin) continue;
        if (skin->palette.size() != n) skin->palette.resize(n);
        if (&skin->transform() == &base) {
            for (std::size_t j = 0; j < n; ++j) skin->palette[j] = Affine(s.model[j], skel.joints[j].inverseBind);
        } else {
            // A skin on another object has its own space, so the way leads from the skeleton's
            // base through the world into it.
            const glm::mat4 into = skin->transform().WorldToLocal() * base.LocalToWorld();
            for (std::size_t j = 0; j < n; ++j) skin->palette[j] = Affine(into, Affine(s.model[j], skel.joints[j].inverseBind));
        }
        ++skin->version;
        // Skins of one model share their joint objects; each set is posed once.
        const auto& joints = skin->jointObjects;
        // Only the set written last is compared, by its first joint. Skins sharing joints
        // therefore need to be neighbours in the list; otherwise the same poses are simply written
        // again.
        if (joints.empty() || (written && !written->empty() && (*written)[0] == joints[0])) continue;
        written = &joints;
        const std::size_t m = std::min(n, joints.size());
        for (std::size_t j = 0; j < m; ++j) {
            Transform* t = joints[j].Get();
            if (!t) continue;
            t->SetLocalPosition(s.pose[j].position);
            t->SetLocalRotation(s.pose[j].rotation);
            t->SetLocalScale(s.pose[j].scale);
        }
    }
    // Drawing finds skins that went away by their handles; drop them here too.
    if (std::any_of(skins_.begin(), skins_.end(), [](const Ref<SkinPose>& r) { return !r; }))
        std::erase_if(skins_, [](const Ref<SkinPose>& r) { return !r; });
}

void Performer::TellEvents() {
    Scratch& s = *current;
    if (s.hits.empty()) return;
    // One cheap search first, since FindAll builds a vector for each step that has hits.
    if (!sceneObject().Find<ClipEventListener>()) {
        s.hits.clear();  // nobody to tell: no list of listeners to make
        return;
    }
    // Listeners may step performers themselves, which reuses scratch buffers: keep our own list.
    std::vector<Hit> hits;
    hits.swap(s.hits);
    const std::vector<ClipEventListener*> listeners = sceneObject().FindAll<ClipEventListener>();
    const ChoreographyPtr keep = boundChoreography_;  // the clips stay while they are told
    for (const Hit& h : hits) {
        // Read through keep, because a listener may have bound another choreography by now, to
        // which these indices would not apply.
        const std::string_view state = keep->layers[static_cast<std::size_t>(h.layer)].states[static_cast<std::size_t>(h.state)].name;
        const ClipEventNotice notice{h.event->name, h.clip, h.event->time, h.weight, h.layer, state};
        for (ClipEventListener* listener : listeners) {
            if (Component* c = dynamic_cast<Component*>(listener); c && c->IsDestroyed()) continue;
            listener->OnClipEvent(*this, notice);
        }
    }
    hits.clear();
    // Hands the grown buffer back, so the next step with events need not allocate again.
    if (s.hits.capacity() < hits.capacity()) s.hits.swap(hits);
}

// Runs the whole step in a fixed order: state machines, pose, root movement, limbs, output,
// events. Listeners come last, so they find the bones and joint objects of this step already
// written.
void Performer::Step(float seconds) {
    if (!EnsureReady()) return;
    ScratchUse use(skel_->joints.size());
    // A hook can step another performer in here, which points current at a different set; each
    // step puts back what it found.
    Scratch* outer = current;
    current = &use.s;
    // Hooks run in the middle of a step and may rebind this performer (a new choreography
    // read at once) or destroy it; what follows them needs the binding it started with.
    const Skeleton* skel = skel_;
    const Choreography* choreo = boundChoreography_.get();
    auto still = [&] { return ready_ && skel_ == skel && boundChoreography_.get() == choreo && !IsDestroyed(); };
    // A negative or non-finite pace counts as 0, so the pose holds still while hooks and output go
    // on. A step of 0.02 at pace 1.5 gives 0.03.
    const float dt = std::max(0.0f, seconds) * std::max(0.0f, std::isfinite(pace) ? pace : 0.0f);
    for (std::size_t l = 0; l < layers_.size(); ++l) RunLayer(static_cast<int>(l), dt);
    EvaluatePose();
    // Gets the step's own length, not dt: pace is already in the movement, so the change divided
    // by the seconds is the real speed.
    ApplyRootMotion(std::max(0.0f, seconds));
    if (still()) Reach();
    if (still()) WriteOut();
    if (still()) TellEvents();
    current = outer;
}

}  // namespace engine::animation
