/*
 * Tests how a choreography is read from JSON text and from a file, how performers load one by
 * resource name, and what the builder refuses. One text, kCharacter, serves the reading tests: it
 * is read as it stands, broken by one replacement at a time, and registered as a resource for
 * performers to find. The text names its clips and the caller passes the clips in, so the two have
 * to agree. Failures come back as a result holding an error message, and the tests look for a part
 * of that message.
 */
#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/animation/Choreography.h"
#include "engine/animation/ChoreographyBuilder.h"
#include "engine/animation/Performer.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "tests/engine/animation/AnimationFixtures.h"
#include "tests/support/Harness.h"

namespace engine::animation {
namespace {

using namespace test;

// Order matters here: the tests reach parameters, states and transitions by their place in these
// lists, and the mistakes test changes the first match it finds in the text. Inserting or moving
// an entry shifts both.
const char* kCharacter = R"({
  "parameters": [
    {"name": "Forward", "type": "number"},
    {"name": "Turn", "type": "number"},
    {"name": "OnGround", "type": "flag", "initial": true},
    {"name": "Jump", "type": "trigger"}
  ],
  "layers": [{
    "name": "Base Layer",
    "states": [
      {"name": "Grounded", "plane": {"x": "Turn", "y": "Forward"},
       "clips": [{"clip": "Idle", "at": [0, 0]}, {"clip": "Walk", "at": [0, 0.5]}, {"clip": "Run", "at": [0, 1]}]},
      {"name": "Crouching", "line": "Forward", "clips": [{"clip": "Idle", "at": 0}, {"clip": "Walk", "at": 1}], "speed": 0.5},
      {"name": "Airborne", "clip": "Jump", "loop": false}
    ],
    "transitions": [
      {"from": "Grounded", "to": "Airborne", "when": [{"parameter": "OnGround", "is": false}], "blend": 0.1},
      {"from": "Airborne", "to": "Grounded", "when": [{"parameter": "OnGround", "is": true}], "exitAt": 0.5, "blend": 0.2},
      {"fromAny": true, "to": "Airborne", "when": [{"parameter": "Jump", "fired": true}, {"parameter": "Forward", "above": 0.1}]}
    ]
  }]
})";

class ChoreographyFile_ : public engine::test::EngineTest {
protected:
    // One clip for each name the JSON uses. A name found there but not here is an error, which the
    // Sprint case below relies on.
    std::vector<ClipPtr> clips{HoldClip("Idle", 0, {0, 0, 0}), HoldClip("Walk", 0, {0, 0, 1}), HoldClip("Run", 0, {0, 0, 2}),
                               HoldClip("Jump", 0, {0, 1, 0})};
};

TEST_F(ChoreographyFile_, ReadsStatesMixesAndTransitions) {
    auto made = Choreography::FromJson(kCharacter, clips);
    ASSERT_TRUE(made.ok()) << made.error();
    const Choreography& c = *made.value();
    ASSERT_EQ(c.parameters.size(), 4u);
    // Initial values are kept as numbers whatever the kind, so the flag's true in the JSON reads
    // back as 1.
    EXPECT_EQ(c.parameters[2].initial, 1);
    EXPECT_EQ(c.parameters[3].kind, ParameterKind::Trigger);
    ASSERT_EQ(c.layers.size(), 1u);
    const Layer& base = c.layers[0];
    ASSERT_EQ(base.states.size(), 3u);
    EXPECT_EQ(base.states[0].mix.kind, MixKind::Plane);
    EXPECT_EQ(base.states[0].mix.entries.size(), 3u);
    EXPECT_EQ(base.states[1].mix.kind, MixKind::Line);
    EXPECT_EQ(base.states[1].speed, 0.5f);
    EXPECT_FALSE(base.states[2].loop);
    // The three states name six clips between them: three in Grounded, two in Crouching, one in
    // Airborne. Idle and Walk are the ones used twice.
    EXPECT_EQ(c.clips.size(), 4u);  // each clip once, however often it is used
    ASSERT_EQ(base.transitions.size(), 3u);
    EXPECT_EQ(base.fromAny, std::vector<int>{2});
    EXPECT_EQ(base.transitions[1].exitAt, 0.5f);
    EXPECT_EQ(base.transitions[2].conditions.size(), 2u);
    // Conditions keep the order of the text: the trigger comes first, then Forward above 0.1.
    EXPECT_EQ(base.transitions[2].conditions[1].test, Check::Above);

    const std::string path = engine.dataDir() + "/character.json";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // FromFile opens the same path.
    std::ofstream(path) << kCharacter;
    auto read = Choreography::FromFile(path, clips);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value()->layers[0].states[2].name, "Airborne");
}

