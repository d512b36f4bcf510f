#pragma once
// The value of an array variable: an element type and a list of elements, any of which may
// be empty. Empty is a state of its own (not zero, not ""), because the progress upload skips
// empty elements but sends zeros.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {
class DataObject;
}

namespace engine::fsm {

enum class ElementType : uint8_t { Float = 0, Text = 1, Int = 2, Bool = 3, Object = 4 };

// Index 0 is the empty element; index 1 + ElementType holds a value of that type.
using ArrayElement =
    std::variant<std::monostate, float, std::string, int32_t, bool, std::shared_ptr<DataObject>>;

// "float", "text", "int", "bool", "object": the names graph files use.
std::string_view ElementTypeName(ElementType type);
std::optional<ElementType> ElementTypeFromName(std::string_view name);

struct ArrayValue {
    ElementType type = ElementType::Float;
    std::vector<ArrayElement> values;

    size_t Length() const { return values.size(); }
    bool IsEmptyAt(size_t index) const {
        return index >= values.size() || std::holds_alternative<std::monostate>(values[index]);
    }
    // Whether the element can live in an array of this type (empty fits every type).
    bool Accepts(const ArrayElement& element) const {
        return element.index() == 0 || element.index() == size_t(type) + 1;
    }
    // The element a save appends: zero or false for numbers and flags, empty for texts and
    // objects, so that the reader can tell the padding from a stored text.
    ArrayElement PaddingElement() const;

    bool operator==(const ArrayValue&) const = default;
};

}  // namespace engine::fsm
