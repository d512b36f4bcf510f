#pragma once
// Puts a model file's objects below this object once the file has loaded (on a worker; a
// later frame builds the objects). Scene files place models with it by path. A Performer on
// the same object with no clips of its own is given the model's.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace engine::assets {

class ModelPlacement : public Component {
public:
    std::string path;

    // Raised on the main thread when the model's objects are in place, or with the reason it
    // could not be loaded (logged as well).
    Event<bool, const std::string&> finished;
    bool placed() const { return placed_; }

protected:
    void OnFirstFrame() override;

private:
    bool placed_ = false;
};

ENGINE_COMPONENT(ModelPlacement, path);

}  // namespace engine::assets
