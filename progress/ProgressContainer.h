#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/Result.h"
#include "engine/data/Record.h"
#include "progress/ProgressResults.h"

namespace pellowen {

// The reply of the progress download.
struct ProgressContainer {
    int32_t count = 0;  // as reported; not compared with the entries
    ProgressResults results;

    static engine::Result<ProgressContainer> GetInstance(std::string_view json);
};
ENGINE_RECORD(ProgressContainer, count, results);

}  // namespace pellowen
