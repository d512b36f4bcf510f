/*
 * Drives the leaderboard scripts of a running service over HTTP: scores are posted with a hash,
 * read back singly through get.php or as ranked pages through all2.php, and refreshed from the
 * account through update.php. The fixture tests call Start first, then post, then read, so a post
 * is judged by what later answers show. A page carries its entries packed into one text, which
 * Unpack takes apart. Malformed requests, wrong hashes and unknown entries are told apart by their
 * status: 400, 403 and 404.
 */
#include "tests/service/ServiceFixture.h"

namespace service_test {
namespace {

using ServiceLeaderboards = ServiceFixture;

// A page as the client unpacks it: drop every backslash, cut at "|", parse each piece.
std::vector<nlohmann::json> Unpack(const nlohmann::json& page) {
    std::string results = page["results"];
    // This also removes the backslashes that JSON escapes need, so an entry still parses only if
    // its texts hold no quote, backslash or line break by now.
    std::erase(results, '\\');
    std::vector<nlohmann::json> entries;
    std::size_t start = 0;
    // For "a|b" the pieces are 0 to 1 and 2 to 3, then start becomes 4 and the loop ends. An empty
    // text makes one round with start and end both 0 and adds nothing.
    while (start <= results.size()) {
        std::size_t end = results.find('|', start);
        if (end == std::string::npos) end = results.size();
        if (end > start) {
            // The last argument turns exceptions off: a broken piece becomes a discarded value,
            // which is reported with its text while the remaining pieces are still read.
            auto entry = nlohmann::json::parse(results.substr(start, end - start), nullptr, false);
            EXPECT_FALSE(entry.is_discarded()) << results.substr(start, end - start);
            entries.push_back(entry);
        }
        start = end + 1;
    }
    return entries;
}

// A fixed digest catches a changed order of the parts or a change to capital letters. Tests that
// sign with ScoreHash themselves would miss it, because both sides would change together.
TEST(ServiceDigests, IsLowercaseMd5OfLeaderboardUserScoreAndSecret) {
    // md5("words7100secret")
    EXPECT_EQ(learning::LeaderboardScripts::ScoreHash("words", "7", "100", "secret"),
              "6523ae77c5529e7a88ed727f34c0f1db");
}

TEST_F(ServiceLeaderboards, AddChecksTheHashAndAnswersTheStoredEntry) {
    Start();
    const std::string id = RegisterParent("Mona", "m@x.org", "pw");

    // The last argument is the secret used for signing. A complete request with the wrong
    // signature is answered with 403.
    auto wrong = PostScore("words", id, "1", "Ann", 10, "not the secret");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 403);
    EXPECT_NE(wrong->body.find("error"), std::string::npos);
    // The first address has no hash, the second has a word as its score, and the third names no
    // leaderboard.
    for (const char* bad : {"/add.php?leaderboard=words&username=1&student=1&score=10",
                                   "/add.php?leaderboard=words&username=1&student=1&score=ten&hash=x",
                                   "/add.php?username=1&student=1&score=10&hash=x"}) {
        auto res = Get(bad);
        ASSERT_TRUE(res);
        EXPECT_GE(res->status, 400) << bad;
        EXPECT_NE(res->body.find("error"), std::string::npos) << bad;
    }
    // None of the refused posts may have left an entry, so the leaderboard is still empty before
    // the first valid one.
    EXPECT_EQ(Json(Get("/all2.php?leaderboard=words&start=0&limit=20"))["count"], 0);

