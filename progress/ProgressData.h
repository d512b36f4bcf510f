#pragma once

#include <string>
#include <vector>

#include "engine/data/Record.h"
#include "progress/ArrayContainer.h"

namespace pellowen {

// The progress arrays of one student, in the order of the student progress file's arrays.
struct ProgressData {
    std::vector<ArrayContainer> values;

    // Compact JSON, keys in field order: the form the progress upload sends.
    std::string ToJson() const;
};
ENGINE_RECORD(ProgressData, values);

}  // namespace pellowen
