#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class SceneObject;
namespace detail {
struct SceneAccess;
}

// A loaded scene: its root objects in order. Made by Scenes from a registered builder.
class Scene final : public Object {
public:
    ~Scene() override;

    const std::string& path() const { return path_; }
    bool IsLoaded() const { return loaded_; }
    std::size_t RootCount() const { return roots_.size(); }
    std::vector<SceneObject*> RootObjects() const;

private:
    friend class Scenes;
    friend struct detail::SceneAccess;
    Scene(std::string name, std::string path, int kind);

    std::string path_;
    std::vector<std::unique_ptr<SceneObject>> roots_;
    int kind_;             // normal, kept across loads, or the template store
    bool loaded_ = true;
    bool building_ = false;
};

}  // namespace engine