    auto entry = Json(PostScore("words", id, "1", "Ann Å", 10));
    EXPECT_EQ(entry["score"], 10);
    EXPECT_EQ(entry["position"], 1);
    EXPECT_EQ(entry["badge"], 0);
    EXPECT_EQ(entry["username"], id);
    EXPECT_EQ(entry["leaderboard"], "words");
    EXPECT_EQ(entry["student"], "1");
    EXPECT_EQ(entry["studentName"], "Ann Å");
    EXPECT_EQ(entry["country"], "Norway");
    EXPECT_EQ(entry["avatar"], "1,1,1,1,1");
    EXPECT_EQ(entry["avatar1"], "1,2,3,4,5");  // copied from the parent account
    EXPECT_EQ(entry["avatar2"], "2,2,2,2,2");
    EXPECT_EQ(entry["avatar3"], "0,0,0,0,0");
}

// Each text hashes as the right secret would sign it: only the form of the score is wrong.
TEST_F(ServiceLeaderboards, ScoresNotWrittenAsTheClientWritesThemAreRefused) {
    Start();
    // The hash is taken over the score as text, so 007 and 7 are one number with two hashes.
    // Accepting one spelling keeps the signed text and the stored number in step.
    for (const std::string score : {"007", "+7", "-0", "7 ", "1e2"}) {
        const std::string hash = learning::LeaderboardScripts::ScoreHash("words", "12", score, kSecret);
        auto res = Get("/add.php?leaderboard=words&username=12&student=1&score=" + ClientEscape(score) + "&hash=" + hash);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << score;
    }
    // Negative scores and zero are fine in themselves, so -0 was refused for its spelling and not
    // for its sign.
    EXPECT_EQ(PostScore("words", "12", "1", "x", -7)->status, 200);
    EXPECT_EQ(PostScore("words", "12", "1", "x", 0)->status, 200);
}

TEST_F(ServiceLeaderboards, TheHashCoversTheUserNameBeforeEscaping) {
    Start();
    // The space and the & have to travel escaped in the address. The post is accepted only if the
    // service hashes the name as it was before escaping.
    auto entry = Json(PostScore("words", "user with space&more", "1", "x", 5));
    EXPECT_EQ(entry["username"], "user with space&more");
    EXPECT_EQ(entry["avatar1"], "");  // no account of that id
}

TEST_F(ServiceLeaderboards, EachStudentKeepsTheBestScoreAndTheLatestName) {
    Start();
    // The best score goes 50, 50, 70, 70 while the name changes with each post, so the entry ends
    // with 70 from the third post and Anni from the fourth.
    for (auto [name, score] : std::vector<std::pair<std::string, int>>{{"Ann", 50}, {"Anna", 30}, {"Annie", 70},
                                                                      {"Anni", 60}})
        ASSERT_TRUE(PostScore("words", "1", "1", name, score));
    PostScore("words", "1", "2", "Ben", 40);
    auto ann = Json(Get("/get.php?leaderboard=words&username=1&student=1"));
    EXPECT_EQ(ann["score"], 70);
    EXPECT_EQ(ann["studentName"], "Anni");
    EXPECT_EQ(ann["position"], 1);
    EXPECT_EQ(Json(Get("/get.php?leaderboard=words&username=1&student=2"))["position"], 2);
    // Four posts for student 1 and one for student 2 make two entries, as a repeated post changes
    // the student's entry instead of adding one.
    EXPECT_EQ(Json(Get("/all2.php?leaderboard=words&start=0&limit=20"))["count"], 2);

    auto missing = Get("/get.php?leaderboard=words&username=1&student=3");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_NE(missing->body.find("error"), std::string::npos);
    EXPECT_EQ(Get("/get.php?leaderboard=other&username=1&student=1")->status, 404);
}

TEST_F(ServiceLeaderboards, PagesRankByScoreWithEarlierEqualScoresFirst) {
    Start();
    // Scores 10, 20, ... 120 posted in a scrambled order, plus a tie with 60 posted later.
    const std::vector<int> scores = {30, 120, 10, 60, 90, 20, 110, 40, 100, 70, 50, 80};
    // The user name follows the place in the list: 30 belongs to user 100, 10 to 102 and 60 to
    // 103. The lookups and later posts below rely on this.
    for (std::size_t i = 0; i < scores.size(); ++i)
        ASSERT_TRUE(PostScore("words", std::to_string(100 + i), "1", "s" + std::to_string(scores[i]), scores[i]));
    ASSERT_TRUE(PostScore("words", "999", "1", "late60", 60));
    // The highest score of all sits in another leaderboard, so it would show at once if the two
    // were mixed.
    ASSERT_TRUE(PostScore("other", "1", "1", "elsewhere", 1000));

    auto names = [&](const std::string& query) {
        auto page = Json(Get("/all2.php?leaderboard=words" + query));
        // The count covers the whole leaderboard, twelve scores and the later 60, however few
        // entries the page holds.
        EXPECT_EQ(page["count"], 13) << query;
        EXPECT_EQ(page["leaderboard"], "words");
        std::vector<std::string> out;
        auto entries = Unpack(page);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            out.push_back(entries[i]["studentName"]);
            EXPECT_EQ(entries[i]["leaderboard"], "words");
        }
        // Positions begin at 1, so 0 can stand for a page without entries.
        return std::make_pair(out, entries.empty() ? 0 : entries.front()["position"].get<int>());
    };
    using Names = std::vector<std::string>;
    struct Case {
        std::string query;
        Names names;
        int firstPosition;
    };
    // start counts from 0 and positions from 1: start=5 skips 120 down to 80 and opens with 70 at
    // position 6. A negative start is read as 0, and a limit of zero or less gives an empty page.
    // start=13 lies just past the last entry.
    for (const Case& c : std::vector<Case>{
             {"&start=0&limit=3", {"s120", "s110", "s100"}, 1},
             {"&start=5&limit=3", {"s70", "s60", "late60"}, 6},
             {"&start=11&limit=20", {"s20", "s10"}, 12},
             {"&start=13&limit=20", {}, 0},
             {"&start=0&limit=0", {}, 0},
             {"&start=-4&limit=2", {"s120", "s110"}, 1},
             {"&start=0&limit=-1", {}, 0},
         }) {
        auto [got, first] = names(c.query);
        EXPECT_EQ(got, c.names) << c.query;
        EXPECT_EQ(first, c.firstPosition) << c.query;
    }
    // Equal scores do not share a position: the later 60 stands at 8, right behind the earlier one
    // at 7.
    EXPECT_EQ(Json(Get("/get.php?leaderboard=words&username=999&student=1"))["position"], 8);
    EXPECT_EQ(Json(Get("/get.php?leaderboard=words&username=103&student=1"))["position"], 7);

