#pragma once

#include <string>
#include <vector>

#include "engine/data/Record.h"

namespace pellowen {

// One progress array in transport form: the element type's full name and the non-empty
// values as text, in index order.
struct ArrayContainer {
    std::string type;
    std::vector<std::string> values;
};
ENGINE_RECORD(ArrayContainer, type, values);

}  // namespace pellowen
