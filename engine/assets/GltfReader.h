#pragma once
// Reads glTF 2.0 models (.gltf with its buffers and pictures beside it, or one .glb) into a
// Model. Pure work on bytes and files, safe on a worker thread; ModelLoader runs it there.
//
// glTF counts its axes right-handed (+X left of a model facing +Z); the engine's are +X
// right, so every position, direction, rotation and matrix is mirrored across X on the way
// in: a model facing +Z in its file faces +Z in the scene, and front faces stay front faces.
//
// A damaged file (bad JSON, a truncated binary chunk, an accessor reaching past its buffer,
// an index past the vertices, a node tree with a cycle, a skin naming a missing node...) is
// refused whole with the reason; nothing of it is handed out. External files are read only
// from the model's own folder and below it.

#include <cstdint>
#include <span>
#include <string>

#include "engine/assets/Model.h"
#include "engine/core/Result.h"

namespace engine::assets {

class GltfReader {
public:
    static Result<ModelPtr> ReadFile(const std::string& path);
    // A .glb or the JSON of a .gltf; `folder` is where its external files are (none: the
    // model must be self-contained).
    static Result<ModelPtr> ReadBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                                      const std::string& folder = "");
};

}  // namespace engine::assets
