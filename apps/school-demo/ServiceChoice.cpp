/*
 * Settles which learning service the demo talks to and which leaderboard secret goes with it.
 * CheckServiceChoice refuses options that do not fit together, and ChooseSecret picks the secret
 * given directly, else the one in the file, else the kept one.
 */
#include "apps/school-demo/ServiceChoice.h"

#include <fstream>

namespace demo {

namespace {

// Only the first line counts, and spaces or carriage returns at its end are dropped; a line left
// empty counts as no secret.
std::optional<std::string> ReadSecretFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) return std::nullopt;
    return line;
}

}  // namespace

// A returned text is the reason for refusal; nothing means the choice stands.
std::optional<std::string> CheckServiceChoice(std::string& service, bool secretGiven, bool secretFileGiven) {
    if (secretGiven && secretFileGiven) return "--secret and --secret-file are two ways to say one thing";
    if (service.empty() && (secretGiven || secretFileGiven))
        return "--secret and --secret-file go with --service (the built-in service makes its own)";
    if (service.empty()) return std::nullopt;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (service.rfind("http://", 0) != 0 && service.rfind("https://", 0) != 0)
        return "--service takes an http:// or https:// address";
    if (!secretGiven && !secretFileGiven)
        return "--service needs that service's leaderboard secret (--secret or --secret-file)";
    if (service.back() != '/') service += '/';
    return std::nullopt;
}

engine::Result<std::string> ChooseSecret(const std::string& kept, const std::optional<std::string>& given,
                                         const std::optional<std::filesystem::path>& file) {
    if (given) return *given;
    if (!file) return kept;
    // A file that was named but yields nothing is an error, not a reason to fall back on the kept
    // secret.
    if (auto read = ReadSecretFile(*file)) return *read;
    return engine::Fail(file->string() + " holds no secret");
}

}  // namespace demo
