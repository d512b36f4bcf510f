/*
 * Keeps a registry of scene builders and uses it to load, unload, find and switch scenes. The
 * state lives in the object behind TheWorld(): the loaded scenes, the active one, a stack of
 * scenes being built and the queue of pending operations. Load and the queued loads both end in
 * LoadNow, Unload and the queued unloads in UnloadNow. Asynchronous requests only enter the queue,
 * and ProcessPendingLoads carries them out in a later frame.
 */
#include "engine/core/Scenes.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine {

using detail::SceneObjectAccess;
using detail::SceneAccess;
using detail::TheWorld;

namespace {
struct Registration {
    std::string path, name;
    Scenes::Builder builder;
};

std::vector<Registration>& Registry() {
    // Constructed on first use, so registering works even from the initializers of static objects
    // elsewhere.
    static std::vector<Registration> registry;
    return registry;
}

std::string NameOfPath(std::string_view path) {
    // Keeps the last segment and cuts it at its last dot: "Scenes/Hall.old.scene" gives
    // "Hall.old". A dot in first place is not taken for an extension, so ".scene" stays whole.
    if (auto slash = path.rfind('/'); slash != std::string_view::npos) path = path.substr(slash + 1);
    if (auto dot = path.rfind('.'); dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
    return std::string(path);
}

// The result points into the registry's vector and is valid only until the next registration or
// clearing.
const Registration* FindRegistration(std::string_view nameOrPath) {
    for (const auto& r : Registry())
        if (r.path == nameOrPath) return &r;
    // A second pass, so that an exact path beats a matching name anywhere in the list. Among equal
    // names the earliest registration wins.
    for (const auto& r : Registry())
        if (r.name == nameOrPath) return &r;
    return nullptr;
}

// Adds the scene to the list but does not make it active; that is left to the caller.
Scene& MakeDefaultScene() {
    auto& w = TheWorld();
    w.scenes.push_back(SceneAccess::Make("Default", "", detail::kNormalScene));
    return *w.scenes.back();
}

// With replaceActive false the world may be left without an active scene, so the caller must set
// one, as LoadNow does in Single mode. A scene that is not in the list is ignored.
void UnloadNow(Scene& scene, bool replaceActive) {
    auto& w = TheWorld();
    auto it = std::find_if(w.scenes.begin(), w.scenes.end(), [&](const auto& s) { return s.get() == &scene; });
    if (it == w.scenes.end()) return;
    SceneAccess::SetLoaded(scene, false);
    for (SceneObject* root : scene.RootObjects()) SceneObjectAccess::DestroyNow(*root);
    // Callbacks may have moved the list; look the scene up again.
    it = std::find_if(w.scenes.begin(), w.scenes.end(), [&](const auto& s) { return s.get() == &scene; });
    std::unique_ptr<Scene> owned = std::move(*it);
    w.scenes.erase(it);
    detail::ComponentAccess::MarkDestroyed(scene);
    if (w.active == &scene) {
        w.active = nullptr;
        // Falls back to the first scene left, or to a fresh default scene when none is.
        if (replaceActive) w.active = w.scenes.empty() ? &MakeDefaultScene() : w.scenes.front().get();
    }
    w.sceneUnloaded.Invoke(scene);
    // The scene is parked here rather than freed, so the reference the caller holds still points
    // to an object when this returns.
    w.graveyard.push_back(std::move(owned));
}

Scene* LoadNow(const Registration& reg, LoadMode mode, ScenePhysics physics) {
    auto& w = TheWorld();
    // The copies are also needed because reg points into the registry, and a builder or callback
    // that registers a scene can move its entries.
    const Scenes::Builder builder = reg.builder;  // the registry may change while building
    const std::string name = reg.name, path = reg.path;
    if (mode == LoadMode::Single) {
        // UnloadNow erases from the world's list, so the loop runs over a copy of the pointers.
        std::vector<Scene*> old;
        for (auto& s : w.scenes) old.push_back(s.get());
        for (Scene* s : old) UnloadNow(*s, false);
    }
    w.scenes.push_back(SceneAccess::Make(name, path, detail::kNormalScene));
    Scene& scene = *w.scenes.back();
    SceneAccess::SetLocalPhysics(scene, physics == ScenePhysics::Local);
    // An additive load leaves the active scene alone unless there is none.
    if (mode == LoadMode::Single || !w.active) w.active = &scene;
    Ref<Scene> alive(scene);
    SceneAccess::SetBuilding(scene, true);
    // A stack, because a builder may load another scene; when that one is done, new objects go to
    // the outer scene again.
    w.building.push_back(&scene);
    if (builder) builder(scene);
    w.building.pop_back();
    SceneAccess::SetBuilding(scene, false);
    if (!alive) return nullptr;
    // Everything the builder made becomes active together, then wakes, parents before children.
    SceneObjectAccess::RefreshActive(scene.RootObjects());
    // Waking the objects can run code that unloads this scene. The event is then skipped and the
    // caller gets null.
    if (alive) w.sceneLoaded.Invoke(scene, mode);
    return alive.Get();
}
}  // namespace

// Registering a path again replaces the builder in place, so the entry keeps its position and with
// it its precedence among equal names.
void Scenes::Register(std::string path, Builder builder) {
    auto& reg = Registry();
    std::string name = NameOfPath(path);
    for (auto& r : reg)
        if (r.path == path) {
            r.builder = std::move(builder);
            return;
        }
    reg.push_back({std::move(path), std::move(name), std::move(builder)});
}

bool Scenes::IsRegistered(std::string_view nameOrPath) { return FindRegistration(nameOrPath) != nullptr; }

void Scenes::ClearRegistrations() { Registry().clear(); }

Scene* Scenes::Load(std::string_view nameOrPath, LoadMode mode, ScenePhysics physics) {
    const Registration* reg = FindRegistration(nameOrPath);
    if (!reg) {
        Log::Error("Scene '" + std::string(nameOrPath) + "' cannot be loaded: no scene of that name or path is registered");
        return nullptr;
    }
    return LoadNow(*reg, mode, physics);
}

std::shared_ptr<SceneLoad> Scenes::LoadAsync(std::string_view nameOrPath, LoadMode mode, ScenePhysics physics) {
    auto op = std::make_shared<SceneLoad>();
    // An owned copy, since the caller's view may be gone when the load runs. The name is looked up
    // again then, because the registry may have changed.
    op->target_ = std::string(nameOrPath);
    op->mode_ = mode;
    op->physics_ = physics;
    op->requestedFrame_ = TheWorld().frame;
    if (!FindRegistration(nameOrPath)) {
        Log::Error("Scene '" + op->target_ + "' cannot be loaded: no scene of that name or path is registered");
        // An unknown scene gives a finished, failed operation instead of null, so callers can
        // treat the result alike in both cases.
        op->done_ = op->failed_ = true;
        return op;
    }
    TheWorld().pendingLoads.push_back(op);
    return op;
}

bool Scenes::Unload(Scene& scene) {
    auto& w = TheWorld();
    if (std::none_of(w.scenes.begin(), w.scenes.end(), [&](const auto& s) { return s.get() == &scene; })) return false;
    UnloadNow(scene, true);
    return true;
}

std::shared_ptr<SceneLoad> Scenes::UnloadAsync(Scene& scene) {
    auto op = std::make_shared<SceneLoad>();
    op->unload_ = true;
    op->unloadTarget_ = Ref<Scene>(scene);
    op->requestedFrame_ = TheWorld().frame;
    // The scene of kept objects and the template store are not normal scenes and cannot be
    // unloaded.
    if (!scene.IsLoaded() || SceneAccess::Kind(scene) != detail::kNormalScene) {
        op->done_ = op->failed_ = true;
        return op;
    }
    TheWorld().pendingLoads.push_back(op);
    return op;
}

void SceneAccess::ProcessPendingLoads() {
    auto& w = TheWorld();
    // Loads asked for in this frame wait for the next one.
    std::vector<std::shared_ptr<SceneLoad>> due, later;
    // A request from frame 10 is not due while the frame is 10, as 10 < 10 is false; it runs when
    // this is called in frame 11.
    for (auto& op : w.pendingLoads) (op->requestedFrame_ < w.frame ? due : later).push_back(op);
    // Replaced before anything runs, so requests made by builders and callbacks join the new queue
    // and do not disturb the loop below.
    w.pendingLoads = std::move(later);
    for (auto& op : due) {
        if (op->unload_) {
            // The scene may have been unloaded since the request, which counts as a failure.
            if (Scene* s = op->unloadTarget_.Get(); s && s->IsLoaded())
                Scenes::Unload(*s);
            else
                op->failed_ = true;
        } else if (const Registration* reg = FindRegistration(op->target_)) {
            op->scene_ = Ref<Scene>(LoadNow(*reg, op->mode_, op->physics_));
            op->failed_ = !op->scene_;
        } else {
            Log::Error("Scene '" + op->target_ + "' cannot be loaded: no scene of that name or path is registered");
            op->failed_ = true;
        }
        op->done_ = true;
    }
}

// The innermost scene being built comes first, so a builder's objects go into its own scene even
// when another is active. Without either, a scene is picked or made, so the result is never null.
Scene& SceneAccess::CreationScene() {
    auto& w = TheWorld();
    if (!w.building.empty()) return *w.building.back();
    if (!w.active) w.active = w.scenes.empty() ? &MakeDefaultScene() : w.scenes.front().get();
    return *w.active;
}

void SceneAccess::Reset() {
    auto& w = TheWorld();
    // Kept objects and templates live in scenes outside the list, so Count, At, Find and Unload do
    // not see them.
    w.kept = Make("KeptAcrossLoads", "", detail::kKeptScene);
    w.templates = Make("Templates", "", detail::kTemplateStore);
    w.active = &MakeDefaultScene();
}

// While a builder runs this is the scene being built, whatever MakeActive has set.
Scene& Scenes::Active() { return SceneAccess::CreationScene(); }

bool Scenes::MakeActive(Scene& scene) {
    auto& w = TheWorld();
    if (std::none_of(w.scenes.begin(), w.scenes.end(), [&](const auto& s) { return s.get() == &scene; })) {
        Log::Error("Scene '" + scene.name() + "' is not loaded and cannot become the active scene");
        return false;
    }
    w.active = &scene;
    return true;
}

int Scenes::Count() { return static_cast<int>(TheWorld().scenes.size()); }

Scene* Scenes::At(int index) {
    auto& s = TheWorld().scenes;
    return index >= 0 && static_cast<size_t>(index) < s.size() ? s[index].get() : nullptr;
}

Scene* Scenes::Find(std::string_view nameOrPath) {
    if (Scene* s = AtPath(nameOrPath)) return s;
    return Named(nameOrPath);
}

Scene* Scenes::Named(std::string_view name) {
    for (auto& s : TheWorld().scenes)
        if (s->name() == name) return s.get();
    return nullptr;
}

Scene* Scenes::AtPath(std::string_view path) {
    // The default scene has an empty path, which an empty argument would otherwise match.
    if (path.empty()) return nullptr;
    for (auto& s : TheWorld().scenes)
        if (s->path() == path) return s.get();
    return nullptr;
}

void Scenes::KeepAcrossLoads(SceneObject& object) {
    if (object.IsDestroyed()) return;
    // The whole hierarchy is moved, even when the caller passes a child.
    SceneObject& root = object.transform().Root().sceneObject();
    Scene* from = SceneObjectAccess::RawScene(root);
    if (!from || SceneAccess::Kind(*from) == detail::kTemplateStore) {
        Log::Warning("A template cannot be kept across scene loads", &object);
        return;
    }
    if (SceneAccess::Kind(*from) == detail::kKeptScene) return;
    auto owned = SceneObjectAccess::Detach(root);
    if (owned) SceneObjectAccess::Attach(std::move(owned), nullptr, TheWorld().kept.get());
}

Scene& Scenes::KeptAcrossLoadsScene() {
    auto& w = TheWorld();
    if (!w.kept) w.kept = SceneAccess::Make("KeptAcrossLoads", "", detail::kKeptScene);  // while the world is torn down
    return *w.kept;
}

bool Scenes::Move(SceneObject& object, Scene& scene) {
    auto& w = TheWorld();
    if (object.IsDestroyed() || object.IsTemplate()) return false;
    // Only listed scenes can be a target, so this does not move an object into the kept scene;
    // KeepAcrossLoads does that.
    if (std::none_of(w.scenes.begin(), w.scenes.end(), [&](const auto& s) { return s.get() == &scene; })) {
        Log::Error("Scene '" + scene.name() + "' is not loaded; the object stays where it is", &object);
        return false;
    }
    // Detach and Attach below handle root objects, so a child leaves its parent first, and does so
    // even if it is already in the target scene.
    if (object.Parent()) object.transform().SetParent(nullptr, true);
    if (SceneObjectAccess::RawScene(object) == &scene) return true;
    auto owned = SceneObjectAccess::Detach(object);
    if (!owned) return false;
    SceneObjectAccess::Attach(std::move(owned), nullptr, &scene);
    return true;
}

Event<Scene&, LoadMode>& Scenes::Loaded() { return TheWorld().sceneLoaded; }
Event<Scene&>& Scenes::Unloaded() { return TheWorld().sceneUnloaded; }
Event<SceneObject&, Scene&, Scene&>& Scenes::Moved() { return TheWorld().objectMoved; }

}  // namespace engine

