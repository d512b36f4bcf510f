/*
 * Collects a choreography as plans that refer to parameters and states by name, then checks them
 * and turns the names into indices. The Add calls append to the latest layer and return a step,
 * through which the state or transition just added is refined. Nothing is checked until Build, so
 * parameters, states and transitions may be declared in whatever order suits the caller. Build
 * stops at the first fault and returns a message saying where it is; otherwise it returns a
 * finished, read-only Choreography and leaves the plans as they were.
 */
#include "engine/animation/ChoreographyBuilder.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

namespace engine::animation {

// ---- steps ---------------------------------------------------------------------------

using B = ChoreographyBuilder;

// Steps find their plan by layer and state index rather than by pointer, so a step kept by the
// caller still reaches the right state after later additions have made the vectors reallocate.
B::StateStep& B::StateStep::Loop(bool loop) {
    b_.layers_[layer_].states[state_].loop = loop;
    return *this;
}
B::StateStep& B::StateStep::Speed(float speed) {
    b_.layers_[layer_].states[state_].speed = speed;
    return *this;
}
B::StateStep& B::StateStep::SpeedFrom(std::string parameter) {
    // Only the name is kept; Build looks it up and requires a number parameter.
    b_.layers_[layer_].states[state_].speedParameter = std::move(parameter);
    return *this;
}

B::TransitionStep& B::TransitionStep::When(std::string parameter, Check test, float value) {
    // Each call adds a condition to those already there, and all of them must hold. Whether the
    // test suits the parameter's kind is checked in Build.
    b_.layers_[layer_].transitions[t_].conditions.push_back({std::move(parameter), test, value});
    return *this;
}
B::TransitionStep& B::TransitionStep::ExitAt(float normalisedTime) {
    b_.layers_[layer_].transitions[t_].exitAt = normalisedTime;
    return *this;
}
B::TransitionStep& B::TransitionStep::Blend(float seconds) {
    b_.layers_[layer_].transitions[t_].blend = seconds;
    return *this;
}
B::TransitionStep& B::TransitionStep::StartAt(float normalisedTime) {
    b_.layers_[layer_].transitions[t_].startAt = normalisedTime;
    return *this;
}
B::TransitionStep& B::TransitionStep::ToSelf(bool allowed) {
    b_.layers_[layer_].transitions[t_].toSelf = allowed;
    return *this;
}

// ---- plans ---------------------------------------------------------------------------

B& B::Number(std::string name, float initial) {
    parameters_.push_back({std::move(name), ParameterKind::Number, initial});
    return *this;
}
B& B::Flag(std::string name, bool initial) {
    // Initial values are floats for every kind, so a flag is held as 1 or 0.
    parameters_.push_back({std::move(name), ParameterKind::Flag, initial ? 1.0f : 0.0f});
    return *this;
}
B& B::Trigger(std::string name) {
    parameters_.push_back({std::move(name), ParameterKind::Trigger, 0});
    return *this;
}

B& B::AddLayer(std::string name, float weight, std::vector<std::string> mask) {
    layers_.push_back(LayerPlan{std::move(name), weight, std::move(mask), {}, {}, {}});
    return *this;
}

B::LayerPlan& B::Current() {
    // Adding a state, transition or entry before any layer creates one called "Base". Calling
    // AddLayer("Base") after that makes a second layer of the same name, which Build refuses.
    if (layers_.empty()) AddLayer("Base");
    return layers_.back();
}

B& B::Entry(std::string state) {
    // The last call for a layer wins. Without one, the layer starts in its first state.
    Current().entry = std::move(state);
    return *this;
}

B::StateStep B::Push(StatePlan plan) {
    LayerPlan& layer = Current();
    layer.states.push_back(std::move(plan));
    // Both indices are taken after the push, so they point at the plan just added.
    return StateStep(*this, layers_.size() - 1, layer.states.size() - 1);
}

B::StateStep B::AddState(std::string name, ClipPtr clip) {
    StatePlan p;
    p.name = std::move(name);
    p.clips.push_back({std::move(clip), {}});
    return Push(std::move(p));
}

B::StateStep B::AddLine(std::string name, std::string parameter, std::vector<Placed> clips) {
    StatePlan p;
    p.name = std::move(name);
    p.kind = MixKind::Line;
    p.x = std::move(parameter);
    p.clips = std::move(clips);
    return Push(std::move(p));
}

B::StateStep B::AddPlane(std::string name, std::string x, std::string y, std::vector<Placed> clips) {
    StatePlan p;
    p.name = std::move(name);
    p.kind = MixKind::Plane;
    p.x = std::move(x);
    p.y = std::move(y);
    p.clips = std::move(clips);
    return Push(std::move(p));
}

B::TransitionStep B::AddTransition(std::string from, std::string to) {
    // The two states need not exist yet, but by the time of Build they must be in this same layer.
    LayerPlan& layer = Current();
    TransitionPlan t;
    t.from = std::move(from);
    t.to = std::move(to);
    layer.transitions.push_back(std::move(t));
    return TransitionStep(*this, layers_.size() - 1, layer.transitions.size() - 1);
}

// An empty `from` is the mark for any state, which is why Build refuses states without a name.
B::TransitionStep B::AddTransitionFromAny(std::string to) { return AddTransition("", std::move(to)); }

// ---- building ------------------------------------------------------------------------

namespace {

// Each test suits exactly one kind: a flag cannot be compared with Equals, nor a trigger tested
// with IsTrue. The final return is reached only by a value outside the enum.
bool Fits(ParameterKind kind, Check test) {
    switch (test) {
        case Check::Above:
        case Check::Below:
        case Check::Equals:
        case Check::NotEquals: return kind == ParameterKind::Number;
        case Check::IsTrue:
        case Check::IsFalse: return kind == ParameterKind::Flag;
        case Check::Fired: return kind == ParameterKind::Trigger;
    }
    return false;
}

const char* TestName(Check t) {
    switch (t) {
        case Check::Above: return "above";
        case Check::Below: return "below";
        case Check::Equals: return "equals";
        case Check::NotEquals: return "not equals";
        case Check::IsTrue: return "is true";
        case Check::IsFalse: return "is false";
        case Check::Fired: return "fired";
    }
    return "?";
}

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

// Parameters go in first because states and conditions are resolved against them, and within a
// layer states come before transitions for the same reason. Being const, it can be called again;
// each success gives a separate Choreography that shares the clips.
Result<ChoreographyPtr> B::Build() const {
    auto c = std::make_shared<Choreography>();
    for (const Parameter& p : parameters_) {
        if (p.name.empty()) return Fail("a parameter has no name");
        // The parameter is added only after its checks, so a match here is an earlier one of the
        // same name.
        if (c->FindParameter(p.name) >= 0) return Fail("parameter \"" + p.name + "\" is declared twice");
        if (!Finite(p.initial)) return Fail("parameter \"" + p.name + "\" starts at a value that is not finite");
        c->parameters.push_back(p);
    }
    if (layers_.empty()) return Fail("there are no layers");

    // Resolves a name that has to be a number parameter; `where` opens the error message so that
    // it points to the state at fault.
    auto number = [&](const std::string& name, const std::string& where) -> Result<int> {
        const int i = c->FindParameter(name);
        if (i < 0) return Fail(where + ": no parameter named \"" + name + "\"");
        if (c->parameters[static_cast<std::size_t>(i)].kind != ParameterKind::Number)
            return Fail(where + ": parameter \"" + name + "\" is not a number");
        return i;
    };
    // Clips come from files: keys out of order or not finite are refused here, once, rather
    // than read wrongly on every frame.
    auto checkClip = [](const Clip& clip) -> std::optional<std::string> {
        const std::string where = "clip \"" + clip.name + "\"";
        if (!std::isfinite(clip.duration) || clip.duration < 0) return where + " has a length that is not a finite, non-negative number";
        for (std::size_t k = 0; k < clip.curves.size(); ++k) {
            const Curve& curve = clip.curves[k];
            // Must come before the key loop, which uses one index for both vectors.
            if (curve.times.size() != curve.values.size())
                return where + ", curve " + std::to_string(k) + ": " + std::to_string(curve.times.size()) + " times for " +
                       std::to_string(curve.values.size()) + " values";
            for (std::size_t i = 0; i < curve.times.size(); ++i) {
                const glm::vec4& v = curve.values[i];
                // Tested before the order of times, because a comparison with NaN is false and
                // would let such a key through.
                if (!std::isfinite(curve.times[i]) || !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.w))
                    return where + ", curve " + std::to_string(k) + ": a key that is not a finite number";
                // Equal neighbouring times are allowed: 0, 0.5, 0.5 passes, while 0, 0.5, 0.4 is
                // refused.
                if (i > 0 && curve.times[i] < curve.times[i - 1]) return where + ", curve " + std::to_string(k) + ": key times go backwards";
            }
        }
        // Starts at 1 to compare each event with the one before it, so a clip with no events or
        // just one passes.
        for (std::size_t e = 1; e < clip.events.size(); ++e)
            if (clip.events[e].time < clip.events[e - 1].time) return where + ": events are not in time order";
        return std::nullopt;
    };
    auto clipIndex = [&](const ClipPtr& clip) {
        // Compares pointers, not names or contents. A clip used by two states is stored once and
        // both get the same index, while two separate clips with equal keys get an index each.
        const auto at = std::find(c->clips.begin(), c->clips.end(), clip);
        if (at != c->clips.end()) return static_cast<int>(at - c->clips.begin());
        c->clips.push_back(clip);
        return static_cast<int>(c->clips.size() - 1);
    };

