#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/DataObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Result.h"

namespace engine {

class SceneObject;

// Built-in resources by path ("Avatar/bg1", "Phrases/en.txt"). Content registers them in
// code; a folder can be mounted so that files under it are found by the same paths.
// A path may be asked for with or without its extension.
class Resources {
public:
    static void RegisterBytes(std::string path, std::vector<uint8_t> bytes);
    static void RegisterText(std::string path, std::string text);
    static void RegisterObject(std::string path, std::shared_ptr<DataObject> object);
    // A template built on first use in each world (see SceneObject::CreateTemplate).
    static void RegisterTemplate(std::string path, std::function<Ref<SceneObject>()> build);
    // Files under `folder` become resources; paths that leave the folder are refused.
    static void Mount(std::string folder);
    static void Unregister(std::string_view path);
    static void ClearAll();  // registrations and mounts

    static bool Exists(std::string_view path);
    // Fail with the reason: nothing at that path, a path that leaves the mounted folders, a
    // file that cannot be read.
    static Result<std::vector<uint8_t>> LoadBytes(std::string_view path);
    static Result<std::string> LoadText(std::string_view path);
    static std::shared_ptr<DataObject> LoadObject(std::string_view path);
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        return std::dynamic_pointer_cast<T>(LoadObject(path));
    }
    static SceneObject* LoadTemplate(std::string_view path);
    // Registered paths that start with `prefix`, sorted.
    static std::vector<std::string> List(std::string_view prefix = {});
};

}  // namespace engine
