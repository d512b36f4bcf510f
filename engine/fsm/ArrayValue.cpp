/*
 * Translates element types to and from their names and picks the value that pads an array;
 * kElementNames is indexed by the enumeration's number, so its order must follow ElementType.
 */
#include "engine/fsm/ArrayValue.h"

#include <array>

namespace engine::fsm {

namespace {
constexpr std::array<std::string_view, 5> kElementNames = {"float", "text", "int", "bool", "object"};
}

// at() throws std::out_of_range for a number without a name, such as ElementType(5).
std::string_view ElementTypeName(ElementType type) { return kElementNames.at(size_t(type)); }

std::optional<ElementType> ElementTypeFromName(std::string_view name) {
    for (size_t i = 0; i < kElementNames.size(); ++i)
        if (kElementNames[i] == name) return ElementType(i);
    return std::nullopt;
}

ArrayElement ArrayValue::PaddingElement() const {
    switch (type) {
        case ElementType::Float: return 0.0f;
        case ElementType::Int: return int32_t{0};
        case ElementType::Bool: return false;
        case ElementType::Text:
        case ElementType::Object: break;
    }
    return std::monostate{};
}

}  // namespace engine::fsm
