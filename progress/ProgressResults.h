#pragma once

#include <vector>

#include "engine/data/Record.h"
#include "progress/Progress.h"

namespace pellowen {

// One Progress per student of the account.
struct ProgressResults {
    std::vector<Progress> values;
};
ENGINE_RECORD(ProgressResults, values);

}  // namespace pellowen
