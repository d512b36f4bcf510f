#include "progress/Score.h"

#include "engine/data/Json.h"

namespace pellowen {

engine::Result<Score> Score::GetInstance(std::string_view json) {
    return engine::data::FromJson<Score>(json);
}

std::string Score::ToString() const {
    return leaderboard + " User: " + username + " Score: " + std::to_string(score);
}

}  // namespace pellowen
