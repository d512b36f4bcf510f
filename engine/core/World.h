#pragma once

// The engine's own bookkeeping, shared by the core's source files. Not for use outside
// engine/core and engine/routine.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/core/Scenes.h"
#include "engine/core/Systems.h"

namespace engine {
// Routine bookkeeping used by components (engine/routine/Routine.cpp).
struct RoutineAccess {
    static RoutineHandle Start(Routine routine, Component* owner, bool timedCall);
    static bool Matches(const RoutineHandle& handle, uint32_t task) { return handle.task_ == task; }
    static bool IsTimedCall(uint32_t task);
    static void Stop(const RoutineHandle& handle);
};
}  // namespace engine

namespace engine::detail {

// Time values that tolerate the rounding of summed float frame lengths.
inline constexpr double kTimeEpsilon = 1e-5;

inline constexpr float kDefaultMaximumDeltaTime = 1.0f / 3.0f;

enum SceneKind : int { kNormalScene = 0, kKeptScene = 1, kTemplateStore = 2 };

// Running components of one per-frame callback, by execution order and then in the order
// they started. Removal leaves a hole that is closed after the pass, and components that
// start during a pass wait for the next one, so a pass never skips or repeats one.
struct CallbackList {
    struct Bucket {
        int32_t order;
        std::vector<Component*> items;
    };
    std::vector<Bucket> buckets;  // by order; only changed between passes
    std::vector<Component*> pending;
    bool walking = false;
    bool holes = false;
};
enum CallbackListIndex : int { kPhysicsStepList = 0, kFrameList = 1, kLateFrameList = 2 };

struct World {
    // Time.
    double time = 0, unscaledTime = 0, fixedTime = 0, fixedAccumulator = 0;
    float deltaTime = 0, unscaledDeltaTime = 0, fixedDeltaTime = 0.02f, timeScale = 1;
    float maximumDeltaTime = kDefaultMaximumDeltaTime;
    int64_t frame = 0;
    bool inFrame = false, inFixedStep = false, focused = true;
    // Reset or Shutdown asked for during a frame: carried out once the frame has ended.
    enum class EndOfFrame : uint8_t { Nothing, Reset, Shutdown } endOfFrame = EndOfFrame::Nothing;

    // One list per per-frame callback, holding only components whose type overrides it.
    CallbackList callbacks[kCallbackLists];
    std::vector<Component*> startQueue;

    // Destruction.
    struct PendingDestroy {
        Ref<Object> target;
        double due;
    };
    std::vector<PendingDestroy> destroyQueue;
    std::vector<std::unique_ptr<Object>> graveyard;

    // Scenes.
    std::vector<std::unique_ptr<Scene>> scenes;  // loaded, in load order
    std::unique_ptr<Scene> kept, templates;
    Scene* active = nullptr;
    std::vector<Scene*> building;
    std::vector<std::shared_ptr<SceneLoad>> pendingLoads;
    Event<Scene&, LoadMode> sceneLoaded;
    Event<Scene&> sceneUnloaded;
    Event<SceneObject&, Scene&, Scene&> objectMoved;

    // Templates made from registered resources, per world.
    std::vector<std::pair<std::string, Ref<SceneObject>>> resourceTemplates;

