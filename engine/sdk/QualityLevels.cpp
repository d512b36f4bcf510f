/*
 * Holds one process-wide list of level names and the index of the level in force. Both ways of
 * setting a level meet in the numeric SetLevel, which records the request, checks the range and
 * then stores the index. The index stays within the list, or is -1 when the list is empty.
 */
#include "engine/sdk/QualityLevels.h"

#include "engine/core/Log.h"

namespace engine::sdk {

namespace {
struct State {
    std::vector<std::string> names = {"Low", "Medium", "High"};
    int level = 2;
    std::vector<int> requests;
};
State& S() {
    static State* s = new State();
    return *s;
}
}  // namespace

void QualityLevels::SetNames(std::vector<std::string> names) {
    State& s = S();
    s.names = std::move(names);
    // With level 2 in force, a list of two names lowers it to 1; an empty list gives -1, which
    // LevelName answers with an empty string.
    if (s.level >= static_cast<int>(s.names.size())) s.level = static_cast<int>(s.names.size()) - 1;
}
const std::vector<std::string>& QualityLevels::Names() { return S().names; }
int QualityLevels::Level() { return S().level; }
const std::string& QualityLevels::LevelName() {
    static const std::string none;
    return S().level >= 0 ? S().names[static_cast<std::size_t>(S().level)] : none;
}

Status QualityLevels::SetLevel(int level) {
    State& s = S();
    // Recorded before the range check, so refused numbers are in the list too.
    s.requests.push_back(level);
    if (level < 0 || level >= static_cast<int>(s.names.size())) {
        Log::Warning("No quality level " + std::to_string(level));
        return Fail("no quality level " + std::to_string(level));
    }
    s.level = level;
    return Ok();
}

Status QualityLevels::SetLevel(std::string_view name) {
    const auto& names = S().names;
    // The first of two equal names wins. A name that is not found fails below without adding to
    // the requests, which hold numbers.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return SetLevel(static_cast<int>(i));
    Log::Warning("No quality level named " + std::string(name));
    return Fail("no quality level named " + std::string(name));
}

const std::vector<int>& QualityLevels::Requests() { return S().requests; }
void QualityLevels::Reset() { S() = State(); }

}  // namespace engine::sdk
