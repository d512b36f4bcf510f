// The readable form of a Choreography, for content written by hand:
//
// {
//   "parameters": [
//     {"name": "Forward", "type": "number", "initial": 0},
//     {"name": "OnGround", "type": "flag", "initial": true},
//     {"name": "Jump", "type": "trigger"}
//   ],
//   "layers": [{
//     "name": "Base", "weight": 1, "mask": ["Spine"], "entry": "Grounded",
//     "states": [
//       {"name": "Grounded", "plane": {"x": "Turn", "y": "Forward"},
//        "clips": [{"clip": "Idle", "at": [0, 0]}, {"clip": "Walk", "at": [0, 0.5]}]},
//       {"name": "Crouching", "line": "Forward", "clips": [{"clip": "CrouchIdle", "at": 0}, {"clip": "CrouchWalk", "at": 1}]},
//       {"name": "Airborne", "clip": "Jump", "loop": false, "speed": 1, "speedFrom": "JumpPace"}
//     ],
//     "transitions": [
//       {"from": "Grounded", "to": "Airborne", "when": [{"parameter": "OnGround", "is": false}],
//        "blend": 0.1, "exitAt": 0.5, "startAt": 0},
//       {"fromAny": true, "to": "Airborne", "when": [{"parameter": "Jump", "fired": true}], "toSelf": false}
//     ]
//   }]
// }
//
// Conditions test numbers with "above", "below", "equals" or "notEquals", flags with "is",
// triggers with "fired". Keys outside this layout are refused, so a misspelt key is an error
// rather than a setting silently left at its default.

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/animation/Choreography.h"
#include "engine/animation/ChoreographyBuilder.h"

namespace engine::animation {

namespace {

using Json = nlohmann::json;

// The first key outside the known list ends the search and comes back in a message; nothing comes
// back when all keys are known. The argument must already be checked to be a JSON object, since
// it.key() throws for the elements of an array.
std::optional<std::string> Unknown(const Json& object, std::initializer_list<std::string_view> known, const std::string& where) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool found = false;
        for (std::string_view k : known) found = found || it.key() == k;
        if (!found) return where + ": unknown key \"" + it.key() + "\"";
    }
    return std::nullopt;
}

// Reads an optional member of the given kind; a member of another kind is an error.
template <class T>
std::optional<std::string> Read(const Json& object, const char* key, T& out, const std::string& where) {
    // A missing key is no error and leaves out untouched, so the value the caller put there
    // beforehand is the default. A transition without "blend", for example, keeps the 0.25 that
    // ReadTransition starts with.
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) return where + ": \"" + key + "\" must be true or false";
        out = it->template get<bool>();
    } else if constexpr (std::is_same_v<T, float>) {
        // Whole numbers pass this test as well as fractions, so 1 and 1.0 are equally good for a
        // float.
        if (!it->is_number()) return where + ": \"" + key + "\" must be a number";
        out = it->template get<float>();
    } else {
        if (!it->is_string()) return where + ": \"" + key + "\" must be a text";
        out = it->template get<std::string>();
    }
    return std::nullopt;
}

// Returns from the function it is used in when the expression holds a problem, so it fits
// functions that return a Result. ReadState and ReadTransition return the bare message and spell
// the same check out. The do-while makes it a single statement, which lets it stand as the body of
// a for without braces.
#define CHOREO_TRY(expr)                         \
    do {                                         \
        if (auto problem_ = (expr)) return Fail(*problem_); \
    } while (0)

// Reads one entry of a "clips" list. The plane argument decides the shape of "at": a pair of
// numbers for a plane, a single number for a line.
Result<ChoreographyBuilder::Placed> ReadPlaced(const Json& j, bool plane, std::span<const ClipPtr> clips, const std::string& where) {
    if (!j.is_object()) return Fail(where + ": each clip entry must be an object");
    CHOREO_TRY(Unknown(j, {"clip", "at"}, where));
    std::string name;
    CHOREO_TRY(Read(j, "clip", name, where));
    ChoreographyBuilder::Placed placed;
    // The loop runs to the end, so of several clips with the same name the last one is taken. Null
    // entries are passed over.
    for (const ClipPtr& c : clips)
        if (c && c->name == name) placed.clip = c;
    if (!placed.clip) return Fail(where + ": no clip named \"" + name + "\"");
    const auto at = j.find("at");
    if (at == j.end()) return Fail(where + ": clip \"" + name + "\" needs \"at\"");
    if (plane) {
        // The order of these tests matters: the array test and the size test must pass before
        // elements 0 and 1 are touched, because indexing a const array outside its range is
        // undefined.
        if (!at->is_array() || at->size() != 2 || !(*at)[0].is_number() || !(*at)[1].is_number())
            return Fail(where + ": \"at\" of clip \"" + name + "\" must be two numbers");
        placed.at = {(*at)[0].get<float>(), (*at)[1].get<float>()};
    } else {
        if (!at->is_number()) return Fail(where + ": \"at\" of clip \"" + name + "\" must be a number");
        // A place on a line lives in x alone, which is the part ClipMix sorts and compares for
        // that kind.
        placed.at = {at->get<float>(), 0.0f};
    }
    return placed;
}

