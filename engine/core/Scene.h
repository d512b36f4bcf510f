#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class SceneObject;
namespace detail {
struct SceneAccess;

struct SceneSlotHolder {
    virtual ~SceneSlotHolder() = default;
};
template <class T>
struct SceneSlotOf final : SceneSlotHolder {
    template <class... Args>
    explicit SceneSlotOf(Args&... args) : value(args...) {}
    T value;
};
// Each type kept in scene slots gets a small number of its own, in the order first used.
uint32_t NextSceneSlotIndex();
template <class T>
uint32_t SceneSlotIndex() {
    static const uint32_t index = NextSceneSlotIndex();
    return index;
}
}  // namespace detail

// A loaded scene: its root objects in order. Made by Scenes from a registered builder.
class Scene final : public Object {
public:
    ~Scene() override;

    const std::string& path() const { return path_; }
    bool IsLoaded() const { return loaded_; }
    // Loaded in the local-physics mode (Scenes::Load): its objects get a physics world of the
    // scene's own instead of the one shared by every other scene.
    bool HasLocalPhysics() const { return localPhysics_; }
    std::size_t RootCount() const { return roots_.size(); }
    std::vector<SceneObject*> RootObjects() const;

    // Per-scene state of a module (a scene's physics world, its navigation mesh): one value
    // of each type per scene, made on first use (from the scene when T takes a Scene&) and
    // dropped with the scene, after its objects are gone.
    template <class T>
    T& Slot() {
        const uint32_t i = detail::SceneSlotIndex<T>();
        if (i >= slots_.size()) slots_.resize(i + 1);
        if (!slots_[i]) {
            if constexpr (std::is_constructible_v<T, Scene&>)
                slots_[i] = std::make_unique<detail::SceneSlotOf<T>>(*this);
            else
                slots_[i] = std::make_unique<detail::SceneSlotOf<T>>();
        }
        return static_cast<detail::SceneSlotOf<T>&>(*slots_[i]).value;
    }
    // Null until Slot<T>() made it.
    template <class T>
    T* FindSlot() const {
        const uint32_t i = detail::SceneSlotIndex<T>();
        if (i >= slots_.size() || !slots_[i]) return nullptr;
        return &static_cast<detail::SceneSlotOf<T>&>(*slots_[i]).value;
    }
    template <class T>
    void DropSlot() {
        const uint32_t i = detail::SceneSlotIndex<T>();
        if (i < slots_.size()) slots_[i].reset();
    }

private:
    friend class Scenes;
    friend struct detail::SceneAccess;
    Scene(std::string name, std::string path, int kind);

    std::string path_;
    std::vector<std::unique_ptr<SceneObject>> roots_;
    std::vector<std::unique_ptr<detail::SceneSlotHolder>> slots_;
    int kind_;             // normal, kept across loads, or the template store
    bool loaded_ = true;
    bool building_ = false;
    bool localPhysics_ = false;
};

}  // namespace engine
