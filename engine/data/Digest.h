#pragma once
// Message digests as hexadecimal text, as the service expects them in requests.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine::data {

enum class HexCase { Lower, Upper };

std::array<std::uint8_t, 64> Sha512(std::span<const std::uint8_t> bytes);
std::array<std::uint8_t, 16> Md5(std::span<const std::uint8_t> bytes);

// Digest of the bytes of `bytes` (a UTF-8 text is hashed as its UTF-8 bytes).
std::string Sha512Hex(std::string_view bytes, HexCase letters = HexCase::Lower);
std::string Sha512Hex(std::span<const std::uint8_t> bytes, HexCase letters = HexCase::Lower);
std::string Md5Hex(std::string_view bytes, HexCase letters = HexCase::Lower);
std::string Md5Hex(std::span<const std::uint8_t> bytes, HexCase letters = HexCase::Lower);

std::string ToHex(std::span<const std::uint8_t> bytes, HexCase letters = HexCase::Lower);

}  // namespace engine::data