TEST_F(ChoreographyFile_, MistakesAreNamedAndNothingIsMade) {
    struct Case {
        std::string from, to;  // a replacement in kCharacter
        std::string error;
    };
    // Each case spoils one place in a text that otherwise reads well. Only the first match is
    // replaced: the last case drops the brace after Idle's "at": [0, 0], which leaves the JSON
    // unbalanced, and the fourth changes the Airborne to Grounded transition. Removing fromAny
    // leaves a transition with no source at all.
    const Case cases[] = {
        {"\"layers\"", "\"layerz\"", "unknown key \"layerz\""},
        {"{\"clip\": \"Run\"", "{\"clip\": \"Sprint\"", "no clip named \"Sprint\""},
        {"\"is\": false", "\"above\": 0", "cannot be tested with \"above\""},
        {"\"from\": \"Airborne\"", "\"from\": \"Flying\"", "no state \"Flying\""},
        {"\"type\": \"trigger\"", "\"type\": \"pulse\"", "\"type\" must be"},
        {"\"blend\": 0.1", "\"blend\": \"quick\"", "\"blend\" must be a number"},
        {"\"at\": [0, 1]", "\"at\": 1", "must be two numbers"},
        {"\"line\": \"Forward\"", "\"line\": \"Forwards\"", "no parameter named \"Forwards\""},
        {"\"fromAny\": true, ", "", "give either \"from\" or \"fromAny\""},
        {"]}", "]", "not valid JSON"},
    };
    for (const Case& c : cases) {
        std::string text = kCharacter;
        const auto at = text.find(c.from);
        // Guards the table itself: if kCharacter is edited so that a case no longer matches, the
        // test stops here and shows the text it looked for.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, c.from.size(), c.to);
        auto made = Choreography::FromJson(text, clips);
        ASSERT_FALSE(made.ok()) << c.error;
        EXPECT_NE(made.error().find(c.error), std::string::npos) << made.error();
    }
    auto missing = Choreography::FromFile(engine.dataDir() + "/none.json", clips);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("cannot read"), std::string::npos);
}

// Two performers name the same resource and a third names one that was not registered. The raw
// pointers are used after the loop's Ref has gone, so the objects have to outlive it.
TEST_F(ChoreographyFile_, PerformersNamingAResourceShareOneReading) {
    Resources::RegisterText("Animation/character.json", kCharacter);
    auto skeleton = MakeSkeleton({{"root", -1, {0, 0, 0}}});
    std::vector<Performer*> performers;
    for (const char* path : {"Animation/character.json", "Animation/character.json", "Animation/missing.json"}) {
        Ref<SceneObject> o = SceneObject::Create("npc");
        Performer& p = o->Add<Performer>();
        p.skeleton = skeleton;
        p.clips = clips;
        p.choreographyPath = path;
        performers.push_back(&p);
    }
    Step();
    // The second step gives the missing resource another chance to be reported, so that the count
    // of one error below means something.
    Step();
    ASSERT_TRUE(performers[0]->IsReady());
    EXPECT_EQ(performers[0]->StateName(), "Grounded");
    // Compares pointers, not contents: both performers must hold the very same choreography.
    EXPECT_EQ(performers[0]->choreography, performers[1]->choreography);
    EXPECT_FALSE(performers[2]->IsReady());
    int errors = 0;
    for (const auto& line : log().Lines()) errors += line.level == LogLevel::Error && line.text.find("missing.json") != std::string::npos;
    EXPECT_EQ(errors, 1);  // told once, not every frame
}

