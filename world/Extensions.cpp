#include "world/Extensions.h"

#include <deque>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Transform.h"
#include "engine/data/Text.h"

namespace Tovak::Quadrel {

namespace {
// Parameters live in the routine's frame, so the action outlives the caller's copy.
engine::Routine WaitThenRun(std::function<void()> action, float delay) {
    co_await engine::Seconds(delay);
    if (action) action();
}
}  // namespace

engine::RoutineHandle Extensions::DelayedAction(engine::Component& owner, std::function<void()> action,
                                                float delay) {
    return owner.StartRoutine(WaitThenRun(std::move(action), delay));
}

PrivateChat* Extensions::GetChat(std::vector<PrivateChat>& chats, uint32_t userNetId) {
    for (auto& chat : chats)
        if (chat.userNetId == userNetId) return &chat;
    return nullptr;
}

SceneList* Extensions::GetSceneList(std::vector<SceneList>& scList, std::string_view name) {
    for (auto& entry : scList)
        if (entry.CleanSceneName() == name) return &entry;
    return nullptr;
}

std::string Extensions::GetCleanSceneName(std::string_view sceneName) {
    // The prefix is counted in 16-bit units, like every character count of the client.
    const std::u16string units = engine::data::ToUtf16(sceneName);
    if (units.size() < static_cast<std::size_t>(kScenePathPrefixLength)) {
        engine::Log::Error("Scene path '" + std::string(sceneName) + "' is shorter than the " +
                           std::to_string(kScenePathPrefixLength) + "-character folder prefix of sub-scene paths");
        return {};
    }
    const std::string rest = engine::data::ToUtf8(std::u16string_view(units).substr(kScenePathPrefixLength));
    // One left-to-right pass: what two removals join up is not removed again.
    std::string clean;
    clean.reserve(rest.size());
    const std::string_view extension = engine::kSceneFileExtension;
    for (std::size_t at = 0; at < rest.size();) {
        if (rest.compare(at, extension.size(), extension) == 0) {
            at += extension.size();
        } else {
            clean += rest[at++];
        }
    }
    return clean;
}

engine::Transform* Extensions::FindDeepChild(engine::Transform& aParent, std::string_view aName) {
    std::deque<engine::Transform*> queue{&aParent};
    while (!queue.empty()) {
        engine::Transform* current = queue.front();
        queue.pop_front();
        if (current->sceneObject().name() == aName) return current;
        for (std::size_t i = 0; i < current->ChildCount(); ++i) {
            engine::Transform* child = current->Child(i);
            // Destroyed this frame: already gone for everyone holding a handle.
            if (child && !child->sceneObject().IsDestroyed()) queue.push_back(child);
        }
    }
    return nullptr;
}

glm::vec3 Extensions::TransformPointUnscaled(const engine::Transform& transform, const glm::vec3& position) {
    return transform.Position() + transform.Rotation() * position;
}

glm::vec3 Extensions::InverseTransformPointUnscaled(const engine::Transform& transform, const glm::vec3& position) {
    // The rotation is a unit quaternion, so its inverse is exact where a matrix inverse rounds.
    return glm::inverse(transform.Rotation()) * (position - transform.Position());
}

void Extensions::Print(std::string_view message) { engine::Log::EditorOnly(message); }

}  // namespace Tovak::Quadrel
