#pragma once
// What an animated model can do: its parameters, layers, states and the transitions between
// them. Made once (in code through ChoreographyBuilder, or from a JSON file) and shared,
// read-only, by every model that plays it; each Performer keeps only its own playback.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/ClipData.h"
#include "engine/animation/ClipMix.h"
#include "engine/core/Result.h"

namespace engine::animation {

enum class ParameterKind : uint8_t {
    Number,   // a float
    Flag,     // a bool
    Trigger,  // set by Fire, cleared by the transition it lets through
};

struct Parameter {
    std::string name;
    ParameterKind kind = ParameterKind::Number;
    float initial = 0;  // flags and triggers: 0 or 1
};

enum class Check : uint8_t { Above, Below, Equals, NotEquals, IsTrue, IsFalse, Fired };

struct Condition {
    int parameter = 0;
    Check test = Check::IsTrue;
    float value = 0;  // Above, Below, Equals, NotEquals
};

struct Transition {
    int from = -1;          // state index; -1 for a transition from any state
    int to = 0;
    std::vector<Condition> conditions;  // all must hold
    // Normalised time from which the transition may be taken; below zero there is none.
    // Below 1 it comes round on every loop (the moment of crossing it); from 1 on it holds
    // once that much has played.
    float exitAt = -1;
    float blend = 0.25f;    // seconds of cross-fade (playback-paced); 0 switches at once
    float startAt = 0;      // normalised time the target starts at
    bool toSelf = false;    // from any state: may restart the state already playing
};

struct State {
    std::string name;
    ClipMix mix;
    float speed = 1;
    int speedParameter = -1;  // a number parameter that multiplies speed, or -1
    bool loop = true;
    std::vector<int> transitions;  // indices into the layer's transitions, in priority order
};

struct Layer {
    std::string name;
    float weight = 1;
    int entry = 0;  // the state it starts in
    std::vector<State> states;
    std::vector<Transition> transitions;
    std::vector<int> fromAny;  // transitions from any state, checked first
    // Joints this layer moves, each with all joints below it; empty: every joint. Layers
    // above the first override what lies under them by their weight.
    std::vector<std::string> mask;
};

class Choreography;
using ChoreographyPtr = std::shared_ptr<const Choreography>;

class Choreography {
public:
    std::vector<Parameter> parameters;
    std::vector<ClipPtr> clips;
    std::vector<Layer> layers;

    int FindParameter(std::string_view name) const;
    int FindLayer(std::string_view name) const;
    int FindState(int layer, std::string_view name) const;

    // Reads the readable form (see ChoreographyFile.cpp for the layout). Clips are named
    // and found in `clips` by Clip::name; a name missing there is an error.
    static Result<ChoreographyPtr> FromJson(std::string_view text, std::span<const ClipPtr> clips);
    static Result<ChoreographyPtr> FromFile(const std::string& path, std::span<const ClipPtr> clips);
};

}  // namespace engine::animation
