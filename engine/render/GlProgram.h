#pragma once
// One GL program from a vertex and a fragment source, for every pass of the renderer; a stage
// that does not compile or a program that does not link is refused with the driver's words.

#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace engine::render {

// `what` names the program in the refusal ("the renderer's shader", "a 3D shader").
Result<unsigned> BuildGlProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                std::string_view what);

}  // namespace engine::render
