#pragma once
// A named graph variable of one fixed kind.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/core/SceneObject.h"
#include "engine/core/Ref.h"
#include "engine/fsm/ArrayValue.h"

namespace engine {
class DataObject;
namespace graphics {
class Texture;
}
}  // namespace engine

namespace engine::fsm {

enum class VarKind : uint8_t { Text, Int, Float, Bool, Object, SceneObject, Array, Texture };

using ObjectPtr = std::shared_ptr<engine::DataObject>;
using TexturePtr = std::shared_ptr<engine::graphics::Texture>;

// Alternative i holds the value of VarKind i.
using VarValue = std::variant<std::string, int32_t, float, bool, ObjectPtr, engine::Ref<engine::SceneObject>,
                              ArrayValue, TexturePtr>;

template <VarKind K>
using KindType = std::variant_alternative_t<size_t(K), VarValue>;

// "text", "int", "float", "bool", "object", "sceneObject", "array", "texture".
std::string_view KindName(VarKind kind);
std::optional<VarKind> KindFromName(std::string_view name);

// The zero value of a kind: "", 0, 0.0, false, null, or an empty float array.
VarValue DefaultValue(VarKind kind);

class Variable {
public:
    Variable(std::string name, VarValue value) : name_(std::move(name)), value_(std::move(value)) {}

    const std::string& Name() const { return name_; }
    VarKind Kind() const { return VarKind(value_.index()); }

    const VarValue& Value() const { return value_; }
    template <VarKind K>
    const KindType<K>& Get() const { return std::get<size_t(K)>(value_); }
    template <VarKind K>
    KindType<K>& Get() { return std::get<size_t(K)>(value_); }
    // Refused (false) when the value is of another kind: a variable never changes its kind.
    bool Set(VarValue value) {
        if (value.index() != value_.index()) return false;
        value_ = std::move(value);
        return true;
    }

private:
    std::string name_;
    VarValue value_;
};

}  // namespace engine::fsm
