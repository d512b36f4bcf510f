#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Random.h"
#include "engine/routine/Routine.h"
#include "world/GameMode.h"
#include "world/PrivateChat.h"
#include "world/SceneList.h"

namespace engine {
class Component;
class Transform;
}  // namespace engine

namespace Tovak::Quadrel {

// Small helpers the shared world and the mini-games lean on.
class Extensions {
public:
    // Every sub-scene path starts with one shared folder prefix of this many characters.
    static constexpr int kScenePathPrefixLength = 29;

    // Runs `action` once after `delay` seconds of scaled game time (the next frame for zero or
    // less). The wait belongs to `owner`: when the owner is destroyed or its object deactivated
    // first, the action never runs. An empty action just waits.
    static engine::RoutineHandle DelayedAction(engine::Component& owner, std::function<void()> action, float delay);

    // The first conversation with that player, or null. Valid until the list changes.
    static PrivateChat* GetChat(std::vector<PrivateChat>& chats, uint32_t userNetId);
    // The first entry whose clean name is exactly `name`, or null. Valid until the list changes.
    static SceneList* GetSceneList(std::vector<SceneList>& scList, std::string_view name);
    // The scene's own name: the shared folder prefix dropped and every scene-file extension
    // removed. A path too short to hold the prefix is a content fault: it is logged and gives "".
    static std::string GetCleanSceneName(std::string_view sceneName);

    // Shuffles in place (Fisher-Yates from the back) with the engine's random source, which
    // tests can script. Fewer than two elements draw nothing.
    template <std::ranges::random_access_range R>
        requires std::ranges::sized_range<R>
    static void ShuffleArray(R&& arr);
    template <class T>
    static void ShuffleList(std::vector<T>& arr) {
        ShuffleArray(arr);
    }

    // Breadth-first over `aParent` and everything below it, so the shallowest match wins;
    // siblings are looked at in their order. Null when nothing has that name.
    static engine::Transform* FindDeepChild(engine::Transform& aParent, std::string_view aName);

    // `position` in the transform's local axes, to the world, as if the transform had no scale.
    static glm::vec3 TransformPointUnscaled(const engine::Transform& transform, const glm::vec3& position);
    // A world point into the transform's local axes, as if the transform had no scale.
    static glm::vec3 InverseTransformPointUnscaled(const engine::Transform& transform, const glm::vec3& position);

    // Logged only while running inside the editor; the built app stays quiet.
    static void Print(std::string_view message);
};

template <std::ranges::random_access_range R>
    requires std::ranges::sized_range<R>
void Extensions::ShuffleArray(R&& arr) {
    const auto n = static_cast<std::ptrdiff_t>(std::ranges::size(arr));
    const auto first = std::ranges::begin(arr);
    for (std::ptrdiff_t i = n - 1; i >= 1; --i) {
        const int j = engine::Random::Range(0, static_cast<int>(i) + 1);
        std::ranges::iter_swap(first + i, first + j);
    }
}

}  // namespace Tovak::Quadrel
