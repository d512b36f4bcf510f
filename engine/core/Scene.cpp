#include "engine/core/Scene.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

Scene::Scene(std::string name, std::string path, int kind) : Object(std::move(name)), path_(std::move(path)), kind_(kind) {}

Scene::~Scene() {
    while (!roots_.empty()) roots_.pop_back();
    // What a module keeps per scene goes after the objects that may use it; one made while
    // these go is dropped too.
    while (!slots_.empty()) {
        auto last = std::move(slots_.back());
        slots_.pop_back();
        last.reset();
    }
}

uint32_t detail::NextSceneSlotIndex() {
    static uint32_t next = 0;
    return next++;
}

std::vector<SceneObject*> Scene::RootObjects() const {
    std::vector<SceneObject*> out;
    out.reserve(roots_.size());
    for (const auto& r : roots_)
        if (!r->IsDestroyed()) out.push_back(r.get());
    return out;
}

std::unique_ptr<Scene> detail::SceneAccess::Make(std::string name, std::string path, int kind) {
    return std::unique_ptr<Scene>(new Scene(std::move(name), std::move(path), kind));
}

}  // namespace engine
