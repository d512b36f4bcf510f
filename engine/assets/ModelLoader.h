#pragma once
// Loads model files on the engine's workers and hands them back in the poll phase of a later
// frame, so the frame loop never waits for a file. A path loaded once is shared while anyone
// holds the model; asking again while it loads joins the same load.

#include <functional>
#include <string>

#include "engine/assets/Model.h"
#include "engine/core/Result.h"

namespace engine::assets {

class ModelLoader {
public:
    using Done = std::function<void(const Result<ModelPtr>&)>;

    // `done` runs on the main thread with the model or the reason it could not be read.
    static void Load(const std::string& path, Done done);
    // Loads still on their way.
    static std::size_t Pending();
};

}  // namespace engine::assets
