/*
 * Holds the GLSL sources for meshes and for the overlay, and turns them into linked programs on
 * demand. Get maps a set of bits to #define lines, builds the variant, looks up its uniform
 * locations and keeps the result under those bits; Overlay does the same for its single program.
 * Both go through Build, which adds the version header for the GL flavour. A current GL context is
 * needed for building and for destruction.
 */
#include "engine/render/ScenePrograms.h"

#include <epoxy/gl.h>

#include "engine/render/GlProgram.h"
#include "engine/render/GpuMeshCache.h"

namespace engine::render {

namespace {

// Places one vertex of one instance. When skinned, each joint matrix is four neighbouring texels
// in the palette row named by aExtra.x: joint 5 reads texels 20 to 23. Adding 0.5 before the int
// cast rounds, so a float slightly under a whole number doesn't pick the joint below. The weights
// are used as given, so they must sum to 1 or the position is scaled. aLightmapArea holds scale,
// then offset: uv2 (0.5, 0.5) with area (0.25, 0.25, 0.5, 0) lands at (0.625, 0.125).
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec2 aUv2;
layout(location = 4) in vec4 aColor;
layout(location = 5) in vec4 aJoints;
layout(location = 6) in vec4 aWeights;
layout(location = 7) in vec4 aModel0;
layout(location = 8) in vec4 aModel1;
layout(location = 9) in vec4 aModel2;
layout(location = 10) in vec4 aModel3;
layout(location = 11) in vec4 aLightmapArea;
layout(location = 12) in vec4 aExtra;
uniform mat4 uViewProjection;
uniform mat4 uShadowMatrix;
#ifdef SKINNED
// Joint matrices, four texels each, one row per skinned copy drawn this frame.
uniform highp sampler2D uPalette;
mat4 Joint(float joint, int row) {
    int x = int(joint + 0.5) * 4;
    return mat4(texelFetch(uPalette, ivec2(x, row), 0), texelFetch(uPalette, ivec2(x + 1, row), 0),
                texelFetch(uPalette, ivec2(x + 2, row), 0), texelFetch(uPalette, ivec2(x + 3, row), 0));
}
#endif
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec2 vUv2;
out vec4 vColor;
out vec4 vShadow;
out float vReceives;
void main() {
    vReceives = aExtra.y;
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 p = vec4(aPosition, 1.0);
    vec3 n = aNormal;
#ifdef SKINNED
    int row = int(aExtra.x + 0.5);
    mat4 skin = aWeights.x * Joint(aJoints.x, row) + aWeights.y * Joint(aJoints.y, row) +
                aWeights.z * Joint(aJoints.z, row) + aWeights.w * Joint(aJoints.w, row);
    p = skin * p;
    n = mat3(skin) * n;
#endif
    vec4 world = model * p;
    vWorld = world.xyz;
    // Objects are scaled evenly or nearly so; the fragment stage normalises.
    vNormal = mat3(model) * n;
    vUv = aUv;
    vUv2 = aUv2 * aLightmapArea.xy + aLightmapArea.zw;
    vColor = aColor;
    vShadow = uShadowMatrix * world;
    gl_Position = uViewProjection * world;
}
)";

// Colours one fragment. Points outside the shadow map count as lit, and the bias grows to four
// times its value as the surface turns edge-on to the sun. With 6 of 9 taps lit and strength 0.5,
// visibility is about 0.83. With 3 bands, diffuse 0.6 gives level 1.8, which snaps to 2/3. A
// lightmap replaces ambient, sun and shadow, but rim light is still added. The shoulder leaves
// values up to 0.8 alone and bends 1.0 to about 0.93. Fog also covers unlit surfaces: start 10,
// end 50, distance 30 mixes in half.
constexpr const char* kMeshFragment = R"(
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform sampler2D uLightmap;
uniform highp sampler2D uShadowMap;
uniform vec3 uSunDirection;   // the way the light travels
uniform vec3 uSunColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uCameraPosition;
uniform vec4 uShading;        // wrap, bands, rim, unused
uniform vec4 uRimColor;
uniform vec4 uFog;            // start, end, on, unused
uniform vec3 uFogColor;
uniform vec4 uShadow;         // on, texel size, bias, strength (0 where the surface takes none)
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec2 vUv2;
in vec4 vColor;
in vec4 vShadow;
in float vReceives;
out vec4 outColor;

// Nine taps of the depth seen from the sun, each compared with this surface's own; the
// share that sees the sun is how lit it is (soft edges, the same on every GL).
float SunVisible(float facing) {
    if (uShadow.x < 0.5) return 1.0;
    vec3 c = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
    float bias = uShadow.z * (1.0 + 3.0 * (1.0 - clamp(facing, 0.0, 1.0)));
    float sum = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            sum += step(c.z - bias, texture(uShadowMap, c.xy + vec2(float(x), float(y)) * uShadow.y).r);
    return mix(1.0, sum / 9.0, uShadow.w * vReceives);
}

void main() {
#ifdef DEPTH_ONLY
    // Depth alone: reading nothing lets the linker drop every output of the vertex stage but
    // the position, which is most of its cost on a software rasteriser.
    outColor = vec4(1.0);
#else
    vec4 base = uColor * vColor * texture(uTexture, vUv);
#ifdef UNLIT
    vec3 colour = base.rgb;
#else
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float facing = dot(n, -uSunDirection);
    // Light wraps round past the edge, so the shaded side stays soft and readable.
    float wrap = uShading.x;
    float diffuse = clamp((facing + wrap) / (1.0 + wrap), 0.0, 1.0);
    if (uShading.y > 0.5) {
        // Steps with a narrow soft edge between them, as a painted picture has.
        float b = uShading.y;
        float level = diffuse * b;
        diffuse = (floor(level) + smoothstep(0.4, 0.6, fract(level))) / b;
    }
    vec3 light;
#ifdef LIGHTMAP
    light = texture(uLightmap, vUv2).rgb;
#else
    vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
    light = ambient + uSunColor * diffuse * SunVisible(facing);
#endif
    vec3 toEye = normalize(uCameraPosition - vWorld);
    float rim = pow(1.0 - clamp(dot(n, toEye), 0.0, 1.0), 3.0) * uShading.z;
    vec3 colour = base.rgb * light + uRimColor.rgb * rim;
#endif
#ifndef UNLIT
    // A soft shoulder instead of a hard clip where sun and sky add up past white, so bright
    // colours stay colours rather than washing out.
    colour = mix(colour, 0.8 + 0.2 * (1.0 - exp(-(colour - 0.8) * 5.0)), step(0.8, colour));
#endif
    float dist = length(uCameraPosition - vWorld);
    float f = uFog.z * clamp((dist - uFog.x) / max(uFog.y - uFog.x, 0.0001), 0.0, 1.0);
    outColor = vec4(mix(colour, uFogColor, f), base.a);
#endif
}
)";

