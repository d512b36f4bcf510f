// The JSON readers of the progress client against any text: a single score, a leaderboard
// page and a progress download each read the same input. What reads writes back to JSON that
// reads to the same values; a page's entries are rebuilt from its packed `results` text alone,
// and its display form copies every entry in order.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/data/Json.h"
#include "fuzz/support/FuzzCheck.h"
#include "progress/Leaderboard.h"
#include "progress/LeaderboardData.h"
#include "progress/ProgressContainer.h"
#include "progress/Score.h"
#include "progress/ScoreData.h"

namespace {

using namespace pellowen;

// Values are compared through their JSON text, which covers every field in order.
template <class T>
void RereadsTheSame(const T& first) {
    const std::string written = engine::data::ToJson(first);
    auto second = T::GetInstance(written);
    FUZZ_REQUIRE(second, second.error() + "\n" + written);
    FUZZ_REQUIRE(engine::data::ToJson(*second) == written, written);
}

void CheckScore(std::string_view text) {
    auto score = Score::GetInstance(text);
    if (!score) return;
    RereadsTheSame(*score);
    auto shown = ScoreData::GetInstance(*score);
    FUZZ_REQUIRE(shown && shown->score == score->score && shown->username == score->username &&
                 shown->student == score->student && shown->studentName == score->studentName);
    const std::string* slots[] = {&score->avatar1, &score->avatar2, &score->avatar3, &score->avatar4, &score->avatar5};
    const bool slot = score->student.size() == 1 && score->student[0] >= '1' && score->student[0] <= '5';
    FUZZ_REQUIRE(shown->avatar == (slot ? *slots[score->student[0] - '1'] : std::string()));
}

void CheckLeaderboard(std::string_view text) {
    auto page = Leaderboard::GetInstance(text);
    if (!page) return;
    // Written again, the page carries its entries twice (as `results` and `resultList`); the
    // reader must take only the packed text.
    RereadsTheSame(*page);
    auto shown = LeaderboardData::GetInstance(*page);
    FUZZ_REQUIRE(shown && shown->count == page->count && shown->leaderboard == page->leaderboard);
    FUZZ_REQUIRE(shown->results.size() == page->resultList.size());
    for (size_t i = 0; i < page->resultList.size(); ++i)
        FUZZ_REQUIRE(shown->results[i] && shown->results[i]->score == page->resultList[i].score &&
                     shown->results[i]->position == page->resultList[i].position);
}

void CheckProgress(std::string_view text) {
    auto container = ProgressContainer::GetInstance(text);
    if (!container) return;
    RereadsTheSame(*container);
    // The upload form of each student's arrays reads back to the same arrays.
    for (const Progress& student : container->results.values) {
        const std::string upload = student.progress.ToJson();
        auto back = engine::data::FromJson<ProgressData>(upload);
        FUZZ_REQUIRE(back && back->ToJson() == upload, upload);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckScore(text);
    CheckLeaderboard(text);
    CheckProgress(text);
    return 0;
}
