#pragma once
// Applies one field setting of a graph to an action field (internal to the state machines).

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Result.h"
#include "engine/fsm/Action.h"
#include "engine/fsm/Variables.h"

namespace engine::fsm::detail {

struct BindContext {
    Variables& variables;
    const std::vector<std::string>& events;  // declared events; FINISHED is always there
};

// The message says what is wrong with the setting; the caller names where it is.
Result<void> ApplySetting(const FieldInfo& field, const nlohmann::json& setting, const BindContext& context);

// The name a graph uses for what a field takes ("text", "list of int", "event", ...).
std::string FieldKindName(const FieldInfo& field);

}  // namespace engine::fsm::detail
