#pragma once
// Reads the engine's own scene files (".scene", JSON) into the scene being built. A file is
//
//   {"format": "school-scene", "version": 1,
//    "objects": [
//      {"name": "Library", "tag": "", "layer": 0, "active": true,
//       "position": [0, 0, 0], "rotation": [0, 0, 0, 1], "scale": [1, 1, 1],   // rotation x, y, z, w
//       "components": [
//         {"type": "npcWaypointScript", "fields": {"gizmoRadius": 0.3}},
//         {"type": "ModelPlacement", "fields": {"model": "models/shelf.glb"}}],
//       "children": [ ... ]}]}
//
// Every key but "name" may be left out (an object is then active, untagged, on layer 0, at the
// origin). Components are made by their registered type names (ENGINE_COMPONENT) and their
// fields set through the registry's field tables (SceneFieldReaders.h), references to other
// objects being paths within the same file ("Library/Shelves/Shelf 2"; the first segment is a
// root object). A component type this program does not contain is reported once per file and
// its entries skipped; the rest of the scene loads, so a tool or a server built without
// drawing still reads the school's scenes. A damaged file (not JSON, another format or version,
// a value of the wrong type, a reference to an object the file does not have) is refused with
// its reason before anything is built.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace engine {

class SceneObject;

// What a load made and what it left out.
struct SceneFileReport {
    std::vector<SceneObject*> roots;           // the file's root objects, in file order
    std::vector<std::string> missingTypes;     // component types skipped (each once)
    std::vector<std::string> unsetFields;      // "Type.field" that this program cannot set or does not know
    int objects = 0;
    int components = 0;
};

class SceneFileLoader {
public:
    static constexpr std::string_view kFormat = "school-scene";
    static constexpr int kVersion = 1;

    // Builds the file's objects as roots of the scene being built (inside a scene builder) or
    // else of the active scene. `label` names the file in messages.
    static Result<SceneFileReport> Build(std::string_view text, std::string_view label);
    static Result<SceneFileReport> BuildFile(const std::filesystem::path& file);

    // Registers every ".scene" file below `root` with Scenes, under its path relative to
    // `root` with and without the extension ("Scenes/School/Library.scene" and
    // "Scenes/School/Library"), so Scenes::Load finds it by name or by either path. The file
    // is read when the scene loads; a file refused then leaves the scene empty and logs why.
    // Returns how many files were registered.
    static int RegisterFolder(const std::filesystem::path& root);
};

}  // namespace engine
