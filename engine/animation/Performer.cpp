// The performer's public side: parameters, playback queries, binding to a model, and the
// list the frame loop walks. The per-step work is in PerformerStep.cpp.

#include "engine/animation/Performer.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/ClipSampler.h"
#include "engine/core/FrameClock.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine::animation {

// ---- the list the frame loop walks -------------------------------------------------------

// Performers enter when enabled and leave when disabled (which also comes before destruction),
// so every pointer here is live. A performer's step may enable or disable others (a listener
// that switches a character off): leaving marks a hole that is closed after the walk, and one
// that joins during a walk waits for the next one.
struct PerformerRunner {
    // A listed performer keeps its index into this list in slot_, and -1 stands for not listed.
    // Add, Remove and Close have to keep the two in step.
    std::vector<Performer*> list;
    // A count and not a flag, so that a walk started from inside another one does not close holes
    // while the outer one is still going.
    int walking = 0;
    bool holes = false;

    // The first call creates the runner and registers its two systems, once for the whole program.
    // The late system steps performers set to EveryFrame, the fixed one those set to WithPhysics,
    // and both walk the same list.
    static PerformerRunner& Get() {
        static PerformerRunner runner;
        static const SystemId late = Systems::Add(Phase::Late, Performer::kLateOrder, [] { Get().Run(Stepping::EveryFrame); });
        static const SystemId fixed = Systems::Add(Phase::FixedStep, Performer::kStepOrder, [] { Get().Run(Stepping::WithPhysics); });
        (void)late;
        (void)fixed;
        return runner;
    }

    void Add(Performer& p) {
        // A performer listed twice would be stepped twice in one walk.
        if (p.slot_ >= 0) return;
        p.slot_ = static_cast<int32_t>(list.size());
        list.push_back(&p);
    }
    void Remove(Performer& p) {
        // Disabling and destruction both lead here, so the second call finds -1 and has nothing to
        // do.
        if (p.slot_ < 0) return;
        // Clearing the entry instead of erasing it keeps every other index valid, both for the
        // slots and for a walk in progress.
        list[static_cast<std::size_t>(p.slot_)] = nullptr;
        p.slot_ = -1;
        holes = true;
        Close();
    }
    // Erasing moves later performers forward, so the slots are numbered afresh: with A, a hole and
    // C, C goes from slot 2 to slot 1. The order of the others stays as it was.
    void Close() {
        if (walking > 0 || !holes) return;
        std::erase(list, nullptr);
        for (std::size_t i = 0; i < list.size(); ++i) list[i]->slot_ = static_cast<int32_t>(i);
        holes = false;
    }
    void Run(Stepping which) {
        const float dt = FrameClock::FrameSeconds();
        ++walking;
        // The count is fixed up front, which is what makes newcomers wait. The list cannot shrink
        // during the walk, but it can grow and move in memory, so entries are fetched by index
        // each time and not through an iterator.
        const std::size_t n = list.size();
        for (std::size_t i = 0; i < n; ++i) {
            Performer* p = list[i];
            // The stepping mode is compared at each walk, so changing it moves a performer to the
            // other system without leaving the list.
            if (p && p->stepping == which) p->Step(dt);
        }
        --walking;
        Close();
    }
};

void Performer::OnEnabled() { PerformerRunner::Get().Add(*this); }
// A world reset frees components without their callbacks.
Performer::~Performer() { PerformerRunner::Get().Remove(*this); }
void Performer::OnDisabled() { PerformerRunner::Get().Remove(*this); }

// Copies the settings and the goals, but not the binding, the parameter values, the running layers
// or the list slot. A copied slot would make Add take the new performer for one already listed and
// Remove clear the original's entry.
Performer::Performer(const Performer& other)
    : Component(other),
      choreography(other.choreography),
      choreographyPath(other.choreographyPath),
      clips(other.clips),
      skeleton(other.skeleton),
      pace(other.pace),
      moveWithRoot(other.moveWithRoot),
      stepping(other.stepping),
      limbEnds(other.limbEnds),
      goals_(other.goals_) {}

// ---- binding ---------------------------------------------------------------------------

