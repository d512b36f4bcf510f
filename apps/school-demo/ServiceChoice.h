#pragma once
// What the demo and the school app share about the learning service they talk to: the
// --service / --secret / --secret-file rules of their command lines, and the secret they use.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/Result.h"

namespace demo {

// The problem with the choice, worded for the command line, or nothing. A given address is
// checked and ends in "/" afterwards.
std::optional<std::string> CheckServiceChoice(std::string& service, bool secretGiven, bool secretFileGiven);

// The leaderboard secret to use: the one given, else the one on the given file's first line
// (without trailing spaces or a carriage return), else the data folder's own (`kept`). Fails,
// saying so, when the file cannot be read or holds no secret.
engine::Result<std::string> ChooseSecret(const std::string& kept, const std::optional<std::string>& given,
                                         const std::optional<std::filesystem::path>& file);

}  // namespace demo
