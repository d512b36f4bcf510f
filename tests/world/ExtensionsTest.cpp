#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Platform.h"
#include "engine/core/Random.h"
#include "engine/core/FrameClock.h"
#include "engine/core/Transform.h"
#include "tests/support/Harness.h"
#include "world/Extensions.h"

namespace Tovak::Quadrel {
namespace {

using engine::SceneObject;
using engine::Ref;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ExtensionsTest : public engine::test::EngineTest {};

// A random source that answers every draw by a rule and notes the bounds it was asked for.
class RuleRandom final : public engine::RandomSource {
public:
    enum class Rule { Lowest, Highest };
    explicit RuleRandom(Rule rule) : rule_(rule) {}
    int Int(int min, int maxExclusive) override {
        draws.emplace_back(min, maxExclusive);
        return rule_ == Rule::Lowest ? min : maxExclusive - 1;
    }
    float Float(float min, float) override { return min; }
    std::vector<std::pair<int, int>> draws;

private:
    Rule rule_;
};

TEST_F(ExtensionsTest, ShufflesSwapFromTheBackWithTheEngineRandomSource) {
    using Rule = RuleRandom::Rule;
    using Draws = std::vector<std::pair<int, int>>;
    const Draws fourDraws{{0, 4}, {0, 3}, {0, 2}};
    struct Case {
        bool list;
        Rule rule;
        std::vector<std::string> input, expected;
        Draws draws;
    };
    const std::vector<Case> cases{
        // Each step swaps position i with position 0.
        {false, Rule::Lowest, {"A", "B", "C", "D"}, {"B", "C", "D", "A"}, fourDraws},
        {true, Rule::Lowest, {"A", "B", "C", "D"}, {"B", "C", "D", "A"}, fourDraws},
        // Each step swaps position i with itself.
        {true, Rule::Highest, {"A", "B", "C", "D"}, {"A", "B", "C", "D"}, fourDraws},
        {false, Rule::Lowest, {"A", "B"}, {"B", "A"}, {{0, 2}}},
        {true, Rule::Lowest, {"A"}, {"A"}, {}},
        {true, Rule::Lowest, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.list ? "list" : "array") << " of " << c.input.size());
        auto source = std::make_shared<RuleRandom>(c.rule);
        engine::Random::SetSource(source);
        std::vector<std::string> values = c.input;
        if (c.list) Extensions::ShuffleList(values);
        else Extensions::ShuffleArray(values);
        EXPECT_EQ(values, c.expected);
        EXPECT_EQ(source->draws, c.draws);
    }
}

TEST_F(ExtensionsTest, ShuffleArrayTakesFixedSizeArrays) {
    engine::Random::SetSource(std::make_shared<RuleRandom>(RuleRandom::Rule::Lowest));
    int plain[] = {1, 2, 3, 4};
    std::array<int, 3> fixed{1, 2, 3};
    Extensions::ShuffleArray(plain);
    Extensions::ShuffleArray(fixed);
    EXPECT_THAT(plain, ElementsAre(2, 3, 4, 1));
    EXPECT_THAT(fixed, ElementsAre(2, 3, 1));
}

TEST_F(ExtensionsTest, FindDeepChildSearchesBreadthFirst) {
    // root
    //   early              <- depth first reaches early/deeper/target first
    //     deeper
    //       target
    //     twin
    //   late
    //     target          <- the shallowest "target"
    //   twin              <- a child beats the grandchild early/twin listed before it
    Ref<SceneObject> root = SceneObject::Create("root");
    auto add = [](const Ref<SceneObject>& parent, const char* name) {
        return SceneObject::Create(name, &parent->transform());
    };
    auto early = add(root, "early");
    auto deeper = add(early, "deeper");
    add(deeper, "target");
    add(early, "twin");
    auto late = add(root, "late");
    auto shallowTarget = add(late, "target");
    auto childTwin = add(root, "twin");

    const std::vector<std::pair<std::string, SceneObject*>> cases{
        {"target", shallowTarget.Get()},
        {"twin", childTwin.Get()},
        {"root", root.Get()},
        {"deeper", deeper.Get()},
        {"Target", nullptr},
        {"missing", nullptr},
    };
    for (const auto& [name, expected] : cases) {
        engine::Transform* found = Extensions::FindDeepChild(root->transform(), name);
        EXPECT_EQ(found ? &found->sceneObject() : nullptr, expected) << name;
    }

    // An object destroyed this frame is no longer found, even before its memory goes.
    engine::DestroyNow(*shallowTarget);
    engine::Transform* found = Extensions::FindDeepChild(root->transform(), "target");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Parent()->sceneObject().name(), "deeper");
}

