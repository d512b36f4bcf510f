#pragma once
// What a frame of the 3D world needs beside the mesh drawings (which keep a list of their
// own), found in one walk over the loaded objects rather than one walk per kind: the running
// cameras in draw order, the sun, the atmosphere, the lightmap sets, world texts and
// depth-tested lines. Valid for the frame it was gathered in.

#include <vector>

namespace engine::camera {
class Camera;
class LineDrawing;
class WorldText;
}  // namespace engine::camera

namespace engine {
class SceneObject;
}

namespace engine::render {

class Atmosphere;
class LightmapSets;
class Sunlight;

class FrameGather {
public:
    void Collect();

    std::vector<camera::Camera*> cameras;  // lowest draw order first
    const Sunlight* sun = nullptr;         // the first running one of each
    const Atmosphere* atmosphere = nullptr;
    const LightmapSets* lightmaps = nullptr;
    std::vector<const camera::WorldText*> texts;  // with text to show
    std::vector<const camera::LineDrawing*> lines;

private:
    void Visit(const SceneObject& object);
};

}  // namespace engine::render