namespace {

// Gives translation * rotation * scale: scaling the columns of the rotation is the same as
// multiplying by a scale matrix on the right.
glm::mat4 Compose(const glm::vec3& p, const glm::quat& r, const glm::vec3& s) {
    glm::mat4 m = glm::mat4_cast(r);
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = glm::vec4(p, 1.0f);
    return m;
}

// Choreographies read from resources, shared while some performer holds them.
struct ReadChoreography {
    std::string path;
    std::vector<const Clip*> clips;
    std::weak_ptr<const Choreography> made;
};

// Two performers share one choreography when both the path and the clips, compared by address and
// order, are the same. The clips belong in the key because the text only names them, and the same
// file read with another model's clips refers to different data. Failed reads are not remembered
// here.
Result<ChoreographyPtr> ReadShared(const std::string& path, const std::vector<ClipPtr>& clips) {
    static std::vector<ReadChoreography> cache;
    std::vector<const Clip*> key;
    key.reserve(clips.size());
    for (const ClipPtr& c : clips) key.push_back(c.get());
    // The cache holds weak pointers and keeps nothing alive by itself; entries whose choreography
    // is gone are dropped at each call, so the list does not grow with old ones.
    std::erase_if(cache, [](const ReadChoreography& r) { return r.made.expired(); });
    for (const ReadChoreography& r : cache)
        if (r.path == path && r.clips == key)
            if (ChoreographyPtr alive = r.made.lock()) return alive;
    auto text = Resources::LoadText(path);
    if (!text) return Fail(text.error());
    auto made = Choreography::FromJson(text.value(), clips);
    if (!made) return Fail(path + ": " + made.error());
    cache.push_back({path, std::move(key), made.value()});
    return made;
}

}  // namespace