    // Later posts move entries of a leaderboard that has been read already.
    ASSERT_EQ(Json(PostScore("words", "102", "1", "s10 again", 115))["position"], 2);
    // Seven entries now lie above 65: 120, 115, 110, 100, 90, 80 and 70. That puts the new one at
    // position 8.
    ASSERT_EQ(Json(PostScore("words", "998", "1", "new", 65))["position"], 8);
    auto kept = Json(PostScore("words", "100", "1", "s30 lower", 25));  // keeps its 30
    EXPECT_EQ(kept["score"], 30);
    EXPECT_EQ(kept["position"], 13);
    auto moved = Unpack(Json(Get("/all2.php?leaderboard=words&start=0&limit=20")));
    std::vector<std::string> order;
    for (const auto& e : moved) order.push_back(e["studentName"]);
    EXPECT_EQ(order, (Names{"s120", "s10 again", "s110", "s100", "s90", "s80", "s70", "new", "s60", "late60", "s50",
                            "s40", "s30 lower", "s20"}));
    // The later 60 moved from 8 to 10, because the entries with 115 and 65 both came in above it.
    EXPECT_EQ(Json(Get("/get.php?leaderboard=words&username=999&student=1"))["position"], 10);

    // A start that is no number and a missing leaderboard are errors, while a leaderboard nobody
    // has posted to is just an empty page.
    EXPECT_EQ(Get("/all2.php?leaderboard=words&start=x&limit=3")->status, 400);
    EXPECT_EQ(Get("/all2.php?start=0&limit=3")->status, 400);
    auto empty = Json(Get("/all2.php?leaderboard=nobody&start=0&limit=20"));
    EXPECT_EQ(empty["count"], 0);
    EXPECT_EQ(empty["results"], "");
}

