#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "tests/engine/core/Recorder.h"
#include "tests/support/Harness.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

// Finds, in Awake, an object its scene builds after it: works because a scene wakes only
// once it has been built completely.
class Door : public Behaviour {
public:
    GameObject* foundKey = nullptr;

protected:
    void Awake() override { foundKey = GameObject::Find("key"); }
};

class Scenes : public test::EngineTest {
protected:
    Scenes() {
        SceneManager::Register("Scenes/Menu.scene", [](Scene&) { GameObject::Create("menu-camera"); });
        SceneManager::Register("Scenes/School/Library", [](Scene&) {
            GameObject::Create("door")->AddComponent<Door>();
            GameObject::Create("key");
        });
        SceneManager::Register("Scenes/School/Gym", [](Scene&) { GameObject::Create("hoop"); });
    }
    ~Scenes() override { SceneManager::ClearRegistrations(); }

    static std::vector<std::string> LoadedNames() {
        std::vector<std::string> names;
        for (int i = 0; i < SceneManager::SceneCount(); ++i) names.push_back(SceneManager::GetSceneAt(i)->name());
        return names;
    }
};

TEST_F(Scenes, ADefaultSceneIsActiveFromTheStart) {
    EXPECT_EQ(SceneManager::SceneCount(), 1);
    Ref<GameObject> go = GameObject::Create("loose");
    EXPECT_EQ(go->scene(), &SceneManager::ActiveScene());
    EXPECT_TRUE(go->ActiveInHierarchy());
}

TEST_F(Scenes, SingleLoadReplacesScenesButKeepsSurvivors) {
    Ref<GameObject> loose = GameObject::Create("loose");
    Ref<GameObject> manager = GameObject::Create("manager");
    Ref<GameObject> managerChild = GameObject::Create("child", &manager->transform());
    SceneManager::KeepAcrossLoads(*managerChild);  // keeps the whole hierarchy from its root

    Scene* menu = SceneManager::Load("Menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->path(), "Scenes/Menu.scene");
    EXPECT_FALSE(loose) << "objects of the old scene are gone";
    EXPECT_TRUE(manager && managerChild);
    EXPECT_THAT(LoadedNames(), ElementsAre("Menu"));
    EXPECT_EQ(&SceneManager::ActiveScene(), menu);
    EXPECT_NE(GameObject::Find("menu-camera"), nullptr);

    Scene* library = SceneManager::Load("Scenes/School/Library", LoadMode::Additive);
    ASSERT_NE(library, nullptr);
    EXPECT_THAT(LoadedNames(), ElementsAre("Menu", "Library"));
    EXPECT_EQ(&SceneManager::ActiveScene(), menu) << "an additive load leaves the active scene";
    auto* door = GameObject::Find("door")->GetComponent<Door>();
    EXPECT_EQ(door->foundKey, GameObject::Find("key"));
    EXPECT_EQ(door->gameObject().scene(), library);

    EXPECT_EQ(SceneManager::FindScene("Library"), library);
    EXPECT_EQ(SceneManager::FindScene("Scenes/School/Library"), library);
    EXPECT_EQ(SceneManager::GetSceneByPath("Library"), nullptr);

    ASSERT_TRUE(SceneManager::MoveToScene(*manager, *library));
    EXPECT_EQ(managerChild->scene(), library);
    SceneManager::Load("Gym");
    EXPECT_FALSE(manager) << "moved into a normal scene, it no longer survives";
}

// Loads a scene asynchronously and notes what it saw while waiting.
class Loader : public Behaviour {
public:
    std::vector<std::string> seen;
    std::shared_ptr<SceneLoad> op;

protected:
    void Start() override { StartRoutine(Load()); }
    Routine Load() {
        op = SceneManager::LoadAsync("Library", LoadMode::Additive);
        seen.push_back(op->IsDone() ? "done at once" : "pending");
        co_await Until([this] { return op->IsDone(); });
        seen.push_back("loaded " + op->scene()->name() + " in frame " + std::to_string(Time::FrameCount()));
        op = SceneManager::LoadAsync("Gym", LoadMode::Single);
        co_await Until([this] { return op->IsDone(); });
        seen.push_back("still here after single load");
    }
};

TEST_F(Scenes, AsynchronousLoadsCompleteOnALaterFrameAndResumeTheWaitingRoutine) {
    Ref<GameObject> host = GameObject::Create("host");
    auto& loader = host->AddComponent<Loader>();
    SceneManager::KeepAcrossLoads(*host);
    Step();  // frame 1: Start asks for the load
    EXPECT_THAT(loader.seen, ElementsAre("pending"));
    EXPECT_EQ(SceneManager::FindScene("Library"), nullptr);
    Step();  // frame 2: loaded in the routine step, and the routine resumes in the same step
    EXPECT_THAT(loader.seen, ElementsAre("pending", "loaded Library in frame 2"));
    EXPECT_NE(SceneManager::FindScene("Library"), nullptr);
    Step();
    ASSERT_EQ(loader.seen.size(), 3u);
    EXPECT_EQ(loader.seen[2], "still here after single load");
    EXPECT_THAT(LoadedNames(), ElementsAre("Gym"));
    EXPECT_TRUE(host);
}

TEST_F(Scenes, UnknownSceneNamesLogAnErrorAndChangeNothing) {
    Ref<GameObject> loose = GameObject::Create("loose");
    Scene& before = SceneManager::ActiveScene();
    EXPECT_EQ(SceneManager::Load("Nowhere"), nullptr);
    auto op = SceneManager::LoadAsync("Scenes/Nowhere");
    EXPECT_TRUE(op->IsDone());
    EXPECT_TRUE(op->Failed());
    Step();
    EXPECT_TRUE(loose);
    EXPECT_EQ(&SceneManager::ActiveScene(), &before);
    EXPECT_EQ(SceneManager::SceneCount(), 1);
    EXPECT_TRUE(Logged(LogLevel::Error, "Nowhere"));
}

TEST_F(Scenes, UnloadingTheActiveSceneRunsCallbacksAndActivatesAnother) {
    std::vector<std::string> trace;
    test::Recorder::defaultTrace = &trace;
    Scene* gym = SceneManager::Load("Gym");
    SceneManager::Load("Library", LoadMode::Additive);
    GameObject::Create("in-gym")->AddComponent<test::Recorder>();
    trace.clear();
    ASSERT_TRUE(SceneManager::Unload(*gym));
    test::Recorder::defaultTrace = nullptr;
    EXPECT_THAT(trace, ElementsAre("r.OnDisable", "r.OnDestroy"));
    EXPECT_EQ(SceneManager::ActiveScene().name(), "Library");
    EXPECT_EQ(GameObject::Find("in-gym"), nullptr);
    Step();
}

}  // namespace
}  // namespace engine
