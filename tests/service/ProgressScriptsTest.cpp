/*
 * Drives the progress scripts over HTTP against a freshly started service. A test calls Start,
 * then uploads through UpdateProgress and reads the records back from getProgress.php, whose reply
 * carries a count and an array under results.values. Start has to come first because it creates
 * the client that Get sends through. Between them the tests pin down what is stored, what is
 * filled in from the account, and which requests are refused without touching a stored record.
 */
#include "tests/service/ServiceFixture.h"

namespace service_test {
namespace {

// The device's seven texts of a student, joined as the progress upload joins them.
std::string CourseText(const std::vector<std::string>& texts) {
    std::string out;
    // The bar goes before each text but the first, and an empty text keeps its place: "a", "", "b"
    // gives "a||b".
    for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? "|" : "") + texts[i];
    return out;
}

class ServiceProgress : public ServiceFixture {
protected:
    // Account and student go into the query unescaped, so pass plain ids and digits. The course
    // has to be escaped, as its bars are not allowed to stand raw in an address.
    httplib::Result UpdateProgress(const std::string& account, const std::string& student, int points,
                                   const std::string& course, const std::string& progress) {
        return Get("/updateProgress.php?username=" + account + "&student=" + student +
                   "&points=" + ClientEscape(std::to_string(points)) + "&course=" + ClientEscape(course) +
                   "&progress=" + ClientEscape(progress));
    }
};

TEST_F(ServiceProgress, ProgressComesBackOneRecordPerStudentWithItsArrays) {
    Start();
    const std::string id = RegisterParent("Mona", "mona@example.org", "pw");
    // The bar and the quotes inside the second array show that such characters survive both the
    // escaping and the JSON round trip.
    const std::string arrays =
        R"({"values":[{"type":"System.Single","values":["1","0.5","0.25","0"]},{"type":"System.String","values":["a|b","c \"d\""]}]})";
    // Student 2 is uploaded before student 1, yet student 1 is expected first below, so the reply
    // cannot simply follow the order of uploads.
    ASSERT_EQ(UpdateProgress(id, "2", 40, CourseText({"b@x.org", "Ben", "Peru", "3,3,3,3,3", "75", "4", "1"}),
                             R"({"values":[]})")->status, 200);
    auto saved = UpdateProgress(id, "1", 120, CourseText({"a@x.org", "Ann", "Chile", "1,1,1,1,1", "50", "3", "2"}), arrays);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, 200);
    EXPECT_NE(saved->body.find("success"), std::string::npos);

    auto container = Json(Get("/getProgress.php?username=" + id));
    EXPECT_EQ(container["count"], 2);
    const auto& values = container["results"]["values"];
    ASSERT_EQ(values.size(), 2u);
    const auto& ann = values[0];
    EXPECT_EQ(ann["acount_id"], id);
    EXPECT_EQ(ann["student"], "1");
    // Numbers come back as texts: the 120 sent as an int is expected as "120".
    EXPECT_EQ(ann["points"], "120");
    EXPECT_EQ(ann["email"], "a@x.org");
    EXPECT_EQ(ann["student_name"], "Ann");
    EXPECT_EQ(ann["country"], "Chile");
    EXPECT_EQ(ann["avatar"], "1,1,1,1,1");
    EXPECT_EQ(ann["progress_total"], "50");
    EXPECT_EQ(ann["badges_total"], "3");
    EXPECT_EQ(ann["certificates_total"], "2");
    // Both sides are parsed JSON, so spacing and the order of keys do not matter.
    EXPECT_EQ(ann["progress"], nlohmann::json::parse(arrays));
    EXPECT_FALSE(ann["last_update"].get<std::string>().empty());
    EXPECT_EQ(values[1]["student"], "2");
    EXPECT_EQ(values[1]["points"], "40");

    // Uploading again replaces the student's record.
    ASSERT_EQ(UpdateProgress(id, "1", 130, CourseText({"a@x.org", "Ann", "Chile", "1,1,1,1,1", "55", "5", "2"}),
                             R"({"values":[]})")->status, 200);
    auto again = Json(Get("/getProgress.php?username=" + id));
    EXPECT_EQ(again["count"], 2);
    EXPECT_EQ(again["results"]["values"][0]["points"], "130");
    // The first upload held two arrays and this one none, so a merge of old and new progress would
    // show here.
    EXPECT_EQ(again["results"]["values"][0]["progress"]["values"].size(), 0u);

    // The badge total is what the leaderboard shows beside the student.
    auto entry = Json(PostScore("words", id, "1", "Ann", 10));
    // 5 is the sixth text of the second upload; the first upload had 3 there, so a stale total
    // would fail.
    EXPECT_EQ(entry["badge"], 5);
}

