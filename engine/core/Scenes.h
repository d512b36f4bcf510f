#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"

namespace engine {

class SceneObject;
namespace detail {
struct SceneAccess;
}

enum class LoadMode { Single, Additive };
// Shared: the scene's bodies live in the physics world every such scene shares. Local: the
// scene gets a physics world of its own (a server's sub-scenes side by side).
enum class ScenePhysics { Shared, Local };

// An asynchronous scene load or unload; completes in the routine step of a later frame.
// A routine waits for it with `co_await engine::Until([op] { return op->IsDone(); })`.
class SceneLoad {
public:
    bool IsDone() const { return done_; }
    float Progress() const { return done_ ? 1.0f : 0.0f; }
    bool Failed() const { return failed_; }
    Scene* scene() const { return scene_.Get(); }  // once done; null for unloads and failures

private:
    friend class Scenes;
    friend struct detail::SceneAccess;
    std::string target_;
    LoadMode mode_ = LoadMode::Single;
    ScenePhysics physics_ = ScenePhysics::Shared;
    bool unload_ = false;
    int requestedFrame_ = 0;
    bool done_ = false;
    bool failed_ = false;
    Ref<Scene> scene_;
    Ref<Scene> unloadTarget_;
};

// Scenes come from builders registered under a path such as "Scenes/School/Library"; the
// scene's name is the last segment without an extension ("Library"). Wherever a scene is
// named, either the name or the full path will do.
class Scenes {
public:
    using Builder = std::function<void(Scene&)>;
    static void Register(std::string path, Builder builder);
    static bool IsRegistered(std::string_view nameOrPath);
    static void ClearRegistrations();

    // Single: every loaded scene is unloaded first (objects kept across loads stay), then
    // the new one is built and becomes active. Additive: built beside the others; the active
    // scene stays. Objects built get OnCreated / OnEnabled only once the whole scene is built.
    // An unknown name logs an error, changes nothing and returns null.
    static Scene* Load(std::string_view nameOrPath, LoadMode mode = LoadMode::Single,
                       ScenePhysics physics = ScenePhysics::Shared);
    // Never null; an unknown name logs an error and the operation ends at once, failed.
    static std::shared_ptr<SceneLoad> LoadAsync(std::string_view nameOrPath, LoadMode mode = LoadMode::Single,
                                                ScenePhysics physics = ScenePhysics::Shared);
    // Destroys the scene's objects (callbacks now). When it was active the first remaining
    // scene becomes active, or a fresh empty one.
    static bool Unload(Scene& scene);
    static std::shared_ptr<SceneLoad> UnloadAsync(Scene& scene);

    static Scene& Active();
    static bool MakeActive(Scene& scene);
    static int Count();
    static Scene* At(int index);
    static Scene* Find(std::string_view nameOrPath);
    static Scene* Named(std::string_view name);
    static Scene* AtPath(std::string_view path);

    // The object's whole hierarchy (from its root) survives single loads.
    static void KeepAcrossLoads(SceneObject& object);
    // The scene that holds what is kept across loads. Its slots suit what a module keeps once
    // for the whole run (the physics world scenes share): they go with Engine::Reset.
    static Scene& KeptAcrossLoadsScene();
    // Moves a root object (a child is first made a root) into another loaded scene.
    static bool Move(SceneObject& object, Scene& scene);

    static Event<Scene&, LoadMode>& Loaded();
    static Event<Scene&>& Unloaded();
    // An object and its hierarchy went over from one scene to another: by Move, by being kept
    // across loads, or by being put under a parent in another scene. Raised once for the
    // top object of what moved, when the move is done (activation included).
    static Event<SceneObject&, Scene& /*from*/, Scene& /*to*/>& Moved();
};


}  // namespace engine