TEST_F(ServiceLeaderboards, EntriesSurviveTheClientsUnpackingWhateverTheirNames) {
    Start();
    const std::vector<std::string> names = {"quote \" here", "back\\slash", "bar | bar", "new\nline", "plain",
                                            "emoji \xF0\x9F\x98\x80"};
    // Scores fall by one from 100, so the page lists the entries in the order of names and can be
    // compared place by place.
    for (std::size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(PostScore("words", std::to_string(i + 1), "1", names[i], 100 - static_cast<int>(i))->status, 200);
    auto entries = Unpack(Json(Get("/all2.php?leaderboard=words&start=0&limit=20")));
    ASSERT_EQ(entries.size(), names.size());
    std::vector<std::string> shown;
    for (const auto& e : entries) shown.push_back(e["studentName"]);
    // In a page a double quote becomes a single one, a backslash a slash, the bar a broken bar
    // (bytes C2 A6) and a line break a space. These characters would not survive the unpacking;
    // other text, such as the emoji, stays as it is.
    EXPECT_EQ(shown, (std::vector<std::string>{"quote ' here", "back/slash", "bar \xC2\xA6 bar", "new line", "plain",
                                               "emoji \xF0\x9F\x98\x80"}));
    // The stored text is untouched; a single entry is plain JSON.
    EXPECT_EQ(Json(Get("/get.php?leaderboard=words&username=1&student=1"))["studentName"], "quote \" here");
}

TEST_F(ServiceLeaderboards, NamesThatLookLikeSqlAreJustNames) {
    Start();
    ASSERT_TRUE(PostScore("words", "1", "1", "a", 5));
    // Pasted into a query as it stands, the OR part would match the entry just stored. A count of
    // 0 shows that the whole text is compared as one name.
    const std::string sneaky = "words' OR '1'='1";
    EXPECT_EQ(Json(Get("/all2.php?leaderboard=" + ClientEscape(sneaky) + "&start=0&limit=20"))["count"], 0);
    EXPECT_EQ(Get("/get.php?leaderboard=words&username=" + ClientEscape("1' OR '1'='1") + "&student=1")->status, 404);
}

TEST_F(ServiceLeaderboards, UpdateRefreshesWhatEntriesCopyFromTheAccount) {
    Start();
    const std::string id = RegisterParent("Mona", "m@x.org", "pw");
    ASSERT_TRUE(PostScore("words", id, "1", "Ann", 10));
    ASSERT_TRUE(PostScore("words", id, "3", "Cid", 5));
    // User 77 has no account here, so this entry shows whether refreshing Mona's entries touches
    // anyone else's.
    ASSERT_TRUE(PostScore("words", "77", "1", "Stranger", 1));

    // The account changes before update.php is called, since the refresh copies what the account
    // holds at that moment.
    ASSERT_EQ(Upload(id, {{"student1", "Annabel"}, {"avatar1", "6,6,6,6,6"}, {"country", "Chile"}}),
              "success: account info saved");
    auto res = Get("/update.php?user=" + id);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->body.find("success"), std::string::npos);

    auto entries = Unpack(Json(Get("/all2.php?leaderboard=words&start=0&limit=20")));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]["studentName"], "Annabel");
    EXPECT_EQ(entries[0]["country"], "Chile");
    EXPECT_EQ(entries[0]["avatar1"], "6,6,6,6,6");
    EXPECT_EQ(entries[1]["studentName"], "Cid");  // slot 3 is empty in the account: the posted name stays
    EXPECT_EQ(entries[1]["avatar1"], "6,6,6,6,6");
    EXPECT_EQ(entries[2]["studentName"], "Stranger");
    EXPECT_EQ(entries[2]["country"], "Norway");

    EXPECT_EQ(Get("/update.php?user=4242")->status, 404);
    // The escaped text "1 OR 1" is no number and is refused as malformed, while 4242 is a proper
    // id that no account has.
    EXPECT_EQ(Get("/update.php?user=1%20OR%201")->status, 400);
}