// Every sub-scene path shares one folder prefix of exactly 29 characters.
const std::string kPrefix = "Assets/Scenes/School/Levels1/";

TEST_F(ExtensionsTest, CleanSceneNamesDropThePrefixAndTheExtension) {
    ASSERT_EQ(kPrefix.size(), 29u);
    const std::vector<std::pair<std::string, std::string>> cases{
        {kPrefix + "Level School_Library.scene", "Level School_Library"},
        {kPrefix + "Gym", "Gym"},
        {kPrefix + "Old.scene.scene", "Old"},
        {kPrefix + "Hall.scene copy.scene", "Hall copy"},
        {kPrefix, ""},
        // The prefix is counted in 16-bit units: "è" is one of them, two bytes in UTF-8.
        {"Assets/Scènes/School/Levels1/Café.scene", "Café"},
    };
    for (const auto& [path, clean] : cases) EXPECT_EQ(Extensions::GetCleanSceneName(path), clean) << path;
    EXPECT_TRUE(engine.NotLogged(engine::LogLevel::Error));

    // Shorter than the prefix: a fault in the scene content, reported rather than guessed at.
    EXPECT_EQ(Extensions::GetCleanSceneName("Scenes/Gym.scene"), "");
    EXPECT_TRUE(Logged(engine::LogLevel::Error, "Scenes/Gym.scene"));
}

TEST_F(ExtensionsTest, LookupsReturnTheFirstMatchOrNothing) {
    std::vector<SceneList> scenes(3);
    scenes[0].sceneName = kPrefix + "Library.scene";
    scenes[1].sceneName = kPrefix + "Gym.scene";
    scenes[2].sceneName = kPrefix + "Gym";
    EXPECT_EQ(scenes[1].CleanSceneName(), "Gym");
    EXPECT_EQ(Extensions::GetSceneList(scenes, "Gym"), &scenes[1]);
    EXPECT_EQ(Extensions::GetSceneList(scenes, "Library"), &scenes[0]);
    EXPECT_EQ(Extensions::GetSceneList(scenes, "Library.scene"), nullptr);
    EXPECT_EQ(Extensions::GetSceneList(scenes, kPrefix + "Library.scene"), nullptr);

    std::vector<PrivateChat> chats{{7, "a"}, {9, "b"}, {7, "c"}};
    EXPECT_EQ(Extensions::GetChat(chats, 7), &chats[0]);
    EXPECT_EQ(Extensions::GetChat(chats, 9), &chats[1]);
    EXPECT_EQ(Extensions::GetChat(chats, 8), nullptr);
    std::vector<PrivateChat> none;
    EXPECT_EQ(Extensions::GetChat(none, 7), nullptr);
}

class Owner : public engine::Component {};

