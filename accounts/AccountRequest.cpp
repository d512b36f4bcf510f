/*
 * Works out the base location and the full address for account script requests.
 */
#include "accounts/AccountRequest.h"

#include "accounts/Kelm_Credentials.h"
#include "engine/core/Random.h"

namespace account_request {

std::string Location(const std::optional<std::string>& argument) {
    // Only an absent argument falls back to the configured base; an empty one is returned as it
    // is, and callers then refuse to send.
    return argument ? *argument : Kelm_Credentials::phpScriptsLocation();
}

std::string Address(std::string_view location, std::string_view scriptPath) {
    std::string address(location);
    address += scriptPath;
    address += "&requiredForMobile=";
    // With location "base" and script "/x.php?" the result reads
    // "base/x.php?&requiredForMobile=17", and the number is drawn anew for each address.
    address += std::to_string(engine::Random::Range(0, 2147483647));
    return address;
}

}  // namespace account_request