TEST_F(ServiceProgress, TextsTheDeviceLeftEmptyComeFromTheAccount) {
    Start();
    const std::string id = RegisterParent("Mona", "mona@example.org", "pw");
    ASSERT_EQ(UpdateProgress(id, "2", 0, "", "")->status, 200);
    // This must be a copy: the parsed reply is a temporary, and a reference into it would dangle
    // after this line.
    auto ben = Json(Get("/getProgress.php?username=" + id))["results"]["values"][0];
    EXPECT_EQ(ben["email"], "mona@example.org");
    // RegisterParent names student 2 Ben with avatar 2,2,2,2,2 and sets the country to Norway; the
    // email is the one passed to it.
    EXPECT_EQ(ben["student_name"], "Ben");
    EXPECT_EQ(ben["country"], "Norway");
    EXPECT_EQ(ben["avatar"], "2,2,2,2,2");
    EXPECT_EQ(ben["progress_total"], "0");
    EXPECT_EQ(ben["badges_total"], "0");
    EXPECT_EQ(ben["certificates_total"], "0");
    EXPECT_EQ(ben["progress"], nlohmann::json::parse(R"({"values":[]})"));
}

TEST_F(ServiceProgress, AccountsWithoutUploadsAnswerAnEmptyContainer) {
    Start();
    const std::string id = RegisterParent("Mona", "mona@example.org", "pw");
    // Three kinds of caller: a registered account without uploads, a number that was not
    // registered here, and a text that is no number.
    for (const std::string& who : {id, std::string("4242"), std::string("not-an-id")}) {
        auto container = Json(Get("/getProgress.php?username=" + who));
        EXPECT_EQ(container["count"], 0) << who;
        EXPECT_EQ(container["results"]["values"].size(), 0u) << who;
    }
}

TEST_F(ServiceProgress, BadUploadsAreRefusedAndLoseNothing) {
    Start();
    // No account 7 was registered and the course has two texts instead of seven; the upload is
    // accepted all the same.
    ASSERT_EQ(UpdateProgress("7", "1", 5, "a|b", R"({"values":[]})")->status, 200);
    struct Case {
        std::string what, query;
    };
    // The queries are already escaped: %7Bnope is "{nope" and %5B%5D is "[]". An empty progress is
    // not what gets the later cases refused, since the test above has it accepted.
    for (const Case& c : std::vector<Case>{
             {"progress that is no JSON", "/updateProgress.php?username=7&student=1&points=1&course=x&progress=%7Bnope"},
             {"progress that is no object", "/updateProgress.php?username=7&student=1&points=1&course=x&progress=%5B%5D"},
             {"numbers where texts belong", "/updateProgress.php?username=7&student=1&points=1&course=x&progress="
                                            "%7B%22values%22%3A%5B%7B%22type%22%3A%22System.Single%22%2C%22values%22%3A%5B1%5D%7D%5D%7D"},
             {"values that are a text", "/updateProgress.php?username=7&student=1&points=1&course=x&progress="
                                        "%7B%22values%22%3A%22x%22%7D"},
             {"points that are no number", "/updateProgress.php?username=7&student=1&points=many&course=x&progress="},
             {"no student", "/updateProgress.php?username=7&points=1&course=x&progress="},
             {"no account", "/updateProgress.php?student=1&points=1&course=x&progress="},
             {"course without account", "/updateCourse.php?live=x"},
             {"progress download without account", "/getProgress.php"},
         }) {
        auto res = Get(c.query);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, 400) << c.what;
        EXPECT_NE(res->body.find("error"), std::string::npos) << c.what;
    }
    // The bad uploads carry points=1 or no number at all, so the 5 stored before them proves that
    // none replaced the record.
    auto kept = Json(Get("/getProgress.php?username=7"))["results"]["values"];
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["points"], "5");
}

TEST_F(ServiceProgress, CourseUploadsAreAccepted) {
    Start();
    auto res = Get("/updateCourse.php?username=7&live=" + ClientEscape("A|^|B|^|"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->body.find("success"), std::string::npos);
    // A second upload for the same account must be accepted too, not refused as a duplicate.
    EXPECT_EQ(Get("/updateCourse.php?username=7&live=" + ClientEscape("C"))->status, 200);
}

}  // namespace
}  // namespace service_test
