#pragma once
// Plays a Choreography on an animated model: the component on the model's object.
//
// Each step (the late phase by default, or every fixed step with Stepping::WithPhysics) it
// runs every layer's state machine on its parameters, samples and mixes the clips of the
// playing states, takes the root's movement out of the pose (handing it to the object or to a
// RootMotionTaker), bends limbs towards their goals (after asking a ReachPlanner), writes the
// bone palette of every SkinPose below it and the poses of the joints' scene objects, and
// then tells ClipEventListeners of the clip events it passed.
//
// The skeleton is `skeleton`, or that of the first SkinPose on or below the object. Clips and
// the choreography are shared; what a performer keeps of its own is about a kilobyte (its
// settings, parameters, two playing states per layer, limb goals) beside the palettes it
// writes; MemoryBytes counts it.
// Stepping is deterministic: the same steps give the same poses.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/animation/Choreography.h"
#include "engine/animation/ClipData.h"
#include "engine/animation/PerformerHooks.h"
#include "engine/animation/SkinPose.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Systems.h"

namespace engine::animation {

enum class Stepping : uint8_t {
    EveryFrame,   // the late phase, once per frame
    WithPhysics,  // every fixed step, after the components' step callbacks, before physics
};

enum class Limb : uint8_t { LeftArm, RightArm, LeftLeg, RightLeg };
inline constexpr int kLimbCount = 4;

// Where a limb's end should be, in world space. Weights 0..1: 0 leaves the animated pose,
// 1 reaches the goal (or points straight at it when it is out of reach).
struct LimbGoal {
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    float positionWeight = 0;
    float rotationWeight = 0;
    // A point the elbow or knee leans towards; unused while useHint is false (then the
    // joint keeps the side it is bent to).
    glm::vec3 hint{0.0f};
    bool useHint = false;
};

class Performer : public Component {
public:
    // Where the performers' work sits in the late phase: after the components' late
    // callbacks and tweens, before cameras that follow what the animation moved.
    static constexpr int kLateOrder = 200;
    static constexpr int kStepOrder = SystemOrder::kPhysics - 10;

    // Settings ------------------------------------------------------------------------
    ChoreographyPtr choreography;  // what it plays; replacing it starts over on the next step
    // Without a choreography: the resource path of one in its readable form (a file under a
    // mounted content folder), read once and shared by every performer naming it with the
    // same clips. Its clips are found by name in `clips`; while there are none it waits for
    // them (a ModelPlacement on the same object hands over its model's clips).
    std::string choreographyPath;
    std::vector<ClipPtr> clips;    // the clips the model brings
    SkeletonPtr skeleton;          // empty: the skeleton of the first SkinPose found
    float pace = 1;                // playback speed; below zero counts as zero
    bool moveWithRoot = false;     // the root's movement moves the object
    Stepping stepping = Stepping::EveryFrame;
    // The joint at each limb's end (LeftArm, RightArm, LeftLeg, RightLeg); the joint's parent
    // and grandparent are the limb's other two joints.
    std::array<std::string, kLimbCount> limbEnds{"LeftHand", "RightHand", "LeftFoot", "RightFoot"};

    Performer() = default;
    ~Performer() override;
    // A copy (a copied template) takes the settings and starts its own playback.
    Performer(const Performer& other);

    // Parameters ----------------------------------------------------------------------
    // By name, or by the index ParameterIndex gives (faster on every frame). A name the
    // choreography lacks is warned about once and otherwise ignored.
    int ParameterIndex(std::string_view name);
    void SetNumber(std::string_view name, float value);
    // Moves towards `target` by the share 1 - e^(-frameSeconds / dampingTime): after one
    // damping time 63% of the way is done, and split frames end where one long frame would.
    // A damping time of zero or less sets the target at once.
    void SetNumber(std::string_view name, float target, float dampingTime, float frameSeconds);
    float Number(std::string_view name);
    void SetFlag(std::string_view name, bool value);
    bool Flag(std::string_view name);
    // A trigger stays set until a transition it lets through is taken (or Disarm).
    void Fire(std::string_view name);
    void Disarm(std::string_view name);
    bool IsFired(std::string_view name);