    for (const LayerPlan& lp : layers_) {
        Layer layer;
        layer.name = lp.name;
        layer.weight = lp.weight;
        layer.mask = lp.mask;
        // The layer joins `c` only at the end of this loop, so the search sees just the layers
        // before it.
        if (c->FindLayer(lp.name) >= 0) return Fail("layer \"" + lp.name + "\" is declared twice");
        if (!Finite(lp.weight)) return Fail("layer \"" + lp.name + "\" has a weight that is not finite");
        if (lp.states.empty()) return Fail("layer \"" + lp.name + "\" has no states");
        for (const StatePlan& sp : lp.states) {
            const std::string where = "state \"" + sp.name + "\"";
            if (sp.name.empty()) return Fail("layer \"" + lp.name + "\": a state has no name");
            for (const State& s : layer.states)
                if (s.name == sp.name) return Fail(where + " is declared twice in layer \"" + lp.name + "\"");
            if (sp.clips.empty()) return Fail(where + " plays no clip");
            if (!Finite(sp.speed)) return Fail(where + " has a speed that is not finite");
            State s;
            s.name = sp.name;
            s.speed = sp.speed;
            s.loop = sp.loop;
            s.mix.kind = sp.kind;
            if (!sp.speedParameter.empty()) {
                auto p = number(sp.speedParameter, where);
                if (!p) return Fail(p.error());
                s.speedParameter = p.value();
            }
            // A single clip needs no parameter, a line needs x, and a plane needs x here and y
            // below.
            if (sp.kind != MixKind::Single) {
                auto x = number(sp.x, where);
                if (!x) return Fail(x.error());
                s.mix.x = x.value();
            }
            if (sp.kind == MixKind::Plane) {
                auto y = number(sp.y, where);
                if (!y) return Fail(y.error());
                s.mix.y = y.value();
            }
            for (const Placed& placed : sp.clips) {
                if (!placed.clip) return Fail(where + " names a clip that is missing");
                if (auto bad = checkClip(*placed.clip)) return Fail(where + ": " + *bad);
                if (!Finite(placed.at.x) || !Finite(placed.at.y)) return Fail(where + " places a clip at a point that is not finite");
                s.mix.entries.push_back({clipIndex(placed.clip), placed.at});
            }
            // A single state plays one clip, so entries after the first are dropped, though they
            // have been checked and their clips stay in the shared list.
            if (sp.kind == MixKind::Single && s.mix.entries.size() > 1) s.mix.entries.resize(1);
            // Called once the kind, the parameters and the final set of entries are in place.
            s.mix.Prepare();
            layer.states.push_back(std::move(s));
        }
        // Searches only this layer's finished states, so neither an entry nor a transition can
        // name a state of another layer.
        auto stateIndex = [&](const std::string& name) {
            for (std::size_t i = 0; i < layer.states.size(); ++i)
                if (layer.states[i].name == name) return static_cast<int>(i);
            return -1;
        };
        if (!lp.entry.empty()) {
            // Without a named entry the index stays 0, which is valid because a layer with no
            // states was refused above.
            layer.entry = stateIndex(lp.entry);
            if (layer.entry < 0) return Fail("layer \"" + lp.name + "\" starts in \"" + lp.entry + "\", which is not one of its states");
        }
        for (const TransitionPlan& tp : lp.transitions) {
            const std::string where = "transition " + (tp.from.empty() ? std::string("from any state") : "from \"" + tp.from + "\"") +
                                      " to \"" + tp.to + "\"";
            Transition t;
            t.from = tp.from.empty() ? -1 : stateIndex(tp.from);
            t.to = stateIndex(tp.to);
            // -1 stands both for any state and for a name not found, so the plan's own text has to
            // tell them apart.
            if (!tp.from.empty() && t.from < 0) return Fail(where + ": no state \"" + tp.from + "\" in layer \"" + lp.name + "\"");
            if (t.to < 0) return Fail(where + ": no state \"" + tp.to + "\" in layer \"" + lp.name + "\"");
            // A blend of 0 is accepted and switches at once. A negative exit time is accepted too,
            // as it means there is none.
            if (!Finite(tp.exitAt) || !Finite(tp.blend) || !Finite(tp.startAt) || tp.blend < 0)
                return Fail(where + ": exit time, blend and start must be finite, the blend not negative");
            // With an exit time of -1 and no conditions nothing would hold the transition back;
            // either one is enough to pass.
            if (tp.conditions.empty() && tp.exitAt < 0)
                return Fail(where + " has neither a condition nor an exit time, so it would be taken at once, always");
            t.exitAt = tp.exitAt;
            t.blend = tp.blend;
            t.startAt = tp.startAt;
            t.toSelf = tp.toSelf;
            for (const ConditionPlan& cp : tp.conditions) {
                const int p = c->FindParameter(cp.parameter);
                if (p < 0) return Fail(where + ": no parameter named \"" + cp.parameter + "\"");
                if (!Fits(c->parameters[static_cast<std::size_t>(p)].kind, cp.test))
                    return Fail(where + ": parameter \"" + cp.parameter + "\" cannot be tested with \"" + TestName(cp.test) + "\"");
                t.conditions.push_back({p, cp.test, cp.value});
            }
            // Taken before the push below, so it is the place the transition is about to get: the
            // third one gets 2. The lists receive indices in the order of declaration, which sets
            // their priority, so moving an AddTransition call can change which transition is
            // taken.
            const int index = static_cast<int>(layer.transitions.size());
            if (t.from < 0)
                layer.fromAny.push_back(index);
            else
                layer.states[static_cast<std::size_t>(t.from)].transitions.push_back(index);
            layer.transitions.push_back(std::move(t));
        }
        c->layers.push_back(std::move(layer));
    }
    // From here on the result is shared as const, so what was checked above cannot be changed
    // through this pointer.
    return ChoreographyPtr(std::move(c));
}

}  // namespace engine::animation