TEST_F(ServiceLeaderboards, PostsForAStudentOutsideTheFiveSlotsAndOverlongPagesAreRefusedOrCut) {
    Start();
    // A student is one digit from 1 to 5. The list holds the neighbours 0 and 6, an empty text, a
    // number of two digits, a trailing space and a sign.
    for (const char* student : {"0", "6", "", "11", "1 ", "-1"}) {
        auto res = PostScore("words", "u", student, "S", 5);
        ASSERT_TRUE(res) << student;
        EXPECT_EQ(res->status, 400) << "student '" << student << "'";
    }
    for (int i = 0; i < 130; ++i) ASSERT_EQ(PostScore("words", "u" + std::to_string(i), "1", "S", i)->status, 200);
    auto page = Json(Get("/all2.php?leaderboard=words&start=0&limit=100000"));
    EXPECT_EQ(page["count"], 130);
    EXPECT_EQ(Unpack(page).size(), 100u) << "a page holds 100 entries at most";
    // Of the 130 entries, 120 are skipped and 10 remain, so the end of the leaderboard cuts this
    // page and not the limit of 100.
    EXPECT_EQ(Unpack(Json(Get("/all2.php?leaderboard=words&start=120&limit=100000"))).size(), 10u);
}

// The databases keep texts as UTF-8 without NUL bytes; anything else is the client's error,
// answered as such on either database, never as the service's failure.
TEST_F(ServiceLeaderboards, NulBytesAndTextThatIsNoUtf8AreTheClientsError) {
    Start();
    const std::string id = RegisterParent("Mona", "m@x.org", "pw");
    // After unescaping, these hold a NUL byte, a byte that UTF-8 never uses, an overlong form of
    // NUL, and a surrogate, which UTF-8 does not allow.
    for (const std::string& name : {std::string("a%00b"), std::string("broken%FFutf"), std::string("%C0%80"),
                                    std::string("%ED%A0%80")}) {
        // The address is put together by hand so that the percent escapes go out as listed. The
        // hash is right for this user and score, which leaves the text as the reason for the
        // refusal.
        auto add = Get("/add.php?leaderboard=words&username=" + id + "&student=1&student_name=" + name +
                       "&country=x&avatar=x&score=5&hash=" +
                       learning::LeaderboardScripts::ScoreHash("words", id, "5", kSecret));
        ASSERT_TRUE(add);
        EXPECT_EQ(add->status, 400) << name;
        EXPECT_NE(add->body.find("error"), std::string::npos);
        auto progress = Get("/updateProgress.php?username=" + id + "&student=1&points=1&course=" + name + "&progress=");
        EXPECT_EQ(progress->status, 400) << name;
    }
    // In an account form the answer is a text the client maps, as every account answer is.
    EXPECT_EQ(Upload(id, {{"country", std::string("No\0rway", 7)}}), "error: a value holds a NUL byte or is not UTF-8 text");
    EXPECT_EQ(Upload(id, {{"country", "\xFF"}}), "error: a value holds a NUL byte or is not UTF-8 text");
    // A refused form leaves the stored value as it was.
    EXPECT_EQ(ValueOf(Download(id), "country"), "Norway");
    EXPECT_EQ(Json(Get("/all2.php?leaderboard=words&start=0&limit=5"))["count"], 0);
}

}  // namespace
}  // namespace service_test