// Works out everything a step needs from the choreography and the skeleton, and restarts playback:
// parameters return to their initial values and layers to their entry states. Two flags tell the
// outcome. With bound_ false the next use tries again; with bound_ true and ready_ false the
// failure stands until one of the inputs compared in EnsureReady changes.
void Performer::Bind() {
    bound_ = true;
    ready_ = false;
    // A choreography already set takes precedence over the path. The comparison with boundPath_
    // keeps a file that failed from being read and logged again at every rebind.
    if (!choreography && !choreographyPath.empty() && choreographyPath != boundPath_) {
        // A choreography read by path names its clips; a model placed later brings them.
        if (clips.empty()) {
            bound_ = false;
            return;
        }
        auto read = ReadShared(choreographyPath, clips);
        if (read)
            choreography = read.value();
        else
            Log::Error("Performer on \"" + sceneObject().name() + "\": " + read.error(), this);
    }
    // Recorded before the returns below, and after a read may have set the choreography. Otherwise
    // EnsureReady would see a difference on every call and bind over and over.
    boundPath_ = choreographyPath;
    boundChoreography_ = choreography;
    boundSkeleton_ = skeleton;
    skins_.clear();
    skeletonBase_.Reset();
    skel_ = nullptr;
    if (!choreography || !IsAttached()) return;

    // A skeleton set on the performer wins; otherwise the first skin below this object that has
    // one supplies it.
    const std::vector<SkinPose*> found = sceneObject().FindAllBelow<SkinPose>(true);
    SkeletonPtr skel = skeleton;
    for (SkinPose* s : found)
        if (!skel && s->skeleton) skel = s->skeleton;
    if (!skel) {
        bound_ = false;  // the model may still be loading: look again next step
        return;
    }
    skel_ = skel.get();
    held_ = skel;
    const std::size_t n = skel->joints.size();
    // Joint indices are stored as int16_t, for instance in the limbs, so the count has to fit.
    // Since bound_ stays true, this warning is not repeated until an input changes.
    if (n == 0 || n > 32767) {
        Log::Warning("Performer on \"" + sceneObject().name() + "\": its skeleton has " + std::to_string(n) + " joints", this);
        return;
    }
    // Skins whose skeleton has a different number of joints are left out.
    for (SkinPose* s : found)
        if (s->skeleton && s->skeleton->joints.size() == n) skins_.emplace_back(s);

    const Choreography& c = *choreography;
    // Numbers, flags and triggers share this one array, in the order of the choreography's
    // parameters; a flag or trigger is 0 or 1.
    values_.assign(c.parameters.size(), 0.0f);
    for (std::size_t i = 0; i < c.parameters.size(); ++i) values_[i] = c.parameters[i].initial;
    layers_.assign(c.layers.size(), LayerRun{});
    for (std::size_t l = 0; l < c.layers.size(); ++l) {
        layers_[l].weight = c.layers[l].weight;
        Enter(layers_[l], c.layers[l].entry, 0);
    }

    // Layer 0 has no mask, so the row of layer l starts at (l - 1) * n: three layers over 50
    // joints take 100 values, and layer 2 begins at 50. Rows start at 1, so a layer that names no
    // joints covers them all.
    masks_.assign(c.layers.size() > 1 ? (c.layers.size() - 1) * n : 0, 1.0f);
    for (std::size_t l = 1; l < c.layers.size(); ++l) {
        const Layer& layer = c.layers[l];
        if (layer.mask.empty()) continue;
        float* m = masks_.data() + (l - 1) * n;
        std::fill(m, m + n, 0.0f);
        for (const std::string& name : layer.mask) {
            const int j = skel->FindJoint(name);
            if (j < 0)
                Log::Warning("Performer: layer \"" + layer.name + "\" masks joint \"" + name + "\", which the skeleton lacks", this);
            else
                m[j] = 1;
        }
        // Spreads a masked joint to everything below it. One forward pass is enough because
        // parents come before their children: by the time a joint is reached, its parent's value
        // is final.
        for (std::size_t j = 0; j < n; ++j) {
            const int parent = skel->joints[j].parent;
            if (parent >= 0 && static_cast<std::size_t>(parent) < j && m[parent] > 0) m[j] = 1;
        }
    }

    // For each clip, the index of the first position curve with keys on the root joint, or -1 when
    // there is none. The bound on k keeps the index within int16_t.
    rootCurves_.assign(c.clips.size(), -1);
    for (std::size_t i = 0; i < c.clips.size(); ++i) {
        const Clip& clip = *c.clips[i];
        for (std::size_t k = 0; k < clip.curves.size() && k < 32767; ++k) {
            const Curve& curve = clip.curves[k];
            if (curve.joint == skel->root && curve.channel == Channel::Position && !curve.values.empty() && !curve.times.empty()) {
                rootCurves_[i] = static_cast<int16_t>(k);
                break;
            }
        }
    }

    // A limb is found from its end joint by going up two parents: an end joint 7 under 6 under 5
    // gives upper 5, middle 6, end 7. If the name is not found or the chain is too short, the limb
    // keeps its default value.
    for (int i = 0; i < kLimbCount; ++i) {
        Limbs& limb = limbs_[static_cast<std::size_t>(i)];
        limb = Limbs{};
        const int end = skel->FindJoint(limbEnds[static_cast<std::size_t>(i)]);
        const int middle = end >= 0 ? skel->joints[static_cast<std::size_t>(end)].parent : -1;
        const int upper = middle >= 0 ? skel->joints[static_cast<std::size_t>(middle)].parent : -1;
        if (upper < 0) continue;
        limb = Limbs{static_cast<int16_t>(upper), static_cast<int16_t>(middle), static_cast<int16_t>(end)};
    }

    // The joints above the root are taken to hold their rest pose: the root's parent space
    // is then fixed, and "up" in it is where the root's movement keeps its height.
    glm::mat4 parent(1.0f);
    // The parents are gathered from the root upwards and multiplied in reverse, so that the
    // topmost joint comes first in the product. The limit of n joints ends the climb even if the
    // parent links form a loop.
    if (skel->root >= 0 && static_cast<std::size_t>(skel->root) < n) {
        std::vector<int> chain;
        for (int j = skel->joints[static_cast<std::size_t>(skel->root)].parent; j >= 0 && chain.size() < n;
             j = skel->joints[static_cast<std::size_t>(j)].parent)
            chain.push_back(j);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const Joint& joint = skel->joints[static_cast<std::size_t>(*it)];
            parent = parent * Compose(joint.position, joint.rotation, joint.scale);
        }
    }
    rootParent_ = glm::mat3(parent);
    // Carries the up direction into the space of the root's parent. If the joints above turn by
    // -90 degrees about x, their z axis points up, and the result is (0, 0, 1).
    const glm::vec3 up = glm::inverse(rootParent_) * glm::vec3(0, 1, 0);
    rootUp_ = glm::length(up) > 0 ? glm::normalize(up) : glm::vec3(0, 1, 0);

    // Joint poses are in the space of the scene object above the skeleton's top joint, where
    // model loading made joint objects; without them, in this object's space.
    for (const Ref<SkinPose>& s : skins_) {
        if (skeletonBase_) break;
        for (std::size_t j = 0; j < n && j < s->jointObjects.size(); ++j) {
            if (skel->joints[j].parent >= 0 || !s->jointObjects[j]) continue;
            skeletonBase_ = s->jointObjects[j]->Parent();
            break;
        }
    }
    // Set last, so each return above leaves the performer not ready.
    ready_ = true;
}

