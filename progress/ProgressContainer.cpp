/*
 * Parses a progress download in one step, passing a parse failure on as the result.
 */
#include "progress/ProgressContainer.h"

#include "engine/data/Json.h"

namespace pellowen {

engine::Result<ProgressContainer> ProgressContainer::GetInstance(std::string_view json) {
    return engine::data::FromJson<ProgressContainer>(json);
}

}  // namespace pellowen