// Checks one state and adds it to the builder, returning a message on failure and nothing on
// success. The builder puts states into the layer added last, so the layer must have been added
// before this runs. Text errors are found before the Add call where they concern the clips;
// "loop", "speed" and "speedFrom" are read after it.
std::optional<std::string> ReadState(ChoreographyBuilder& b, const Json& j, std::span<const ClipPtr> clips, const std::string& layer) {
    if (!j.is_object()) return "layer \"" + layer + "\": each state must be an object";
    std::string name;
    if (auto p = Read(j, "name", name, "layer \"" + layer + "\"")) return p;
    const std::string where = "state \"" + name + "\"";
    if (auto p = Unknown(j, {"name", "clip", "line", "plane", "clips", "loop", "speed", "speedFrom"}, where)) return p;
    // Each test counts as 0 or 1, so the sum tells how many kinds were given. A state with both
    // "clip" and "line" gives 2 and one with none of the three gives 0; both are refused.
    const int kinds = j.contains("clip") + j.contains("line") + j.contains("plane");
    if (kinds != 1) return where + ": give exactly one of \"clip\", \"line\" or \"plane\"";
    // A StateStep holds a reference to its builder and cannot be made empty, so the optional waits
    // for whichever branch below creates the state. Past the branches it is filled, since other
    // paths have returned.
    std::optional<ChoreographyBuilder::StateStep> step;
    if (j.contains("clip")) {
        if (j.contains("clips")) return where + ": \"clips\" belongs to a line or a plane";
        std::string clipName;
        if (auto p = Read(j, "clip", clipName, where)) return p;
        ClipPtr clip;
        for (const ClipPtr& c : clips)
            if (c && c->name == clipName) clip = c;
        if (!clip) return where + ": no clip named \"" + clipName + "\"";
        step.emplace(b.AddState(name, clip));
    } else {
        const bool plane = j.contains("plane");
        const auto list = j.find("clips");
        // The tests run from left to right, so the iterator is followed only once "clips" is known
        // to exist. An empty list is refused here, which means a line or a plane reaches the
        // builder with at least one entry.
        if (list == j.end() || !list->is_array() || list->empty()) return where + ": \"clips\" must list at least one clip";
        std::vector<ChoreographyBuilder::Placed> placed;
        for (const Json& e : *list) {
            auto r = ReadPlaced(e, plane, clips, where);
            if (!r) return r.error();
            placed.push_back(std::move(r).value());
        }
        if (plane) {
            const Json& axes = j["plane"];
            if (!axes.is_object()) return where + ": \"plane\" must name its parameters as {\"x\": ..., \"y\": ...}";
            if (auto p = Unknown(axes, {"x", "y"}, where + " plane")) return p;
            std::string x, y;
            if (auto p = Read(axes, "x", x, where + " plane")) return p;
            if (auto p = Read(axes, "y", y, where + " plane")) return p;
            // Only the type of the axis names is checked here. Whether they name declared number
            // parameters is left to Build, which knows the full parameter list.
            step.emplace(b.AddPlane(name, x, y, std::move(placed)));
        } else {
            std::string x;
            if (auto p = Read(j, "line", x, where)) return p;
            step.emplace(b.AddLine(name, x, std::move(placed)));
        }
    }
    // These starting values match the defaults of StatePlan, so passing them on for a state that
    // sets neither key changes nothing.
    bool loop = true;
    float speed = 1;
    std::string speedFrom;
    if (auto p = Read(j, "loop", loop, where)) return p;
    if (auto p = Read(j, "speed", speed, where)) return p;
    if (auto p = Read(j, "speedFrom", speedFrom, where)) return p;
    step->Loop(loop).Speed(speed);
    if (!speedFrom.empty()) step->SpeedFrom(speedFrom);
    return std::nullopt;
}

