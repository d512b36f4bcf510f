#pragma once
// Standard Base64 (alphabet A-Z a-z 0-9 + /, "=" padding, no line breaks).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace engine::data {

std::string Base64Encode(std::span<const std::uint8_t> bytes);
std::string Base64Encode(std::string_view bytes);

// White space anywhere is skipped; any other character outside the alphabet, a length that is
// not a multiple of four, or misplaced padding is a failure.
Result<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

}  // namespace engine::data
