/*
 * Sends GET requests to the service's scripts, waits for each reply inside a routine and hands the
 * parsed record, or nothing, to the caller's callback. The operations follow one path: leave early
 * without an instance, build the address, wait, test the request, parse the body where it matters,
 * record the outcome and call back. They share two pieces of process-wide state: the single
 * instance with its base address and secret, and one text for the latest failure. Setup has to run
 * before an operation can send. The outcome is recorded before the callback runs, so a callback
 * can read LastFailure about its own operation.
 */
#include "progress/LeaderboardController.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/data/Digest.h"
#include "engine/web/PercentEncoding.h"
#include "engine/web/Request.h"

namespace pellowen {

namespace {

// Every value goes into the query escaped. For the account ids, slots and leaderboard names the
// service uses this changes no byte; a value holding "&", "=", "#" or "%" would otherwise add
// parameters of its own or reach the service altered.
std::string Q(std::string_view value) { return engine::web::PercentEncoding::QueryValue().Encode(value); }

// A case-sensitive search of the whole body, for replies that came through but carry the service's
// error text instead of a record.
bool HasErrorMarker(const std::string& body) { return body.find("error") != std::string::npos; }

// The first line of a reply body, short enough for one line of a message.
std::string BodyLine(const std::string& body) {
    // Without a line break the search gives npos and substr keeps the whole body. A body that
    // starts with a line break gives an empty line, which Of leaves out.
    std::string line = body.substr(0, body.find_first_of("\r\n"));
    constexpr size_t kLongest = 300;
    // A 450-byte line becomes its first 300 bytes plus the dots, 303 in all; one of exactly 300
    // stays whole.
    if (line.size() > kLongest) line = line.substr(0, kLongest) + "...";
    return line;
}

// The one text shared by all operations, built on first use. Operations that overlap overwrite
// each other's outcome, so it tells of whichever ended last.
std::string& LastFailureText() {
    static std::string text;
    return text;
}

struct FailureNote {
    static void Set(std::string why) { LastFailureText() = std::move(why); }
    static void Clear() { LastFailureText().clear(); }
    static void NotSetUp() { Set("the leaderboard client is not set up"); }
    // A request that failed, or whose body holds the service's error text.
    static void Of(const engine::web::Request& request) {
        // A request that went through has no reason of its own, so the body line then stands
        // alone. Reason "R" with body "B" gives "R: B"; with neither, the fixed text keeps the
        // result from being empty, which would read as success.
        std::string why = request.Failed() ? request.Error() : std::string();
        const std::string body = BodyLine(request.Text());
        if (!body.empty()) why += (why.empty() ? "" : ": ") + body;
        Set(why.empty() ? "the request failed" : why);
    }
    static void Unreadable(const std::string& error) { Set("the reply could not be read: " + error); }
};

}  // namespace

std::unique_ptr<LeaderboardController> LeaderboardController::_instance;
// The reference is to the shared text itself, so its content changes with the next operation that
// ends; copy it to keep it.
const std::string& LeaderboardController::LastFailure() { return LastFailureText(); }

LeaderboardController::LeaderboardController(std::string secret, std::string url)
    : _secretKey(std::move(secret)), _serverURL(std::move(url)) {}

LeaderboardController& LeaderboardController::Setup(std::string secret, std::string url) {
    // The constructor is private, which rules out make_unique. Once an instance exists, both
    // arguments are dropped.
    if (!_instance) _instance.reset(new LeaderboardController(std::move(secret), std::move(url)));
    return *_instance;
}

LeaderboardController* LeaderboardController::Instance() { return _instance.get(); }

void LeaderboardController::Forget() { _instance.reset(); }

std::string LeaderboardController::ScoreHash(const std::string& leaderboard, const std::string& username,
                                             int32_t score) const {
    // The parts are joined in this order without separators: board "abc", user "u1" and score 40
    // hash "abcu140" followed by the secret. The raw values go in here, while the query carries
    // them escaped.
    return engine::data::Md5Hex(leaderboard + username + std::to_string(score) + _secretKey);
}

// The parameters are taken by value because the routine outlives the call that starts it: its
// frame keeps the copies across the wait, where references could dangle.
engine::Routine LeaderboardController::PostScore(std::string leaderboard, std::string username, std::string student,
                                                 std::string student_name, std::string country, std::string avatar,
                                                 int32_t score, ScoreCallback callback) {
    if (!_instance) {
        FailureNote::NotSetUp();
        callback(std::nullopt);
        co_return;
    }
    // The instance is read only while the address is built. After the wait the routine uses just
    // its own request and callback, so a Forget in between does not disturb it.
    auto request = engine::web::Request::Get(
        _instance->_serverURL + "/add.php?leaderboard=" + Q(leaderboard) + "&username=" + Q(username) +
        "&student=" + Q(student) + "&student_name=" + Q(student_name) + "&country=" + Q(country) +
        "&avatar=" + Q(avatar) + "&score=" + std::to_string(score) +
        "&hash=" + _instance->ScoreHash(leaderboard, username, score));
    co_await engine::Until(request.EndedCondition());
    if (request.Failed()) {
        engine::Log::Error("There was an error posting the high score: " + request.Error());
        FailureNote::Of(request);
        callback(std::nullopt);
        co_return;
    }
    // There is no marker test here: a reply that came through counts as posted if it parses as a
    // Score, otherwise the parse error becomes the reason.
    auto entry = Score::GetInstance(request.Text());
    if (!entry) {
        engine::Log::Error("There was an error posting the high score: " + entry.error());
        FailureNote::Unreadable(entry.error());
        callback(std::nullopt);
        co_return;
    }
    // Cleared on success, so that a reason left by an earlier operation is not taken for this
    // one's.
    FailureNote::Clear();
    callback(std::move(*entry));
}

engine::Routine LeaderboardController::GetUserScore(std::string leaderboard, std::string username,
                                                    std::string student, ScoreCallback callback) {
    if (!_instance) {
        FailureNote::NotSetUp();
        callback(std::nullopt);
        co_return;
    }
    auto request = engine::web::Request::Get(_instance->_serverURL + "/get.php?leaderboard=" + Q(leaderboard) +
                                             "&username=" + Q(username) + "&student=" + Q(student));
    co_await engine::Until(request.EndedCondition());
    // Silent on purpose: a student without an entry yet is the common case, not a fault.
    if (request.Failed() || HasErrorMarker(request.Text())) {
        FailureNote::Of(request);
        callback(std::nullopt);
        co_return;
    }
    auto entry = Score::GetInstance(request.Text());
    if (!entry) {
        FailureNote::Unreadable(entry.error());
        callback(std::nullopt);
        co_return;
    }
    FailureNote::Clear();
    callback(std::move(*entry));
}

engine::Routine LeaderboardController::GetLeaderboardScores(std::string leaderboard, int32_t start, int32_t limit,
                                                            LeaderboardCallback callback) {
    if (!_instance) {
        FailureNote::NotSetUp();
        callback(std::nullopt);
        co_return;
    }
    auto request = engine::web::Request::Get(_instance->_serverURL + "/all2.php?leaderboard=" + Q(leaderboard) +
                                             "&start=" + std::to_string(start) + "&limit=" + std::to_string(limit));
    co_await engine::Until(request.EndedCondition());
    if (request.Failed()) {
        engine::Log::Error("There was an error getting the high score: " + request.Error());
        FailureNote::Of(request);
        callback(std::nullopt);
        co_return;
    }
    // One unreadable entry fails the page as a whole, while an empty result text gives a page
    // without entries and counts as success.
    auto page = Leaderboard::GetInstance(request.Text());
    if (!page) {
        engine::Log::Error("There was an error getting the high score: " + page.error());
        FailureNote::Unreadable(page.error());
        callback(std::nullopt);
        co_return;
    }
    FailureNote::Clear();
    callback(std::move(*page));
}

namespace {

// The three uploads answer "ok" once the service took the request; their bodies carry nothing
// the client reads.
engine::Routine SendAndAcknowledge(std::string address, LeaderboardController::OkCallback callback) {
    auto request = engine::web::Request::Get(std::move(address));
    co_await engine::Until(request.EndedCondition());
    // Only the request's own outcome decides. Nothing is logged here, so the reason is found in
    // LastFailure alone.
    if (request.Failed()) {
        FailureNote::Of(request);
        callback(std::nullopt);
        co_return;
    }
    FailureNote::Clear();
    callback(std::string("ok"));
}

}  // namespace

engine::Routine LeaderboardController::UpadteCourse(std::string accountid, std::string course, OkCallback callback) {
    if (!_instance) {
        FailureNote::NotSetUp();
        callback(std::nullopt);
        co_return;
    }
    // Waiting on the inner routine keeps this one running until the callback has been called. The
    // callback can be moved because this path does not use it again.
    co_await SendAndAcknowledge(
        _instance->_serverURL + "/updateCourse.php?username=" + Q(accountid) + "&live=" + Q(course),
        std::move(callback));
}

engine::Routine LeaderboardController::UpadteProgress(std::string accountid, std::string student, int32_t points,
                                                      std::string course, std::string progress, OkCallback callback) {
    if (!_instance) {
        FailureNote::NotSetUp();
        callback(std::nullopt);
        co_return;
    }
    co_await SendAndAcknowledge(_instance->_serverURL + "/updateProgress.php?username=" + Q(accountid) +
                                    "&student=" + Q(student) + "&points=" + Q(std::to_string(points)) +
                                    "&course=" + Q(course) + "&progress=" + Q(progress),
                                std::move(callback));
}

engine::Routine LeaderboardController::GetProgress(std::string accountid, ProgressCallback callback) {
    if (!_instance) {
        FailureNote::NotSetUp();
        callback(std::nullopt);
        co_return;
    }
    auto request = engine::web::Request::Get(_instance->_serverURL + "/getProgress.php?username=" + Q(accountid));
    co_await engine::Until(request.EndedCondition());
    // Logged ahead of the test, so the reply text reaches the log for failed reads too.
    engine::Log::Info("Finish Get Progress: " + request.Text());
    if (request.Failed() || HasErrorMarker(request.Text())) {
        engine::Log::Error("There was an error getting the progress: " + request.Error());
        FailureNote::Of(request);
        callback(std::nullopt);
        co_return;
    }
    auto container = ProgressContainer::GetInstance(request.Text());
    if (!container) {
        engine::Log::Error("There was an error getting the progress: " + container.error());
        FailureNote::Unreadable(container.error());
        callback(std::nullopt);
        co_return;
    }
    FailureNote::Clear();
    callback(std::move(*container));
}

engine::Routine LeaderboardController::UpdateInfo(std::string accountid, OkCallback callback) {
    if (!_instance) {
        FailureNote::NotSetUp();
        callback(std::nullopt);
        co_return;
    }
    engine::Log::Info("UpdateInfo");
    co_await SendAndAcknowledge(_instance->_serverURL + "/update.php?user=" + Q(accountid), std::move(callback));
}

}  // namespace pellowen
