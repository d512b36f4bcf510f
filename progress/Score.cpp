#include "progress/Score.h"

#include "engine/data/Json.h"
#include "engine/data/Text.h"

namespace pellowen {

engine::Result<Score> Score::GetInstance(std::string_view json) {
    // Names come from many devices; one stray byte must cost a character, not the record.
    if (!engine::data::IsValidUtf8(json))
        return engine::data::FromJson<Score>(engine::data::ToUtf8(engine::data::ToUtf16(json)));
    return engine::data::FromJson<Score>(json);
}

std::string Score::ToString() const {
    return leaderboard + " User: " + username + " Score: " + std::to_string(score);
}

}  // namespace pellowen