// There is no model matrix, so positions must already be in world space.
constexpr const char* kOverlayVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// The atlas's red channel scales alpha: vertex alpha 0.5 at coverage 0.5 gives 0.25. Nearly empty
// texels are discarded, so they write neither colour nor depth.
constexpr const char* kOverlayFragment = R"(
uniform sampler2D uAtlas;
in vec2 vUv;
in vec4 vColor;
out vec4 outColor;
void main() {
    float coverage = texture(uAtlas, vUv).r;
    if (coverage < 0.02) discard;
    outColor = vec4(vColor.rgb, vColor.a * coverage);
}
)";


}  // namespace

// Pointers handed out by Get and Overlay point into this object and end with it.
ScenePrograms::~ScenePrograms() {
    for (auto& [bits, p] : programs_) glDeleteProgram(p.name);
    if (overlay_.name) glDeleteProgram(overlay_.name);
}

Result<unsigned> ScenePrograms::Build(const std::string& defines, const char* vertex, const char* fragment) {
    // GLSL wants #version before any other code, so the header goes first, then the defines, then
    // the body. GLSL ES has no default float precision in fragment shaders, hence the precision
    // lines.
    const std::string head = flavour_ == GlFlavour::DesktopCore
                                 ? "#version 330 core\n"
                                 : "#version 300 es\nprecision highp float;\nprecision highp int;\n";
    return BuildGlProgram(head + defines + vertex, head + defines + fragment, "a 3D shader");
}

// The returned pointer stays valid as variants are added, since std::map doesn't move its
// elements. A failed build is not stored, so the next call tries again. A first build leaves the
// new program in use while a cached hit binds nothing, so callers must call glUseProgram
// themselves.
Result<const SceneProgram*> ScenePrograms::Get(std::uint32_t bits) {
    if (auto it = programs_.find(bits); it != programs_.end()) return &it->second;
    std::string defines;
    if (bits & kSkinnedBit) defines += "#define SKINNED\n";
    if (bits & kUnlitBit) defines += "#define UNLIT\n";
    if (bits & kDepthOnlyBit) defines += "#define DEPTH_ONLY\n";
    if (bits & kLightmapBit) defines += "#define LIGHTMAP\n";
    // Both stages get the same defines, which keeps the vertex outputs and fragment inputs in
    // step.
    auto built = Build(defines, kMeshVertex, kMeshFragment);
    if (!built) return built.failure();
    SceneProgram p;
    p.name = *built;
    // A uniform that a variant doesn't use has location -1, and glUniform calls ignore -1. That
    // lets ScenePass send the same set to every variant, even a depth-only one without sun or fog.
    auto at = [&](const char* uniform) { return glGetUniformLocation(p.name, uniform); };
    p.viewProjection = at("uViewProjection");
    p.shadowMatrix = at("uShadowMatrix");
    p.palette = at("uPalette");
    p.color = at("uColor");
    p.texture = at("uTexture");
    p.lightmap = at("uLightmap");
    p.shadowMap = at("uShadowMap");
    p.sunDirection = at("uSunDirection");
    p.sunColor = at("uSunColor");
    p.sky = at("uSky");
    p.ground = at("uGround");
    p.cameraPosition = at("uCameraPosition");
    p.shading = at("uShading");
    p.rimColor = at("uRimColor");
    p.fog = at("uFog");
    p.hazeColor = at("uFogColor");
    p.shadow = at("uShadow");
    // Texture units are fixed per sampler: picture 0, lightmap 1, shadow map 2, palette 3.
    glUseProgram(p.name);
    // Sampler settings are stored in the program, so setting them once after linking is enough.
    // ScenePass binds its textures to these same units.
    glUniform1i(p.texture, 0);
    glUniform1i(p.lightmap, 1);
    glUniform1i(p.shadowMap, 2);
    glUniform1i(p.palette, 3);
    return &programs_.emplace(bits, p).first->second;
}

Result<const OverlayProgram*> ScenePrograms::Overlay() {
    if (overlay_.name) return &overlay_;
    auto built = Build("", kOverlayVertex, kOverlayFragment);
    if (!built) return built.failure();
    // The name is set only after a successful build, because a nonzero name is what marks the
    // overlay as ready.
    overlay_.name = *built;
    overlay_.viewProjection = glGetUniformLocation(overlay_.name, "uViewProjection");
    overlay_.atlas = glGetUniformLocation(overlay_.name, "uAtlas");
    glUseProgram(overlay_.name);
    glUniform1i(overlay_.atlas, 0);
    return &overlay_;
}

}  // namespace engine::render
