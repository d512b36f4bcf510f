#pragma once
// Builds a Choreography by names: states, parameters and clips are named where they are
// used, and Build checks that every name meets its kind.
//
//   ChoreographyBuilder b;
//   b.Number("Forward").Number("Turn").Flag("OnGround").Trigger("Jump");
//   b.AddLayer("Base");
//   b.AddPlane("Grounded", "Turn", "Forward", {{idle, {0, 0}}, {walk, {0, 0.5f}}, {run, {0, 1}}});
//   b.AddState("Airborne", jump).Once();
//   b.AddTransition("Grounded", "Airborne").When("OnGround", Check::IsFalse).Blend(0.1f);
//   b.AddTransitionFromAny("Airborne").When("Jump");
//   Result<ChoreographyPtr> made = b.Build();

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/animation/Choreography.h"

namespace engine::animation {

class ChoreographyBuilder {
public:
    struct Placed {
        ClipPtr clip;
        glm::vec2 at{0.0f};
    };

    class StateStep {
    public:
        StateStep& Once() { return Loop(false); }
        StateStep& Loop(bool loop);
        StateStep& Speed(float speed);
        StateStep& SpeedFrom(std::string parameter);
    private:
        friend class ChoreographyBuilder;
        StateStep(ChoreographyBuilder& b, std::size_t layer, std::size_t state) : b_(b), layer_(layer), state_(state) {}
        ChoreographyBuilder& b_;
        std::size_t layer_, state_;
    };

    class TransitionStep {
    public:
        TransitionStep& When(std::string parameter, Check test = Check::IsTrue, float value = 0);
        TransitionStep& ExitAt(float normalisedTime);
        TransitionStep& Blend(float seconds);
        TransitionStep& StartAt(float normalisedTime);
        TransitionStep& ToSelf(bool allowed = true);
    private:
        friend class ChoreographyBuilder;
        TransitionStep(ChoreographyBuilder& b, std::size_t layer, std::size_t t) : b_(b), layer_(layer), t_(t) {}
        ChoreographyBuilder& b_;
        std::size_t layer_, t_;
    };

    ChoreographyBuilder& Number(std::string name, float initial = 0);
    ChoreographyBuilder& Flag(std::string name, bool initial = false);
    ChoreographyBuilder& Trigger(std::string name);

    // States and transitions go into the layer added last. The first state of a layer is
    // where it starts unless Entry names another.
    ChoreographyBuilder& AddLayer(std::string name, float weight = 1, std::vector<std::string> mask = {});
    ChoreographyBuilder& Entry(std::string state);
    StateStep AddState(std::string name, ClipPtr clip);
    StateStep AddLine(std::string name, std::string parameter, std::vector<Placed> clips);
    StateStep AddPlane(std::string name, std::string x, std::string y, std::vector<Placed> clips);
    TransitionStep AddTransition(std::string from, std::string to);
    TransitionStep AddTransitionFromAny(std::string to);

    Result<ChoreographyPtr> Build() const;

private:
    struct ConditionPlan {
        std::string parameter;
        Check test;
        float value;
    };
    struct TransitionPlan {
        std::string from;  // empty: any state
        std::string to;
        std::vector<ConditionPlan> conditions;
        float exitAt = -1, blend = 0.25f, startAt = 0;
        bool toSelf = false;
    };
    struct StatePlan {
        std::string name;
        MixKind kind = MixKind::Single;
        std::string x, y;
        std::vector<Placed> clips;
        float speed = 1;
        std::string speedParameter;
        bool loop = true;
    };
    struct LayerPlan {
        std::string name;
        float weight = 1;
        std::vector<std::string> mask;
        std::string entry;
        std::vector<StatePlan> states;
        std::vector<TransitionPlan> transitions;
    };
    LayerPlan& Current();
    StateStep Push(StatePlan plan);

    std::vector<Parameter> parameters_;
    std::vector<LayerPlan> layers_;
};

}  // namespace engine::animation