    void SetNumber(int parameter, float value);
    void SetNumber(int parameter, float target, float dampingTime, float frameSeconds);
    float Number(int parameter) const;

    // Playback -------------------------------------------------------------------------
    int LayerIndex(std::string_view name) const;
    // The state that plays (during a cross-fade: the one fading out); empty before the
    // choreography is ready.
    std::string_view StateName(int layer = 0) const;
    bool IsInState(std::string_view state, int layer = 0) const { return StateName(layer) == state; }
    // Time in the state as a count of its length: the integer part is the loops done, the
    // fraction the place in the current loop. A clamped state goes on counting past 1.
    float NormalisedTime(int layer = 0) const;
    bool IsFading(int layer = 0) const;
    std::string_view NextStateName(int layer = 0) const;  // the state fading in, or empty
    float LayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);
    // Switches at once, or cross-fades over `seconds`; false for a state the layer lacks.
    bool JumpTo(std::string_view state, int layer = 0, float normalisedTime = 0);
    bool FadeTo(std::string_view state, float seconds, int layer = 0, float normalisedTime = 0);

    // Limbs ----------------------------------------------------------------------------
    LimbGoal& Goal(Limb limb) { return goals_[static_cast<int>(limb)]; }
    const RootStep& LastRootStep() const { return lastRoot_; }

    // Runs one step now, as the frame loop does (tests and tools that drive it by hand).
    void Advance(float seconds);
    // Binds again on the next step: the model's SkinPoses or joints changed.
    void Rebind() { bound_ = false; }
    bool IsReady() const { return ready_; }
    // Bytes this character holds beside shared data: the component, its playback and the
    // palettes and joint handles of the skins it drives.
    std::size_t MemoryBytes() const;

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    struct Playing {
        int16_t state = -1;
        bool fresh = true;      // entered this step: events at its start point count
        float time = 0;         // normalised, see NormalisedTime
        float previous = 0;     // time before this step
    };
    struct LayerRun {
        Playing current, next;  // next: fading in while fading
        float fade = 0, fadeLength = 0;
        float weight = 1;
        bool fading = false;
    };
    struct Limbs {
        int16_t upper = -1, middle = -1, end = -1;
    };

    void Bind();
    bool EnsureReady();
    bool BoundForReading() const;
    int Lookup(std::string_view name);
    void Step(float seconds);
    void RunLayer(int layer, float dt);
    void Enter(LayerRun& run, int state, float at);
    void AdvancePlaying(const Layer& layer, Playing& p, float dt);
    bool Passes(const Transition& t, const Playing& from) const;
    void Take(LayerRun& run, const Transition& t);
    void EvaluatePose();
    void ApplyRootMotion(float seconds);
    void Reach();
    void WriteOut();
    void TellEvents();

    friend struct PerformerRunner;

    // Bound state: rebuilt by Bind.
    ChoreographyPtr boundChoreography_;
    SkeletonPtr boundSkeleton_;           // the `skeleton` setting it was bound with
    std::string boundPath_;               // the `choreographyPath` it was bound with
    SkeletonPtr held_;                    // the skeleton in use
    const Skeleton* skel_ = nullptr;
    std::vector<float> values_;           // parameters
    std::vector<LayerRun> layers_;
    std::vector<float> masks_;            // layers above the first: one weight per joint each
    std::vector<int16_t> rootCurves_;     // per clip: its curve of the root's position, or -1
    std::vector<Ref<SkinPose>> skins_;
    Ref<Transform> skeletonBase_;         // the space joint poses are in; null: this object
    std::array<Limbs, kLimbCount> limbs_{};
    std::array<LimbGoal, kLimbCount> goals_{};
    std::vector<std::string> warned_;     // names already warned about
    glm::mat3 rootParent_{1.0f};          // the root's parent space to the skeleton's
    glm::vec3 rootUp_{0, 1, 0};           // up, in the root's parent space
    glm::vec3 rootShift_{0.0f};           // this step's root movement, skeleton space
    RootStep lastRoot_;
    int32_t slot_ = -1;                   // place in the runner's list
    bool bound_ = false;
    bool ready_ = false;
};

ENGINE_COMPONENT(Performer, choreographyPath, pace, moveWithRoot);

}  // namespace engine::animation
