/*
 * Maps variable kinds to their names and back, and builds the starting value of each kind.
 */
#include "engine/fsm/Variable.h"

#include <array>

#include "engine/core/SceneObject.h"

namespace engine::fsm {

namespace {
// Indexed by VarKind, so the order here must follow the enum's.
constexpr std::array<std::string_view, 8> kKindNames = {"text",        "int",   "float", "bool", "object",
                                                        "sceneObject", "array", "texture"};
}

std::string_view KindName(VarKind kind) { return kKindNames.at(size_t(kind)); }

std::optional<VarKind> KindFromName(std::string_view name) {
    for (size_t i = 0; i < kKindNames.size(); ++i)
        if (kKindNames[i] == name) return VarKind(i);
    return std::nullopt;
}

// The type of the returned expression picks the variant alternative, and with it the kind a
// Variable reports, hence int32_t{0} and 0.0f.
VarValue DefaultValue(VarKind kind) {
    switch (kind) {
        case VarKind::Text: return std::string();
        case VarKind::Int: return int32_t{0};
        case VarKind::Float: return 0.0f;
        case VarKind::Bool: return false;
        case VarKind::Object: return ObjectPtr();
        case VarKind::SceneObject: return engine::Ref<engine::SceneObject>();
        case VarKind::Array: return ArrayValue();
        case VarKind::Texture: return TexturePtr();
    }
    // Reached only by a value outside the enum.
    return std::string();
}

}  // namespace engine::fsm