TEST_F(ExtensionsTest, DelayedActionRunsOnceUnlessItsOwnerGoesFirst) {
    enum class Fate { Stays, Destroyed, Deactivated, Disabled };
    struct Case {
        float delay;
        Fate fate;                    // what happens to the owner after 0.1 s
        std::optional<float> ranAt;   // game time of the run, if it runs
    };
    const std::vector<Case> cases{
        {0.5f, Fate::Stays, 0.5f},
        {0.0f, Fate::Stays, 0.02f},   // the next frame
        {-1.0f, Fate::Stays, 0.02f},
        {0.5f, Fate::Destroyed, std::nullopt},
        {0.5f, Fate::Deactivated, std::nullopt},
        // Disabling the component alone does not stop its routines.
        {0.5f, Fate::Disabled, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay << ", fate " << int(c.fate));
        engine.Restart();
        Ref<SceneObject> object = SceneObject::Create("owner");
        auto& owner = object->Add<Owner>();
        std::vector<float> runs;
        const auto handle = Extensions::DelayedAction(owner, [&] { runs.push_back(engine::FrameClock::Now()); }, c.delay);
        EXPECT_TRUE(handle.IsRunning());
        EXPECT_THAT(runs, IsEmpty());  // never at once, whatever the delay

        StepSeconds(0.1f);
        if (c.fate == Fate::Destroyed) engine::Destroy(*object);
        if (c.fate == Fate::Deactivated) object->Activate(false);
        if (c.fate == Fate::Disabled) owner.SetEnabled(false);
        StepSeconds(0.3f);
        if (c.fate == Fate::Deactivated) object->Activate(true);
        StepSeconds(1.0f);

        if (c.ranAt) {
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_NEAR(runs[0], *c.ranAt, 1e-4f);
        } else {
            EXPECT_THAT(runs, IsEmpty());
        }
        EXPECT_FALSE(handle.IsRunning());
    }
}

TEST_F(ExtensionsTest, DelayedActionWithoutAnActionOnlyWaits) {
    Ref<SceneObject> object = SceneObject::Create("owner");
    const auto handle = Extensions::DelayedAction(object->Add<Owner>(), {}, 0.1f);
    EXPECT_TRUE(handle.IsRunning());
    StepSeconds(0.2f);
    EXPECT_FALSE(handle.IsRunning());
}

MATCHER_P(Near, expected, "") { return glm::length(arg - expected) < 1e-4f; }

TEST_F(ExtensionsTest, UnscaledTransformsIgnoreTheScaleOfTheObjectAndItsParents) {
    // A parent at (1, 2, 3), turned 90 degrees about Y, scaled by 2; the child one unit along
    // the parent's X and scaled again. A quarter turn about Y takes (x, y, z) to (z, y, -x).
    Ref<SceneObject> parent = SceneObject::Create("parent");
    parent->transform().SetPosition({1, 2, 3});
    parent->transform().SetEulerAngles({0, 90, 0});
    parent->transform().SetLocalScale({2, 2, 2});
    Ref<SceneObject> child = SceneObject::Create("child", &parent->transform());
    child->transform().SetLocalPosition({1, 0, 0});
    child->transform().SetLocalScale({3, 1, 5});
    const engine::Transform& t = child->transform();
    const glm::vec3 origin{1, 2, 1};
    ASSERT_THAT(t.Position(), Near(origin));

    for (const glm::vec3 local : {glm::vec3{0, 0, 0}, glm::vec3{1, 0, 0}, glm::vec3{0, 2, 0}, glm::vec3{1, 2, 3}}) {
        SCOPED_TRACE(testing::Message() << local.x << "," << local.y << "," << local.z);
        const glm::vec3 world = origin + glm::vec3{local.z, local.y, -local.x};
        EXPECT_THAT(Extensions::TransformPointUnscaled(t, local), Near(world));
        EXPECT_THAT(Extensions::InverseTransformPointUnscaled(t, world), Near(local));
    }
    // The scaled form differs, so the scale really was left out.
    EXPECT_THAT(t.PointToWorld({1, 2, 3}), ::testing::Not(Near(origin + glm::vec3{3, 2, -1})));
}

TEST_F(ExtensionsTest, PrintWritesOnlyInTheEditor) {
    for (const bool inEditor : {false, true}) {
        engine::Platform::SetEditor(inEditor);
        log().Clear();
        Extensions::Print("hello from the editor");
        EXPECT_EQ(log().Contains("hello from the editor"), inEditor) << "in editor: " << inEditor;
    }
    engine::Platform::SetEditor(false);
}

}  // namespace
}  // namespace Tovak::Quadrel
