#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "engine/data/Record.h"

namespace pellowen {

// One leaderboard entry as the service sends it. `username` carries the parent account id as
// text; `avatar1` … `avatar5` are the avatar codes of that account's five student slots.
struct Score {
    int32_t score = 0;
    int32_t badge = 0;
    int32_t position = 0;
    std::string username;
    std::string leaderboard;
    std::string student;
    std::string studentName;
    std::string country;
    std::string avatar;
    std::string avatar1;
    std::string avatar2;
    std::string avatar3;
    std::string avatar4;
    std::string avatar5;

    static engine::Result<Score> GetInstance(std::string_view json);
    std::string ToString() const;
};
ENGINE_RECORD(Score, score, badge, position, username, leaderboard, student, studentName, country, avatar,
              avatar1, avatar2, avatar3, avatar4, avatar5);

}  // namespace pellowen
