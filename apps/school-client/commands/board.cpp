// school-client [--service URL] board [--secret S] <command> [--json]
//
// Runs one operation of the leaderboard and progress client against the learning service and
// prints what its callback brought. Exit status: 0 with a result, 1 with nothing, 2 for wrong
// usage.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "accounts/Kelm_Credentials.h"
#include "apps/school-client/ClientLoop.h"
#include "apps/school-client/CommandRegistry.h"
#include "engine/data/Json.h"
#include "engine/data/Numbers.h"
#include "engine/routine/Routine.h"
#include "progress/LeaderboardController.h"

namespace {

using pellowen::LeaderboardController;

constexpr double kReplyTimeoutSeconds = 120;
constexpr const char* kSecretVariable = "SCHOOL_LEADERBOARD_SECRET";

constexpr const char* kUsage =
    "usage: school-client [--service URL] board [--secret S] <command> [--json]\n"
    "  post LEADERBOARD USERNAME STUDENT STUDENT_NAME COUNTRY AVATAR SCORE\n"
    "  get LEADERBOARD USERNAME STUDENT\n"
    "  page LEADERBOARD START LIMIT\n"
    "  course ACCOUNT_ID COURSE\n"
    "  progress ACCOUNT_ID STUDENT POINTS COURSE PROGRESS\n"
    "  fetch-progress ACCOUNT_ID\n"
    "  refresh ACCOUNT_ID\n"
    "The secret (needed by post) may also come from SCHOOL_LEADERBOARD_SECRET, the service address\n"
    "from SCHOOL_SERVICE_URL. Arguments after \"--\" are never read as options.\n";

int Usage(const std::string& why) {
    std::fprintf(stderr, "school-client board: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// What a callback brought: the JSON of the parsed record (or "ok") and a text for a person.
struct Outcome {
    nlohmann::ordered_json json;
    std::string text;
};

std::string Row(const std::vector<std::string>& cells, const std::vector<size_t>& widths) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        std::string cell = cells[i];
        if (i + 1 < cells.size() && cell.size() < widths[i]) cell.append(widths[i] - cell.size(), ' ');
        line += (i ? "  " : "") + cell;
    }
    return line + "\n";
}

std::string DescribeScore(const pellowen::Score& s) {
    return s.ToString() + "\nposition " + std::to_string(s.position) + ", badges " + std::to_string(s.badge) +
           ", student " + s.student + " \"" + s.studentName + "\", country " + s.country + "\n";
}

std::string DescribePage(const pellowen::Leaderboard& page) {
    const std::vector<std::string> header = {"#", "position", "score", "badge", "account", "student", "name", "country"};
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < page.resultList.size(); ++i) {
        const auto& e = page.resultList[i];
        rows.push_back({std::to_string(i + 1), std::to_string(e.position), std::to_string(e.score),
                        std::to_string(e.badge), e.username, e.student, e.studentName, e.country});
    }
    std::vector<size_t> widths(header.size());
    for (size_t c = 0; c < header.size(); ++c) {
        widths[c] = header[c].size();
        for (const auto& row : rows) widths[c] = std::max(widths[c], row[c].size());
    }
    std::string out = "leaderboard \"" + page.leaderboard + "\": " + std::to_string(page.resultList.size()) +
                      " entries on this page, " + std::to_string(page.count) + " in all\n";
    out += Row(header, widths);
    for (const auto& row : rows) out += Row(row, widths);
    return out;
}

std::string DescribeProgress(const pellowen::ProgressContainer& container) {
    std::string out = std::to_string(container.results.values.size()) + " student(s)\n";
    for (const auto& p : container.results.values) {
        out += "student " + p.student + " \"" + p.student_name + "\": points " + p.points + ", progress " +
               p.progress_total + ", badges " + p.badges_total + ", certificates " + p.certificates_total +
               ", last update " + p.last_update + "\n";
        for (size_t k = 0; k < p.progress.values.size(); ++k) {
            const auto& array = p.progress.values[k];
            out += "  array " + std::to_string(k + 1) + " (" + (array.type.empty() ? "no values" : array.type) + "):";
            for (const auto& v : array.values) out += " " + v;
            out += "\n";
        }
    }
    return out;
}

template <class Record>
std::function<bool(std::optional<Record>)> Keep(std::optional<Outcome>& into, std::string (*describe)(const Record&),
                                                bool& called) {
    return [&into, describe, &called](std::optional<Record> record) {
        called = true;
        if (record) into = Outcome{engine::data::ToJsonValue(*record), describe(*record)};
        return true;
    };
}

LeaderboardController::OkCallback KeepOk(std::optional<Outcome>& into, bool& called) {
    return [&into, &called](std::optional<std::string> ok) {
        called = true;
        if (ok) into = Outcome{*ok, *ok + "\n"};
        return true;
    };
}