// The public settings can be assigned at any time, so they are compared with what was bound on
// every use. A changed one leads to a new Bind, which also resets parameters and layers.
bool Performer::EnsureReady() {
    if (!bound_ || choreography != boundChoreography_ || skeleton != boundSkeleton_ || choreographyPath != boundPath_) Bind();
    return ready_;
}

// Counts reserved capacity, including the palettes and joint lists of the bound skins. The
// choreography, clips and skeleton are not counted, as other performers may share them.
std::size_t Performer::MemoryBytes() const {
    std::size_t bytes = sizeof(*this);
    bytes += values_.capacity() * sizeof(float) + layers_.capacity() * sizeof(LayerRun) + masks_.capacity() * sizeof(float);
    bytes += rootCurves_.capacity() * sizeof(int16_t) + skins_.capacity() * sizeof(Ref<SkinPose>);
    for (const std::string& w : warned_) bytes += sizeof(std::string) + w.capacity();
    for (const Ref<SkinPose>& s : skins_) {
        if (!s) continue;
        bytes += s->palette.capacity() * sizeof(glm::mat4) + s->jointObjects.capacity() * sizeof(Ref<Transform>);
    }
    return bytes;
}

// ---- parameters --------------------------------------------------------------------------

int Performer::ParameterIndex(std::string_view name) {
    if (!EnsureReady()) return -1;
    return boundChoreography_->FindParameter(name);
}

// Warns once for each unknown name, so a misspelt name used every frame does not flood the log.
// While the performer is not ready no name can be judged, so -1 comes back without a warning. The
// index versions of SetNumber and Number ignore -1.
int Performer::Lookup(std::string_view name) {
    const int i = ParameterIndex(name);
    if (i >= 0 || !ready_) return i;
    if (std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
        warned_.emplace_back(name);
        Log::Warning("Performer on \"" + sceneObject().name() + "\": no parameter named \"" + std::string(name) + "\"", this);
    }
    return -1;
}

// Values that are not finite are refused, because a stored NaN would stay through every later
// damped change.
void Performer::SetNumber(int parameter, float value) {
    if (parameter < 0 || static_cast<std::size_t>(parameter) >= values_.size() || !std::isfinite(value)) return;
    values_[static_cast<std::size_t>(parameter)] = value;
}

// Moves the value towards the target by a share that depends on the elapsed time. From 0 to 1 with
// a damping time of 0.1, a frame of 0.1 seconds reaches about 0.63, and two frames of 0.05 reach
// the same value, so the result does not depend on the frame rate.
void Performer::SetNumber(int parameter, float target, float dampingTime, float frameSeconds) {
    if (parameter < 0 || static_cast<std::size_t>(parameter) >= values_.size() || !std::isfinite(target)) return;
    float& v = values_[static_cast<std::size_t>(parameter)];
    // Zero, negative and NaN damping times all mean no damping.
    if (!(dampingTime > 0)) {
        v = target;
        return;
    }
    if (!(frameSeconds > 0)) return;
    v += (target - v) * (1.0f - std::exp(-frameSeconds / dampingTime));
}

float Performer::Number(int parameter) const {
    if (parameter < 0 || static_cast<std::size_t>(parameter) >= values_.size()) return 0;
    return values_[static_cast<std::size_t>(parameter)];
}

void Performer::SetNumber(std::string_view name, float value) { SetNumber(Lookup(name), value); }
void Performer::SetNumber(std::string_view name, float target, float dampingTime, float frameSeconds) {
    SetNumber(Lookup(name), target, dampingTime, frameSeconds);
}
// Not const, because the lookup may bind the performer and record a warning. An unknown name reads
// as 0.
float Performer::Number(std::string_view name) { return Number(Lookup(name)); }
void Performer::SetFlag(std::string_view name, bool value) { SetNumber(Lookup(name), value ? 1.0f : 0.0f); }
bool Performer::Flag(std::string_view name) { return Number(Lookup(name)) != 0; }
void Performer::Fire(std::string_view name) { SetNumber(Lookup(name), 1.0f); }
void Performer::Disarm(std::string_view name) { SetNumber(Lookup(name), 0.0f); }
bool Performer::IsFired(std::string_view name) { return Number(Lookup(name)) != 0; }

