/*
 * Prints a leaderboard page and checks that enough students of one account are on it. OnEnter does
 * the work in one pass over the entries, building the table rows, their notes and the set of
 * matching slots together, then writes the rows to the current transcript or, without one, to the
 * engine log. The printing comes before the check, so the reader still sees a page that fails it.
 * Finish marks success; a failure sends failedEvent instead.
 */
#include "apps/school-demo/ShowLeaderboard.h"

#include <set>
#include <string>
#include <vector>

#include "apps/school-demo/Transcript.h"
#include "engine/core/Log.h"
#include "progress/LeaderboardData.h"

namespace demo {

ShowLeaderboard::ShowLeaderboard() {
    Bind("leaderboard", leaderboard);
    Bind("accountId", accountId);
    Bind("students", students);
    Bind("failedEvent", failedEvent);
}

void ShowLeaderboard::Reset() {
    leaderboard = engine::fsm::Object::None();
    accountId = engine::fsm::Text::None();
    students = engine::fsm::Int::None();
    failedEvent = engine::fsm::EventRef("FAILED");
}

void ShowLeaderboard::OnEnter() {
    const auto page = leaderboard.As<pellowen::LeaderboardData>();
    auto fail = [this](std::string why) {
        if (Transcript* transcript = Transcript::Current()) transcript->Fail(std::move(why));
        else engine::Log::Error("step failed: " + why);
        SendEvent(failedEvent);
    };
    if (!page) return fail("there is no leaderboard page to show");

    std::vector<std::vector<std::string>> rows{{"#", "Student", "Slot", "Score", "Badges", "Country", "Avatar"}};
    std::vector<std::string> notes;
    std::set<std::string> ours;  // student slots of this account on the page
    bool others = false;
    int row = 0;
    for (const auto& entry : page->results) {
        if (!entry) continue;
        const bool mine = entry->username == accountId.Value();
        // A set, so two entries of one slot count once: slots 1, 1 and 2 make two students, which
        // fails when three are wanted.
        if (mine) ours.insert(entry->student);
        others = others || !mine;
        rows.push_back({std::to_string(++row), entry->studentName, entry->student, std::to_string(entry->score),
                        std::to_string(entry->badge), entry->country, entry->avatar});
        // Pushed in step with the row, so notes[i] belongs to rows[i + 1], the header being row 0.
        notes.push_back(mine ? "◂ this parent" : "");
    }
    // The marks only help when other families share the page.
    if (!others) notes.clear();

    Transcript* transcript = Transcript::Current();
    if (transcript) {
        if (row == 0) transcript->Line("the page is empty");
        else transcript->Table(rows, {0, 2, 3, 4}, notes);
    } else {
        for (size_t r = 1; r < rows.size(); ++r)
            engine::Log::Info(rows[r][0] + ". " + rows[r][1] + " " + rows[r][3] + " (" + rows[r][5] + ")");
    }

    // Zero or a negative number asks for nothing; cast directly, -1 would become a huge size_t
    // that no page could reach.
    const size_t wanted = students.Value() > 0 ? static_cast<size_t>(students.Value()) : 0;
    if (ours.size() < wanted) {
        return fail("the page holds " + std::to_string(ours.size()) + " of the " + std::to_string(wanted) +
                    " students of account " + accountId.Value() + ": their scores did not arrive");
    }
    Finish();
}

}  // namespace demo
