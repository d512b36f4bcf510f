#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "accounts/AccountInfoContainer.h"
#include "accounts/Kelm_AccountInfo.h"
#include "engine/fsm/Param.h"

namespace pellowen::Action::detail {

// The record of the container an object variable holds; null when the variable is unset or
// holds anything else.
inline std::shared_ptr<Kelm_AccountInfo> RecordOf(const engine::fsm::Object& variable) {
    if (variable.IsNone()) return nullptr;
    const auto container = variable.As<AccountInfoContainer>();
    return container ? container->info : nullptr;
}

// What an object variable holds, for the diagnostic lines.
inline std::string Describe(const engine::fsm::Object& variable) {
    if (variable.IsNone() || !variable.Value()) return "null";
    return variable.As<AccountInfoContainer>() ? "AccountInfoContainer" : "not an AccountInfoContainer";
}

}  // namespace pellowen::Action::detail