// Checks one transition and adds it to the layer added last. The transition enters the builder
// before its conditions are read, so an error in "when" leaves a half-filled one behind. That does
// no harm in FromJson, which returns the error and drops the whole builder.
std::optional<std::string> ReadTransition(ChoreographyBuilder& b, const Json& j, const std::string& layer) {
    const std::string where = "layer \"" + layer + "\" transition";
    if (!j.is_object()) return where + ": must be an object";
    if (auto p = Unknown(j, {"from", "fromAny", "to", "when", "blend", "exitAt", "startAt", "toSelf"}, where)) return p;
    std::string from, to;
    bool any = false, toSelf = false;
    // The same defaults as in TransitionPlan. They are handed to the step below even when the text
    // gives none of these keys, so the two places must be changed together.
    float blend = 0.25f, exitAt = -1, startAt = 0;
    if (auto p = Read(j, "from", from, where)) return p;
    if (auto p = Read(j, "fromAny", any, where)) return p;
    if (auto p = Read(j, "to", to, where)) return p;
    if (auto p = Read(j, "blend", blend, where)) return p;
    if (auto p = Read(j, "exitAt", exitAt, where)) return p;
    if (auto p = Read(j, "startAt", startAt, where)) return p;
    if (auto p = Read(j, "toSelf", toSelf, where)) return p;
    // Both sides are equal in just the two bad cases: "from" given along with "fromAny": true, or
    // neither of them. "fromAny": false next to a "from" is accepted.
    if (any == !from.empty()) return where + " to \"" + to + "\": give either \"from\" or \"fromAny\": true";
    auto step = any ? b.AddTransitionFromAny(to) : b.AddTransition(from, to);
    step.Blend(blend).ExitAt(exitAt).StartAt(startAt).ToSelf(toSelf);
    const auto when = j.find("when");
    // "when" is optional, and a transition without it is added with no conditions.
    if (when == j.end()) return std::nullopt;
    if (!when->is_array()) return where + " to \"" + to + "\": \"when\" must be a list of conditions";
    for (const Json& c : *when) {
        // Two members means the parameter and exactly one test. A range such as above 0.2 and
        // below 0.8 therefore takes two entries in the list, both naming the same parameter. The
        // presence of "parameter" is tested before it is indexed, because operator[] on a const
        // object needs the key to exist.
        if (!c.is_object() || !c.contains("parameter") || c.size() != 2 || !c["parameter"].is_string())
            return where + " to \"" + to + "\": a condition is {\"parameter\": name, <test>: value}";
        const std::string parameter = c["parameter"].get<std::string>();
        bool done = false;
        // The name of the test is itself the key, so the members are walked and "parameter" is
        // passed over to reach it.
        for (auto it = c.begin(); it != c.end(); ++it) {
            const std::string& k = it.key();
            if (k == "parameter") continue;
            const Json& v = it.value();
            const std::string bad = where + " to \"" + to + "\": condition on \"" + parameter + "\": ";
            if (k == "above" || k == "below" || k == "equals" || k == "notEquals") {
                if (!v.is_number()) return bad + "\"" + k + "\" needs a number";
                const Check t = k == "above" ? Check::Above : k == "below" ? Check::Below : k == "equals" ? Check::Equals : Check::NotEquals;
                step.When(parameter, t, v.get<float>());
            } else if (k == "is") {
                if (!v.is_boolean()) return bad + "\"is\" needs true or false";
                // The flag's wanted value picks the check, so no number is passed: {"is": false}
                // becomes IsFalse.
                step.When(parameter, v.get<bool>() ? Check::IsTrue : Check::IsFalse);
            } else if (k == "fired") {
                // A trigger has no test for not having fired, so false is refused instead of being
                // read as its opposite.
                if (!v.is_boolean() || !v.get<bool>()) return bad + "\"fired\" takes true";
                step.When(parameter, Check::Fired);
            } else {
                return bad + "unknown test \"" + k + "\"";
            }
            done = true;
        }
        if (!done) return where + " to \"" + to + "\": a condition has no test";
    }
    return std::nullopt;
}

}  // namespace

