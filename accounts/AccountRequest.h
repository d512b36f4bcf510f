#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/web/Request.h"

// The request conventions every account script shares.
namespace account_request {

// The location argument when one is given (also an empty one), else the configured base.
std::string Location(const std::optional<std::string>& argument);

// location + script path + "&requiredForMobile=" + a fresh random number, concatenated as
// they are: a base ending in "/" gives two slashes before the script name, which the
// service expects.
std::string Address(std::string_view location, std::string_view scriptPath);

// Why nothing was sent when the location is empty.
inline constexpr std::string_view kNoLocation = "error: PHP Scripts Location unknown";

}  // namespace account_request