// ---- playback ----------------------------------------------------------------------------

int Performer::LayerIndex(std::string_view name) const { return BoundForReading() ? boundChoreography_->FindLayer(name) : -1; }

// Binding on first use is not a change anyone can see: a question asked before the first
// step (a motor's first physics step asking for the state) gets the answer the step would.
bool Performer::BoundForReading() const { return const_cast<Performer*>(this)->EnsureReady(); }

// The view points at the name inside the bound choreography, so it must not be kept longer than
// the choreography lives.
std::string_view Performer::StateName(int layer) const {
    if (!BoundForReading() || layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) return {};
    const int s = layers_[static_cast<std::size_t>(layer)].current.state;
    return s < 0 ? std::string_view{} : std::string_view(boundChoreography_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(s)].name);
}

// IsFading also binds and checks the layer's range, so the indexing below needs no test of its
// own.
std::string_view Performer::NextStateName(int layer) const {
    if (!IsFading(layer)) return {};
    const int s = layers_[static_cast<std::size_t>(layer)].next.state;
    return boundChoreography_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(s)].name;
}

// During a fade this is still the time of the state being left, not of the one coming in.
float Performer::NormalisedTime(int layer) const {
    if (!BoundForReading() || layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) return 0;
    return layers_[static_cast<std::size_t>(layer)].current.time;
}

bool Performer::IsFading(int layer) const {
    return BoundForReading() && layer >= 0 && static_cast<std::size_t>(layer) < layers_.size() && layers_[static_cast<std::size_t>(layer)].fading;
}

float Performer::LayerWeight(int layer) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) return 0;
    return layers_[static_cast<std::size_t>(layer)].weight;
}

void Performer::SetLayerWeight(int layer, float weight) {
    // Binding has to come first, since Bind overwrites the weights with those of the choreography.
    if (!EnsureReady() || layer < 0 || static_cast<std::size_t>(layer) >= layers_.size() || !std::isfinite(weight)) return;
    layers_[static_cast<std::size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

// A fade of zero seconds takes the immediate branch in FadeTo.
bool Performer::JumpTo(std::string_view state, int layer, float normalisedTime) { return FadeTo(state, 0, layer, normalisedTime); }

// Starts a fade to the named state, or enters it at once when no time is given. False means the
// performer is not ready or the layer has no such state, and playback is then left as it was.
bool Performer::FadeTo(std::string_view state, float seconds, int layer, float normalisedTime) {
    if (!EnsureReady()) return false;
    const int s = boundChoreography_->FindState(layer, state);
    if (s < 0) {
        Log::Warning("Performer on \"" + sceneObject().name() + "\": layer " + std::to_string(layer) + " has no state \"" +
                         std::string(state) + "\"",
                     this);
        return false;
    }
    LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    // Negative and non-finite start times become 0; values above 1 are kept.
    const float at = std::isfinite(normalisedTime) ? std::max(0.0f, normalisedTime) : 0.0f;
    if (!(seconds > 0)) {
        Enter(run, s, at);
        return true;
    }
    // A layer mixes two states at most. If a fade from A to B is interrupted by one to C, A is
    // dropped, B becomes the current state and the new fade from B to C starts at 0.
    if (run.fading) run.current = run.next;
    run.next = Playing{static_cast<int16_t>(s), true, at, at};
    run.fade = 0;
    run.fadeLength = seconds;
    run.fading = true;
    return true;
}

// Makes the state current at once and cancels a fade in progress. Bind uses it for the entry
// states and FadeTo for jumps.
void Performer::Enter(LayerRun& run, int state, float at) {
    run.current = Playing{static_cast<int16_t>(state), true, at, at};
    run.fading = false;
    run.fade = run.fadeLength = 0;
}

// Steps by hand, outside the runner's walk and whatever the stepping mode is. A performer that is
// not attached is left alone.
void Performer::Advance(float seconds) {
    if (IsAttached()) Step(seconds);
}

}  // namespace engine::animation
