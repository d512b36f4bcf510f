/*
 * Exercises loading, replacing, unloading and moving between scenes, and follows what becomes of
 * their objects, waiting routines and per-scene slots. Scenes are registered as functions that
 * build them; an object created inside such a function belongs to the scene being built, and one
 * created elsewhere to the active scene. Asynchronous loads and routines advance only when Step()
 * runs a frame, so the number of steps in a case matters. Helper components and slots write into
 * vectors owned by the case, and the order of those entries is what several cases check.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"
#include "engine/core/FrameClock.h"
#include "tests/engine/core/Recorder.h"
#include "tests/support/Harness.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

// Finds, in OnCreated, an object its scene builds after it: works because a scene wakes only
// once it has been built completely.
class Door : public Component {
public:
    SceneObject* foundKey = nullptr;

protected:
    void OnCreated() override { foundKey = SceneObject::FindNamed("key"); }
};

class SceneLoading : public test::EngineTest {
protected:
    // One path carries the .scene extension and two do not, so looking up a bare name such as
    // "Menu" or "Gym" is covered for both forms.
    SceneLoading() {
        Scenes::Register("Scenes/Menu.scene", [](Scene&) { SceneObject::Create("menu-camera"); });
        Scenes::Register("Scenes/School/Library", [](Scene&) {
            SceneObject::Create("door")->Add<Door>();
            SceneObject::Create("key");
        });
        Scenes::Register("Scenes/School/Gym", [](Scene&) { SceneObject::Create("hoop"); });
    }
    // Registrations do not belong to the fixture object, so without this call they would carry
    // over into later cases.
    ~SceneLoading() override { Scenes::ClearRegistrations(); }

    // Lists the scenes in index order, which in these cases is the order of loading. Objects kept
    // across loads add no entry.
    static std::vector<std::string> LoadedNames() {
        std::vector<std::string> names;
        for (int i = 0; i < Scenes::Count(); ++i) names.push_back(Scenes::At(i)->name());
        return names;
    }
};

TEST_F(SceneLoading, ADefaultSceneIsActiveFromTheStart) {
    EXPECT_EQ(Scenes::Count(), 1);
    Ref<SceneObject> go = SceneObject::Create("loose");
    EXPECT_EQ(go->scene(), &Scenes::Active());
    EXPECT_TRUE(go->IsActive());
}

TEST_F(SceneLoading, SingleLoadReplacesScenesButKeepsSurvivors) {
    Ref<SceneObject> loose = SceneObject::Create("loose");
    Ref<SceneObject> manager = SceneObject::Create("manager");
    Ref<SceneObject> managerChild = SceneObject::Create("child", &manager->transform());
    Scenes::KeepAcrossLoads(*managerChild);  // keeps the whole hierarchy from its root

    Scene* menu = Scenes::Load("Menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->path(), "Scenes/Menu.scene");
    // A Ref reads as false once its object is destroyed, so the handles taken before the load tell
    // who survived it.
    EXPECT_FALSE(loose) << "objects of the old scene are gone";
    EXPECT_TRUE(manager && managerChild);
    EXPECT_THAT(LoadedNames(), ElementsAre("Menu"));
    EXPECT_EQ(&Scenes::Active(), menu);
    EXPECT_NE(SceneObject::FindNamed("menu-camera"), nullptr);

    Scene* library = Scenes::Load("Scenes/School/Library", LoadMode::Additive);
    ASSERT_NE(library, nullptr);
    EXPECT_THAT(LoadedNames(), ElementsAre("Menu", "Library"));
    EXPECT_EQ(&Scenes::Active(), menu) << "an additive load leaves the active scene";
    auto* door = SceneObject::FindNamed("door")->Find<Door>();
    EXPECT_EQ(door->foundKey, SceneObject::FindNamed("key"));
    EXPECT_EQ(door->sceneObject().scene(), library);

    EXPECT_EQ(Scenes::Find("Library"), library);
    EXPECT_EQ(Scenes::Find("Scenes/School/Library"), library);
    // Find accepts a name or a path, AtPath a full path only.
    EXPECT_EQ(Scenes::AtPath("Library"), nullptr);

    ASSERT_TRUE(Scenes::Move(*manager, *library));
    EXPECT_EQ(managerChild->scene(), library);
    Scenes::Load("Gym");
    EXPECT_FALSE(manager) << "moved into a normal scene, it no longer survives";
}

// Loads a scene asynchronously and notes what it saw while waiting.
class Loader : public Component {
public:
    std::vector<std::string> seen;
    std::shared_ptr<SceneLoad> op;

protected:
    void OnFirstFrame() override { StartRoutine(Load()); }
    // Uses members after each wait, so the component must outlive both loads. The second one
    // replaces the scenes, and the host therefore has to be kept across loads. The waiting
    // conditions read op through this each time they are checked, so the second wait watches the
    // new load and not the finished one.
    Routine Load() {
        op = Scenes::LoadAsync("Library", LoadMode::Additive);
        seen.push_back(op->IsDone() ? "done at once" : "pending");
        co_await Until([this] { return op->IsDone(); });
        seen.push_back("loaded " + op->scene()->name() + " in frame " + std::to_string(FrameClock::FrameNumber()));
        op = Scenes::LoadAsync("Gym", LoadMode::Single);
        co_await Until([this] { return op->IsDone(); });
        seen.push_back("still here after single load");
    }
};

TEST_F(SceneLoading, AsynchronousLoadsCompleteOnALaterFrameAndResumeTheWaitingRoutine) {
    Ref<SceneObject> host = SceneObject::Create("host");
    auto& loader = host->Add<Loader>();
    Scenes::KeepAcrossLoads(*host);
    Step();  // frame 1: OnFirstFrame asks for the load
    EXPECT_THAT(loader.seen, ElementsAre("pending"));
    EXPECT_EQ(Scenes::Find("Library"), nullptr);
    Step();  // frame 2: loaded in the routine step, and the routine resumes in the same step
    EXPECT_THAT(loader.seen, ElementsAre("pending", "loaded Library in frame 2"));
    EXPECT_NE(Scenes::Find("Library"), nullptr);
    // Frame 3: the load of Gym was asked for during frame 2 and completes one frame later, like
    // the first.
    Step();
    ASSERT_EQ(loader.seen.size(), 3u);
    EXPECT_EQ(loader.seen[2], "still here after single load");
    // Library was loaded additively, yet the single load of Gym replaces it too.
    EXPECT_THAT(LoadedNames(), ElementsAre("Gym"));
    EXPECT_TRUE(host);
}

TEST_F(SceneLoading, UnknownSceneNamesLogAnErrorAndChangeNothing) {
    Ref<SceneObject> loose = SceneObject::Create("loose");
    Scene& before = Scenes::Active();
    EXPECT_EQ(Scenes::Load("Nowhere"), nullptr);
    // A failed request still returns an operation, done from the start, so a routine waiting for
    // IsDone would not wait for ever.
    auto op = Scenes::LoadAsync("Scenes/Nowhere");
    EXPECT_TRUE(op->IsDone());
    EXPECT_TRUE(op->Failed());
    // Gives a load that was wrongly queued a frame in which to show itself before the checks.
    Step();
    EXPECT_TRUE(loose);
    EXPECT_EQ(&Scenes::Active(), &before);
    EXPECT_EQ(Scenes::Count(), 1);
    EXPECT_TRUE(Logged(LogLevel::Error, "Nowhere"));
}

TEST_F(SceneLoading, UnloadingTheActiveSceneRunsCallbacksAndActivatesAnother) {
    std::vector<std::string> trace;
    // A recorder copies this pointer when it is constructed, so it has to be set before Add. It is
    // put back to null below because the vector is local to this case.
    test::Recorder::defaultTrace = &trace;
    Scene* gym = Scenes::Load("Gym");
    Scenes::Load("Library", LoadMode::Additive);
    // Gym is still the active scene after the additive load, so the object lands there and goes
    // with it.
    SceneObject::Create("in-gym")->Add<test::Recorder>();
    // Drops the entries written while the component was added, leaving those of the unload.
    trace.clear();
    ASSERT_TRUE(Scenes::Unload(*gym));
    test::Recorder::defaultTrace = nullptr;
    // No frame has run since Unload, so both callbacks were made within the call.
    EXPECT_THAT(trace, ElementsAre("r.OnDisabled", "r.OnDestroyed"));
    EXPECT_EQ(Scenes::Active().name(), "Library");
    EXPECT_EQ(SceneObject::FindNamed("in-gym"), nullptr);
    Step();
}

// What a module might keep once per scene: knows its scene and says when it goes.
struct SceneWorld {
    // Slot<SceneWorld>() passes the scene in. The name is copied, so the destructor can report it
    // without touching the scene.
    explicit SceneWorld(Scene& scene) : name(scene.name()) {}
    ~SceneWorld() {
        if (trace) trace->push_back("world of " + name + " dropped");
    }
    std::string name;
    std::vector<std::string>* trace = nullptr;
    int bodies = 0;
};
// Has no constructor that takes a scene, which covers slots made without one.
struct Counter {
    int value = 0;
};

// A body registered with its scene's world, which it still reaches while it is destroyed.
class Body : public Component {
public:
    std::vector<std::string>* trace = nullptr;

protected:
    // Asks with FindSlot, because Slot would make a new world when there is none and hide the very
    // case to be reported. The trace must be set before the object is destroyed.
    void OnDestroyed() override {
        SceneWorld* world = sceneObject().scene() ? sceneObject().scene()->FindSlot<SceneWorld>() : nullptr;
        trace->push_back(world ? "body leaves the world of " + world->name : "body finds no world");
    }
};

TEST_F(SceneLoading, PerSceneSlotsAreMadeOnFirstUseAndDroppedAfterTheSceneObjects) {
    std::vector<std::string> trace;
    Scene* gym = Scenes::Load("Gym");
    Scene* library = Scenes::Load("Library", LoadMode::Additive);
    EXPECT_EQ(gym->FindSlot<SceneWorld>(), nullptr);
    SceneWorld& gymWorld = gym->Slot<SceneWorld>();
    gymWorld.trace = &trace;
    EXPECT_EQ(&gym->Slot<SceneWorld>(), &gymWorld) << "one per scene";
    EXPECT_EQ(gym->FindSlot<SceneWorld>(), &gymWorld);
    EXPECT_EQ(gymWorld.name, "Gym") << "made from its scene";
    SceneWorld& libraryWorld = library->Slot<SceneWorld>();
    libraryWorld.trace = &trace;
    EXPECT_NE(&libraryWorld, &gymWorld);
    EXPECT_EQ(gym->FindSlot<Counter>(), nullptr) << "each type has a slot of its own";
    gym->Slot<Counter>().value = 3;
    EXPECT_EQ(gym->Slot<Counter>().value, 3);
    gym->DropSlot<Counter>();
    EXPECT_EQ(gym->FindSlot<Counter>(), nullptr);

    Ref<SceneObject> hoop = SceneObject::FindNamed("hoop");
    ASSERT_TRUE(hoop);
    hoop->Add<Body>().trace = &trace;
    ASSERT_TRUE(Scenes::Unload(*gym));
    Step();
    // The body's entry comes first: objects are destroyed while their scene's slots still exist.
    // As a frame has run in between, this does not settle whether the drop happens inside Unload
    // or just after it.
    EXPECT_THAT(trace, ElementsAre("body leaves the world of Gym", "world of Gym dropped"));

    // A single load drops the slots of every scene it replaces; a reset drops the rest.
    trace.clear();
    Scenes::Load("Menu");
    Step();
    EXPECT_THAT(trace, ElementsAre("world of Library dropped"));
    trace.clear();
    Scenes::Active().Slot<SceneWorld>().trace = &trace;
    Engine::Reset();
    // No step is needed here; the slot is gone by the time Reset returns.
    EXPECT_THAT(trace, ElementsAre("world of Menu dropped"));
}

TEST_F(SceneLoading, AnObjectMovedToAnotherSceneIsAnnouncedOnceWithBothScenes) {
    Scene* gym = Scenes::Load("Gym");
    Scene* library = Scenes::Load("Library", LoadMode::Additive);
    std::vector<std::string> moves;
    // Runs after the move, when the object already reports its new scene. The suffixes appear only
    // if that or the active state is wrong, and would then break the comparison at the end.
    Scenes::Moved().Add([&](SceneObject& o, Scene& from, Scene& to) {
        moves.push_back(o.name() + ": " + from.name() + " -> " + to.name() + (o.scene() == &to ? "" : " (not there yet)") +
                        (o.IsActive() ? "" : " (inactive)"));
    });
    Ref<SceneObject> ball = SceneObject::Create("ball");  // made in the active scene: no move
    Ref<SceneObject> seam = SceneObject::Create("seam", &ball->transform());
    EXPECT_THAT(moves, ElementsAre());

    ASSERT_TRUE(Scenes::Move(*ball, *library));
    EXPECT_EQ(seam->scene(), library) << "the hierarchy goes along";
    EXPECT_TRUE(Scenes::Move(*ball, *library)) << "already there";
    Scenes::Unload(*gym);
    Scene* hall = Scenes::Load("Menu", LoadMode::Additive);
    ASSERT_TRUE(Scenes::Move(*seam, *hall));  // a child leaves its parent first
    // Taking a parent in another scene is a move as well, and is announced like one: ball goes
    // from Library to Menu.
    ball->transform().SetParent(&SceneObject::FindNamed("menu-camera")->transform());
    // Keeping applies to the root of the hierarchy. Ball now hangs below menu-camera, so the last
    // entry names menu-camera and there is none for ball.
    Scenes::KeepAcrossLoads(*ball);
    EXPECT_FALSE(Scenes::Move(*ball, *gym)) << "not loaded any more";
    const Ref<SceneObject> copy(Copy(*SceneObject::CreateTemplate("template")));  // leaves the template store: no move
    ASSERT_TRUE(copy);
    EXPECT_THAT(moves, ElementsAre("ball: Gym -> Library", "seam: Library -> Menu", "ball: Library -> Menu",
                                   "menu-camera: Menu -> KeptAcrossLoads"));
}

}  // namespace
}  // namespace engine