// Walks the parsed text from the top, feeding a builder as it goes, and stops at the first
// problem. Each value's type is tested before it is taken out, because a mismatched get would
// throw and this function reports problems through its Result.
Result<ChoreographyPtr> Choreography::FromJson(std::string_view text, std::span<const ClipPtr> clips) {
    // The null argument means no parser callback, and false turns exceptions off: broken text then
    // yields a discarded value, tested on the next line.
    const Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) return Fail("the choreography is not valid JSON");
    if (!root.is_object()) return Fail("the choreography must be a JSON object");
    CHOREO_TRY(Unknown(root, {"parameters", "layers"}, "choreography"));
    ChoreographyBuilder b;
    if (const auto ps = root.find("parameters"); ps != root.end()) {
        if (!ps->is_array()) return Fail("\"parameters\" must be a list");
        for (const Json& p : *ps) {
            if (!p.is_object()) return Fail("each parameter must be an object");
            std::string name, type;
            // The name is read before the other keys so that later messages can say which
            // parameter they are about.
            CHOREO_TRY(Read(p, "name", name, "parameter"));
            const std::string where = "parameter \"" + name + "\"";
            CHOREO_TRY(Unknown(p, {"name", "type", "initial"}, where));
            CHOREO_TRY(Read(p, "type", type, where));
            if (type == "number") {
                float initial = 0;
                CHOREO_TRY(Read(p, "initial", initial, where));
                b.Number(name, initial);
            } else if (type == "flag") {
                bool initial = false;
                CHOREO_TRY(Read(p, "initial", initial, where));
                b.Flag(name, initial);
            } else if (type == "trigger") {
                if (p.contains("initial")) return Fail(where + ": a trigger has no initial value");
                b.Trigger(name);
            } else {
                // A parameter without "type" ends here too, since the text is still empty and
                // matches none of the three.
                return Fail(where + ": \"type\" must be \"number\", \"flag\" or \"trigger\"");
            }
        }
    }
    // Unlike "parameters", this list is required.
    const auto layers = root.find("layers");
    if (layers == root.end() || !layers->is_array()) return Fail("\"layers\" must be a list");
    for (const Json& l : *layers) {
        if (!l.is_object()) return Fail("each layer must be an object");
        std::string name;
        CHOREO_TRY(Read(l, "name", name, "layer"));
        const std::string where = "layer \"" + name + "\"";
        CHOREO_TRY(Unknown(l, {"name", "weight", "mask", "entry", "states", "transitions"}, where));
        float weight = 1;
        CHOREO_TRY(Read(l, "weight", weight, where));
        std::vector<std::string> mask;
        if (const auto m = l.find("mask"); m != l.end()) {
            if (!m->is_array()) return Fail(where + ": \"mask\" must list joint names");
            for (const Json& n : *m) {
                if (!n.is_string()) return Fail(where + ": \"mask\" must list joint names");
                mask.push_back(n.get<std::string>());
            }
        }
        // Must come before Entry, ReadState and ReadTransition, which all work on the layer added
        // last.
        b.AddLayer(name, weight, std::move(mask));
        std::string entry;
        CHOREO_TRY(Read(l, "entry", entry, where));
        // The entry is kept as a name, so it can be given before its state has been added. Without
        // one the layer starts in its first state.
        if (!entry.empty()) b.Entry(entry);
        const auto states = l.find("states");
        if (states == l.end() || !states->is_array()) return Fail(where + ": \"states\" must be a list");
        for (const Json& s : *states) CHOREO_TRY(ReadState(b, s, clips, name));
        if (const auto ts = l.find("transitions"); ts != l.end()) {
            if (!ts->is_array()) return Fail(where + ": \"transitions\" must be a list");
            for (const Json& t : *ts) CHOREO_TRY(ReadTransition(b, t, name));
        }
    }
    // Names are matched against each other only now, when all parameters, states and transitions
    // are in, so a transition may name a state listed later.
    return b.Build();
}

// Reads the whole file in binary mode, so the parser gets its bytes unchanged, and puts the path
// in front of any error from FromJson. An empty file gives an empty text, which is refused as
// invalid JSON.
Result<ChoreographyPtr> Choreography::FromFile(const std::string& path, std::span<const ClipPtr> clips) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("cannot read the choreography file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    auto made = FromJson(text.str(), clips);
    if (!made) return Fail(path + ": " + made.error());
    return made;
}

}  // namespace engine::animation
