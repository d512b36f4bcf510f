/*
 * Serializes the progress arrays through their record description.
 */
#include "progress/ProgressData.h"

#include "engine/data/Json.h"

namespace pellowen {

std::string ProgressData::ToJson() const { return engine::data::ToJson(*this); }

}  // namespace pellowen