std::optional<int32_t> Int(const std::string& text) { return engine::data::ParseInt32(text); }

int Board(const std::vector<std::string>& args) {
    std::optional<std::string> secret;
    bool json = false;
    std::vector<std::string> words;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A negative number ("-7") is an argument, not an option.
        const bool looksLikeOption = a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1]));
        if (optionsEnded || !looksLikeOption) {
            words.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "--json") {
            json = true;
        } else if (a == "--secret") {
            if (i + 1 >= args.size()) return Usage("--secret needs a value");
            secret = args[++i];
        } else if (a.rfind("--secret=", 0) == 0) {
            secret = a.substr(9);
        } else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            return Usage("unknown option " + a);
        }
    }
    if (words.empty()) return Usage("which command?");
    if (!secret) {
        if (const char* fromEnvironment = std::getenv(kSecretVariable)) secret = fromEnvironment;
    }
    std::string url = school::ClientOptions::Current().serviceUrl;
    if (url.empty()) url = Kelm_Credentials::phpScriptsLocation();

    const std::string command = words[0];
    const std::vector<std::string> a(words.begin() + 1, words.end());
    struct Shape {
        const char* name;
        size_t arguments;
    };
    static const Shape shapes[] = {{"post", 7},     {"get", 3},           {"page", 3},   {"course", 2},
                                   {"progress", 5}, {"fetch-progress", 1}, {"refresh", 1}};
    const Shape* shape = nullptr;
    for (const Shape& s : shapes)
        if (command == s.name) shape = &s;
    if (!shape) return Usage("unknown command '" + command + "'");
    if (a.size() != shape->arguments)
        return Usage(command + " takes " + std::to_string(shape->arguments) + " argument(s), not " +
                     std::to_string(a.size()));
    if (url.empty()) return Usage("no service address: give --service URL or set SCHOOL_SERVICE_URL");
    if (command == "post" && (!secret || secret->empty()))
        return Usage("post needs the leaderboard secret: --secret S or SCHOOL_LEADERBOARD_SECRET");

    // The other operations never use the secret, so they run without one.
    LeaderboardController::Setup(secret.value_or(""), url);

    std::optional<Outcome> outcome;
    bool called = false;
    engine::Routine routine;
    if (command == "post") {
        auto score = Int(a[6]);
        if (!score) return Usage("SCORE must be a whole number, not '" + a[6] + "'");
        routine = LeaderboardController::PostScore(a[0], a[1], a[2], a[3], a[4], a[5], *score,
                                                   Keep<pellowen::Score>(outcome, DescribeScore, called));
    } else if (command == "get") {
        routine = LeaderboardController::GetUserScore(a[0], a[1], a[2],
                                                      Keep<pellowen::Score>(outcome, DescribeScore, called));
    } else if (command == "page") {
        auto start = Int(a[1]);
        auto limit = Int(a[2]);
        if (!start || !limit) return Usage("START and LIMIT must be whole numbers");
        routine = LeaderboardController::GetLeaderboardScores(
            a[0], *start, *limit, Keep<pellowen::Leaderboard>(outcome, DescribePage, called));
    } else if (command == "course") {
        routine = LeaderboardController::UpadteCourse(a[0], a[1], KeepOk(outcome, called));
    } else if (command == "progress") {
        auto points = Int(a[2]);
        if (!points) return Usage("POINTS must be a whole number, not '" + a[2] + "'");
        routine = LeaderboardController::UpadteProgress(a[0], a[1], *points, a[3], a[4], KeepOk(outcome, called));
    } else if (command == "fetch-progress") {
        routine = LeaderboardController::GetProgress(
            a[0], Keep<pellowen::ProgressContainer>(outcome, DescribeProgress, called));
    } else {
        routine = LeaderboardController::UpdateInfo(a[0], KeepOk(outcome, called));
    }

    const engine::RoutineHandle running = engine::StartDetachedRoutine(std::move(routine));
    if (!school::RunFramesUntil([&] { return called; }, kReplyTimeoutSeconds)) {
        engine::StopRoutine(running);
        std::fprintf(stderr, "school-client board: no reply within %.0f seconds\n", kReplyTimeoutSeconds);
    }

    if (json) {
        const nlohmann::ordered_json result = outcome ? outcome->json : nlohmann::ordered_json(nullptr);
        std::printf("{\"result\": %s}\n", result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    } else if (outcome) {
        std::fputs(outcome->text.c_str(), stdout);
    } else {
        std::fputs("nothing came back\n", stderr);
    }
    return outcome ? 0 : 1;
}

const school::CommandRegistrar registrar{"board", "leaderboard, course and progress requests", Board};

}  // namespace