    // The original-to-copy map of the last Copy.
};

// Made on first use and never destroyed: objects torn down at exit could otherwise reach a
// world that is gone.
inline World* theWorld = nullptr;
World& MakeWorld();
inline World& TheWorld() { return theWorld ? *theWorld : MakeWorld(); }

// Runs the systems of one phase (Systems.cpp).
void RunPhase(Phase phase);
// What was destroyed this frame: callbacks, then memory (Engine.cpp).
void RunDestructions();

struct SceneAccess {
    static std::unique_ptr<Scene> Make(std::string name, std::string path, int kind);
    static std::vector<std::unique_ptr<SceneObject>>& Roots(Scene& s) { return s.roots_; }
    static int Kind(const Scene& s) { return s.kind_; }
    static bool Building(const Scene& s) { return s.building_; }
    static void SetBuilding(Scene& s, bool b) { s.building_ = b; }
    static void SetLoaded(Scene& s, bool b) { s.loaded_ = b; }
    static void SetLocalPhysics(Scene& s, bool b) { s.localPhysics_ = b; }
    static void ProcessPendingLoads();
    static Scene& CreationScene();
    static void Reset();
};

struct SceneObjectAccess {
    static std::unique_ptr<SceneObject> Make(std::string name, std::unique_ptr<Transform> transform = {});
    static Scene* RawScene(const SceneObject& g) { return g.scene_; }
    static void SetSceneRecursive(SceneObject& g, Scene* s);
    static SceneObject*& Parent(SceneObject& g) { return g.parent_; }
    static std::vector<std::unique_ptr<SceneObject>>& Children(SceneObject& g) { return g.children_; }
    static std::vector<std::unique_ptr<Component>>& Components(SceneObject& g) { return g.components_; }
    static bool& IsActive(SceneObject& g) { return g.activeInHierarchy_; }
    static bool& Dying(SceneObject& g) { return g.dying_; }
    static void SetSwitchedOn(SceneObject& g, bool a) { g.activeSelf_ = a; }
    // A component made by its registered type (scene files), attached as SceneObject::Add does.
    static void AttachComponent(SceneObject& g, std::unique_ptr<Component> c, const ComponentType& type) {
        g.AttachComponent(std::move(c), type);
    }
    static void SetTagLayer(SceneObject& g, const SceneObject& from) {
        g.tag_ = from.tag_;
        g.layer_ = from.layer_;
    }
    // Takes the object out of its parent's children or its scene's roots.
    static std::unique_ptr<SceneObject> Detach(SceneObject& g);
    // Adds a detached object under `parent`, or as a root of `scene` when parent is null.
    static void Attach(std::unique_ptr<SceneObject> g, SceneObject* parent, Scene* scene);
    // Brings activation (and every component's callbacks) in line with the hierarchy.
    static void RefreshActive(SceneObject& g);
    // The same for several roots at once: every flag is set before any callback runs.
    static void RefreshActive(const std::vector<SceneObject*>& roots);
    static void DestroyNow(SceneObject& g);
    static void DestroyComponentNow(Component& c);
    // Hierarchy notices to every component of the object.
    static void ParentChanged(SceneObject& g);
    static void ChildrenChanged(SceneObject* g);
};

struct ComponentAccess {
    static void Bind(Component& c, SceneObject* g) { c.sceneObject_ = g; }
    // The registered type decides the copier, the per-frame callbacks and the execution order.
    static void SetType(Component& c, const ComponentType& type) {
        c.type_ = &type;
        c.callbacks_ = type.Callbacks();
        c.order_ = type.ExecutionOrder();
    }
    static void MarkDestroyed(Object& o);
    // Brings one component's callbacks in line with its object and enabled flag.
    static void Sync(Component& b);
    static void AddLive(Component& b);
    static void RemoveLive(Component& b);
    static void RunStartQueue();
    // One pass of a per-frame callback over its list.
    static void RunPhysicsSteps();
    static void RunFrames();
    static void RunLateFrames();
    static void ClearLists();
    // Running components, parents before children, for the rare whole-world callbacks.
    static std::vector<Ref<Component>> Running();
    static uint8_t& Callbacks(Component& c) { return c.callbacks_; }
    static int32_t& Order(Component& c) { return c.order_; }
    static int32_t& Slot(Component& c, int list) { return c.slots_[list]; }
    static void OnCreated(Component& b) { b.OnCreated(); }
    static void OnPhysicsStep(Component& b) { b.OnPhysicsStep(); }
    static void OnFrame(Component& b) { b.OnFrame(); }
    static void OnLateFrame(Component& b) { b.OnLateFrame(); }
    static void Focus(Component& b, bool f) { b.OnFocusChanged(f); }
    static void ParentChanged(Component& b) { b.OnParentChanged(); }
    static void ChildrenChanged(Component& b) { b.OnChildrenChanged(); }
    static void Quit(Component& b) { b.OnQuitting(); }
    static void OnDestroyed(Component& b) { b.OnDestroyed(); }
    static bool Awakened(const Component& b) { return b.awakened_; }
    static bool Started(const Component& b) { return b.started_; }
    static std::vector<uint32_t>& Tasks(Component& b) { return b.tasks_; }
    static bool& Dying(Component& b) { return b.dying_; }
};

// Routines, run by the frame loop (engine/routine).
struct RoutineScheduler {
    static void RunDue();
    static void RunFrameDrawn();
    static void StopOwnedBy(Component& owner, bool routines, bool timedCalls);
    static void Clear();
};

}  // namespace engine::detail
