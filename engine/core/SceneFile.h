#pragma once

#include <string_view>

namespace engine {

// The extension of scene paths that name a scene file ("Scenes/School/Library.scene"). The
// scene's name never carries it (Scenes drops it from the last path segment).
inline constexpr std::string_view kSceneFileExtension = ".scene";

}  // namespace engine
