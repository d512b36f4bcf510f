#pragma once
// The shaders of the 3D world, one family built from one source by switches: lit (soft
// wrapped or banded sunlight, sky/ground ambient, rim light, shadow map, baked lightmap),
// unlit, skinned or not, and the depth-only versions the shadow map is drawn with. Plus the
// shader of world text and lines. All in the common subset of GLSL 3.30 and GLSL ES 3.00.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Result.h"
#include "engine/render/DrawTarget.h"

namespace engine::render {

// Which variant: a combination of these bits.
enum ProgramBits : std::uint32_t {
    kSkinnedBit = 1,
    kUnlitBit = 2,
    kDepthOnlyBit = 4,
    kLightmapBit = 8,
};

struct SceneProgram {
    unsigned name = 0;
    int viewProjection = -1, shadowMatrix = -1, palette = -1;
    int color = -1, texture = -1, lightmap = -1, shadowMap = -1;
    int sunDirection = -1, sunColor = -1, sky = -1, ground = -1, cameraPosition = -1;
    int shading = -1, rimColor = -1, fog = -1, hazeColor = -1, shadow = -1;
};

struct OverlayProgram {
    unsigned name = 0;
    int viewProjection = -1, atlas = -1;
};

class ScenePrograms {
public:
    explicit ScenePrograms(GlFlavour flavour) : flavour_(flavour) {}
    ~ScenePrograms();
    ScenePrograms(const ScenePrograms&) = delete;
    ScenePrograms& operator=(const ScenePrograms&) = delete;

    // Compiled on first use and kept.
    Result<const SceneProgram*> Get(std::uint32_t bits);
    Result<const OverlayProgram*> Overlay();

private:
    Result<unsigned> Build(const std::string& defines, const char* vertex, const char* fragment);

    GlFlavour flavour_;
    std::map<std::uint32_t, SceneProgram> programs_;
    OverlayProgram overlay_;
};

}  // namespace engine::render
