#include "progress/ScoreData.h"

namespace pellowen {

std::shared_ptr<ScoreData> ScoreData::GetInstance(const Score& score) {
    auto data = std::make_shared<ScoreData>();
    data->position = score.position;
    data->score = score.score;
    data->badge = score.badge;
    data->username = score.username;
    data->student = score.student;
    data->studentName = score.studentName;
    data->country = score.country;
    data->leaderboard = score.leaderboard;
    // The entry's own `avatar` is whatever was posted with the score, which may be stale; the
    // slot codes come fresh from the account record.
    const std::string* slots[] = {&score.avatar1, &score.avatar2, &score.avatar3, &score.avatar4, &score.avatar5};
    if (score.student.size() == 1 && score.student[0] >= '1' && score.student[0] <= '5')
        data->avatar = *slots[score.student[0] - '1'];
    return data;
}

std::string ScoreData::ToString() const {
    return leaderboard + " User: " + username + " Score: " + std::to_string(score);
}

}  // namespace pellowen
