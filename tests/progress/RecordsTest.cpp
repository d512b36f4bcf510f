/*
 * Checks the records that travel as JSON and the display copies made from them. Score, Leaderboard
 * and ProgressContainer are parsed by GetInstance, which gives either a record or an error text.
 * ScoreData and LeaderboardData are then built from parsed or hand-filled records, and
 * ProgressData is written out as JSON.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "progress/Leaderboard.h"
#include "progress/LeaderboardData.h"
#include "progress/ProgressContainer.h"
#include "progress/ProgressData.h"
#include "progress/Score.h"
#include "progress/ScoreData.h"

namespace pellowen {
namespace {

TEST(Score, ReadsItsFieldsIgnoresUnknownKeysAndRefusesWrongTypes) {
    auto entry = Score::GetInstance(
        R"({"score":40,"badge":2,"position":3,"username":"42","leaderboard":"Archery","student":"2",)"
        R"("studentName":"Ann","country":"FR","avatar":"9,9,9,9,9","avatar2":"1,2,3,4,5","extra":[1]})");
    ASSERT_TRUE(entry) << entry.error();
    EXPECT_EQ(entry->score, 40);
    EXPECT_EQ(entry->badge, 2);
    EXPECT_EQ(entry->position, 3);
    EXPECT_EQ(entry->studentName, "Ann");
    EXPECT_EQ(entry->avatar2, "1,2,3,4,5");
    // A key that the reply lacks leaves its field empty rather than failing the read.
    EXPECT_EQ(entry->avatar1, "");
    EXPECT_EQ(entry->ToString(), "Archery User: 42 Score: 40");

    // There is no conversion between numbers and texts: a score of "40" or a username of 42
    // refuses the record, as do an array and an empty reply.
    for (const char* bad : {R"({"score":"40"})", R"({"username":42})", "not json", "[1,2]", ""})
        EXPECT_FALSE(Score::GetInstance(bad)) << bad;
}

// The entries come packed in one string. Backslashes are removed first, then the string is split
// at | and each non-empty piece is read as a Score. So "|Ann||Bo|" gives five pieces, of which
// three are empty, and two entries remain.
TEST(Leaderboard, UnpacksTheEntriesOfResults) {
    struct Case {
        std::string json;
        std::vector<std::string> names;  // studentName of each entry, in order
    };
    // In the last case the literal is broken after \xE9 because a hex escape would otherwise
    // swallow the following a as another digit. The lone byte turns into the three bytes EF BF BD,
    // the UTF-8 replacement character, and the a after it survives.
    const Case cases[] = {
        {R"({"count":9,"leaderboard":"A","results":""})", {}},
        {R"({"results":"{\"studentName\":\"Ann\"}"})", {"Ann"}},
        {R"({"results":"{\"studentName\":\"Ann\"}|{\"studentName\":\"Bo\"}"})", {"Ann", "Bo"}},
        {R"({"results":"|{\"studentName\":\"Ann\"}||{\"studentName\":\"Bo\"}|"})", {"Ann", "Bo"}},
        // Backslashes go before the split, so one inside a name is lost.
        {R"({"results":"{\"studentName\":\"O\\\\Neil\"}"})", {"ONeil"}},
        // Whatever the reply holds under resultList is replaced by the unpacked entries.
        {R"({"results":"{\"studentName\":\"Ann\"}","resultList":[{"studentName":"Zed"}]})", {"Ann"}},
        {R"({"results":"","resultList":"not a list"})", {}},
        // A stray byte that is no UTF-8 (here in one name) costs one character, not the page.
        {"{\"results\":\"{\\\"studentName\\\":\\\"B\xE9" "a\\\"}|{\\\"studentName\\\":\\\"Bo\\\"}\"}",
         {"B\xEF\xBF\xBD" "a", "Bo"}},
    };
    for (const Case& c : cases) {
        auto page = Leaderboard::GetInstance(c.json);
        ASSERT_TRUE(page) << c.json << ": " << page.error();
        std::vector<std::string> names;
        for (const Score& entry : page->resultList) names.push_back(entry.studentName);
        EXPECT_EQ(names, c.names) << c.json;
    }

    auto page = Leaderboard::GetInstance(
        R"({"count":7,"leaderboard":"Archery","results":"{\"score\":3,\"country\":\"A\\\\B\"}"})");
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->count, 7);  // as reported, not the number of entries
    EXPECT_EQ(page->leaderboard, "Archery");
    EXPECT_EQ(page->resultList.at(0).score, 3);
    EXPECT_EQ(page->results, R"({"score":3,"country":"AB"})");  // the backslash is gone from the page too

    // The single score read on its own, too.
    auto score = Score::GetInstance("{\"studentName\":\"B\xE9\",\"score\":4}");
    ASSERT_TRUE(score) << score.error();
    EXPECT_EQ(score->studentName, "B\xEF\xBF\xBD");
    EXPECT_EQ(score->score, 4);

    // One bad entry refuses the whole page, even when a good one stands before it, as in the first
    // text here.
    for (const char* bad : {R"({"results":"{\"score\":3}|{broken"})", R"({"results":"{\"score\":\"3\"}"})",
                            R"({"count":"7"})", "<html>"})
        EXPECT_FALSE(Leaderboard::GetInstance(bad)) << bad;
}

TEST(ScoreData, CopiesTheEntryAndPicksTheAvatarOfItsOwnSlot) {
    Score entry;
    entry.score = 40;
    entry.badge = 2;
    entry.position = 3;
    entry.username = "42";
    entry.leaderboard = "Archery";
    entry.studentName = "Ann";
    entry.country = "FR";
    // Differs from all five slots, so a copy that took this field instead of a slot would be
    // noticed.
    entry.avatar = "posted";
    entry.avatar1 = "1,1,1,1,1";
    entry.avatar2 = "2,2,2,2,2";
    entry.avatar3 = "3,3,3,3,3";
    entry.avatar4 = "4,4,4,4,4";
    entry.avatar5 = "5,5,5,5,5";
    // The student is matched as text, not as a number: "01" and " 1" find no slot, and neither
    // does "6". In those cases the avatar is empty rather than the posted one.
    const std::pair<const char*, const char*> slots[] = {
        {"1", "1,1,1,1,1"}, {"2", "2,2,2,2,2"}, {"3", "3,3,3,3,3"}, {"4", "4,4,4,4,4"}, {"5", "5,5,5,5,5"},
        {"6", ""},          {"", ""},           {"01", ""},         {" 1", ""},
    };
    for (const auto& [student, avatar] : slots) {
        entry.student = student;
        auto data = ScoreData::GetInstance(entry);
        EXPECT_EQ(data->avatar, avatar) << "student '" << student << "'";
        EXPECT_EQ(data->student, student);
    }
    // The entry still carries the student " 1" from the end of the loop, so the other fields are
    // seen to be copied even when no slot matches.
    auto data = ScoreData::GetInstance(entry);
    EXPECT_EQ(data->score, 40);
    EXPECT_EQ(data->badge, 2);
    EXPECT_EQ(data->position, 3);
    EXPECT_EQ(data->username, "42");
    EXPECT_EQ(data->leaderboard, "Archery");
    EXPECT_EQ(data->studentName, "Ann");
    EXPECT_EQ(data->country, "FR");
    // The entry above sets no date, and both date fields come out empty.
    EXPECT_EQ(data->date, "");
    EXPECT_EQ(data->formatDate, "");
    EXPECT_EQ(data->ToString(), "Archery User: 42 Score: 40");
}

// The count is carried over as reported, 12 here, although the page holds two entries. Ann is
// student 2, so her display entry shows avatar2.
TEST(LeaderboardData, CopiesThePageWithOneDisplayEntryPerEntryInOrder) {
    auto page = Leaderboard::GetInstance(
        R"({"count":12,"leaderboard":"Archery","results":)"
        R"("{\"studentName\":\"Ann\",\"student\":\"2\",\"avatar2\":\"a\"}|{\"studentName\":\"Bo\"}"})");
    ASSERT_TRUE(page);
    auto data = LeaderboardData::GetInstance(*page);
    EXPECT_EQ(data->count, 12);
    EXPECT_EQ(data->leaderboard, "Archery");
    ASSERT_EQ(data->results.size(), 2u);
    EXPECT_EQ(data->results[0]->studentName, "Ann");
    EXPECT_EQ(data->results[0]->avatar, "a");
    EXPECT_EQ(data->results[1]->studentName, "Bo");
}

TEST(ProgressRecords, WriteCompactJsonInFieldOrderAndReadTheNestedReply) {
    // The second container has neither type nor values and is still written, so the containers
    // after such a one would keep their positions.
    ProgressData data{{{"System.Single", {"1", "0.5"}}, {"", {}}}};
    EXPECT_EQ(data.ToJson(), R"({"values":[{"type":"System.Single","values":["1","0.5"]},{"type":"","values":[]}]})");

    // In this reply count is a number, while points and the totals are texts, and unknown keys are
    // passed over.
    auto reply = ProgressContainer::GetInstance(
        R"({"count":3,"results":{"values":[{"acount_id":"42","student":"2","points":"17","email":"a@b.org",)"
        R"("student_name":"Ann","country":"FR","avatar":"1,2,3,4,5","progress_total":"0.5","badges_total":"1",)"
        R"("certificates_total":"0","progress":{"values":[{"type":"System.String","values":["x"]}]},)"
        R"("last_update":"today","unknown":true},{"student":"3"}]}})");
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(reply->count, 3);
    ASSERT_EQ(reply->results.values.size(), 2u);
    const Progress& first = reply->results.values[0];
    // The key is spelled acount_id in the reply, and the field has to match it.
    EXPECT_EQ(first.acount_id, "42");
    EXPECT_EQ(first.points, "17");
    EXPECT_EQ(first.certificates_total, "0");
    ASSERT_EQ(first.progress.values.size(), 1u);
    EXPECT_EQ(first.progress.values[0].type, "System.String");
    EXPECT_EQ(first.progress.values[0].values, std::vector<std::string>{"x"});
    // This entry names a student and nothing else, and its progress is then an empty list.
    EXPECT_EQ(reply->results.values[1].student, "3");
    EXPECT_TRUE(reply->results.values[1].progress.values.empty());

    // Points sent as a number refuse the whole reply, not just the entry.
    EXPECT_FALSE(ProgressContainer::GetInstance(R"({"results":{"values":[{"points":17}]}})"));
}

}  // namespace
}  // namespace pellowen
