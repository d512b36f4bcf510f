/*
 * Recomputes the clean name from sceneName on each call, caching nothing.
 */
#include "world/SceneList.h"

#include "world/Extensions.h"

namespace Tovak::Quadrel {

std::string SceneList::CleanSceneName() const { return Extensions::GetCleanSceneName(sceneName); }

}  // namespace Tovak::Quadrel
