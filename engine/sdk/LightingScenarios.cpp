/*
 * Switches between stored lighting scenarios by index, recording each request, even one that is
 * out of range and fails.
 */
#include "engine/sdk/LightingScenarios.h"

#include "engine/core/Log.h"

namespace engine::sdk {

Status LightingScenarios::SwitchTo(int number) {
    requests_.push_back(number);
    if (number < 0 || number >= static_cast<int>(scenarios.size())) {
        const std::string why = "no lighting scenario " + std::to_string(number) + " in a store of " +
                                std::to_string(scenarios.size());
        Log::Error(why, this);
        return Fail(why);
    }
    // Set before switched is called, so its receivers already find the new number.
    loaded_ = number;
    switched(*this, number);
    return Ok();
}

}  // namespace engine::sdk
