#pragma once
// What the demo and the school app share about the learning service they talk to: the
// --service / --secret / --secret-file rules of their command lines, and the secret file.

#include <filesystem>
#include <optional>
#include <string>

namespace demo {

// The problem with the choice, worded for the command line, or nothing. A given address is
// checked and ends in "/" afterwards.
std::optional<std::string> CheckServiceChoice(std::string& service, bool secretGiven, bool secretFileGiven);

// The secret on the file's first line, without trailing spaces or a carriage return; nothing
// when the file cannot be read or holds no secret.
std::optional<std::string> ReadSecretFile(const std::filesystem::path& path);

}  // namespace demo
