#pragma once
// The saved-variables record: five ordered lists of variables, each entry keeping the
// variable's name and value. Student progress files hold one record each.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/fsm/ArrayValue.h"
#include "engine/fsm/Param.h"

namespace engine::fsm {

template <class T>
struct SavedValue {
    std::string name;
    T value{};
    bool operator==(const SavedValue&) const = default;
};

struct SavedVariables {
    std::vector<SavedValue<float>> floats;
    std::vector<SavedValue<int32_t>> ints;
    std::vector<SavedValue<std::string>> strings;
    std::vector<SavedValue<bool>> bools;
    std::vector<SavedValue<ArrayValue>> arrays;

    bool operator==(const SavedVariables&) const = default;

    // The record a save writes from action fields: names and values in list order, each
    // array a copy lengthened by one padding element (see ArrayValue::PaddingElement).
    static SavedVariables Capture(const std::vector<Float>& floatVars, const std::vector<Int>& intVars,
                                  const std::vector<Text>& stringVars, const std::vector<Bool>& boolVars,
                                  const std::vector<ArrayVar>& arrayVars);

    // The reverse of Capture: entry i of each list goes to field i (by position, as the
    // record's names may be empty); each array comes back shortened by its padding element.
    // Fields beyond the record's entries keep their values; extra entries are ignored.
    void Restore(std::vector<Float>& floatVars, std::vector<Int>& intVars, std::vector<Text>& stringVars,
                 std::vector<Bool>& boolVars, std::vector<ArrayVar>& arrayVars) const;
};

}  // namespace engine::fsm