// A performer whose model is still loading has no clips yet: it waits without complaint and
// reads the choreography once they come.
TEST_F(ChoreographyFile_, APerformerNamingAResourceWaitsForItsClips) {
    Resources::RegisterText("Animation/character.json", kCharacter);
    Ref<SceneObject> o = SceneObject::Create("npc");
    Performer& p = o->Add<Performer>();
    p.skeleton = MakeSkeleton({{"root", -1, {0, 0, 0}}});
    p.choreographyPath = "Animation/character.json";
    // Several frames, not one, so that a complaint made on a later attempt would show up in the
    // log as well.
    StepFrames(3);
    EXPECT_FALSE(p.IsReady());
    EXPECT_EQ(p.choreography, nullptr);
    EXPECT_TRUE(engine.NotLogged(LogLevel::Error));
    p.clips = clips;
    // Rebind follows the change of clips, and a single step is then enough to read the resource
    // and enter the first state.
    p.Rebind();
    Step();
    ASSERT_TRUE(p.IsReady());
    EXPECT_EQ(p.StateName(), "Grounded");
}

// Faulty calls are accepted while building, and the error is read from Build's result.
TEST(ChoreographyBuilder, RefusesWhatCouldNotPlay) {
    const ClipPtr idle = HoldClip("idle", 1, {0, 0, 0});
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; that is also why
        // the idle clip is handed in as an argument.
        void (*make)(ChoreographyBuilder&, const ClipPtr&);
        const char* error;
    };
    // The cases that add states do so without calling AddLayer, yet each expects its own error and
    // not the one about having no layers.
    const Case cases[] = {
        {"no layers", [](ChoreographyBuilder&, const ClipPtr&) {}, "no layers"},
        {"empty layer", [](ChoreographyBuilder& b, const ClipPtr&) { b.AddLayer("Base"); }, "has no states"},
        {"twice", [](ChoreographyBuilder& b, const ClipPtr& c) { b.AddState("A", c); b.AddState("A", c); }, "declared twice"},
        {"null clip", [](ChoreographyBuilder& b, const ClipPtr&) { b.AddState("A", nullptr); }, "clip that is missing"},
        {"always", [](ChoreographyBuilder& b, const ClipPtr& c) { b.AddState("A", c); b.AddState("B", c); b.AddTransition("A", "B"); },
         "neither a condition nor an exit time"},
        {"entry", [](ChoreographyBuilder& b, const ClipPtr& c) { b.AddState("A", c); b.Entry("Z"); }, "not one of its states"},
        {"flag as number", [](ChoreographyBuilder& b, const ClipPtr& c) { b.Flag("F"); b.AddLine("A", "F", {{c, {0, 0}}}); }, "is not a number"},
        {"negative blend", [](ChoreographyBuilder& b, const ClipPtr& c) { b.AddState("A", c); b.AddTransition("A", "A").ExitAt(1).Blend(-1); },
         "blend not negative"},
        {"keys backwards", [](ChoreographyBuilder& b, const ClipPtr&) {
             // Three times for three values, so the counts agree and only the order is wrong: 0.5
             // comes after 1.
             b.AddState("A", MakeClip("bad", 1, {PositionCurve(0, {0, 1, 0.5f}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})}));
         }, "key times go backwards"},
        {"keys uneven", [](ChoreographyBuilder& b, const ClipPtr&) {
             Curve c = PositionCurve(0, {0, 1}, {{0, 0, 0}, {1, 0, 0}});
             // The extra time keeps the order rising (0, 1, 2), which leaves the mismatch of 3
             // times and 2 values as the fault to report.
             c.times.push_back(2);
             b.AddState("A", MakeClip("bad", 1, {c}));
         }, "3 times for 2 values"},
    };
    for (const Case& c : cases) {
        ChoreographyBuilder b;
        c.make(b, idle);
        auto made = b.Build();
        ASSERT_FALSE(made.ok()) << c.what;
        EXPECT_NE(made.error().find(c.error), std::string::npos) << c.what << ": " << made.error();
    }
}

}  // namespace
}  // namespace engine::animation
