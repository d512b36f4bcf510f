#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/DataObject.h"
#include "progress/Score.h"

namespace pellowen {

// Display form of one leaderboard entry; a data object so a state-machine object variable can
// hold it. Never sent to the service.
class ScoreData : public engine::DataObject {
public:
    int32_t score = 0;
    int32_t position = 0;
    int32_t badge = 0;
    std::string username;
    std::string leaderboard;
    std::string student;
    std::string studentName;
    std::string country;
    std::string date;
    std::string avatar;  // the entry's own student's code, picked from avatar1 … avatar5
    std::string formatDate;

    static std::shared_ptr<ScoreData> GetInstance(const Score& score);
    std::string ToString() const;
};

}  // namespace pellowen
