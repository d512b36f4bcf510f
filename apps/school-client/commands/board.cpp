// school-client [--service URL] board [--secret S] <command> [--json]
//
// Runs one operation of the leaderboard and progress client against the learning service and
// prints what its callback brought. Exit status: 0 with a result, 1 with nothing (the reason on
// stderr), 2 for wrong usage.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "accounts/Kelm_Credentials.h"
#include "apps/school-client/ClientLoop.h"
#include "apps/school-client/CommandRegistry.h"
#include "engine/data/Json.h"
#include "engine/routine/Routine.h"
#include "progress/LeaderboardController.h"
#include "world/AvatarPictures.h"

namespace {

using pellowen::LeaderboardController;

// Turns one subcommand into one request to the learning service and prints the reply. Define
// registers the subcommands, which all fill a single shared BoardOptions while the command line is
// parsed; the chosen one then has Run called with its name. Run settles the secret and the
// address, sets up LeaderboardController, starts the matching routine and waits until its callback
// has fired or the wait gives up. Keep and KeepOk build those callbacks, which store an Outcome
// holding both output forms, and Run prints one of them and derives the exit status from whether
// an Outcome exists.
constexpr const char* kSecretVariable = "SCHOOL_LEADERBOARD_SECRET";

// The notes under the help, each where it applies (the board's own help has them all).
constexpr const char* kCourseNote =
    "COURSE is the text of a student's course slots, \"|\" between them: e-mail, student name,\n"
    "country, avatar code, progress total, badges total, certificates total (for example\n"
    "\"ann@example.com|Ann|France|1,2,3,4,5|40|2|1\"); the devices' course files join their texts\n"
    "with \"|^|\".\n";
constexpr const char* kProgressNote =
    "PROGRESS is the student's progress as compact JSON: {\"values\":[{\"type\":\"System.String\",\n"
    "\"values\":[\"...\"]}, ...]}, one container of texts per progress array.\n";
constexpr const char* kSecretNote = "The secret may also come from SCHOOL_LEADERBOARD_SECRET.\n";
constexpr const char* kServiceNote = "The service address may also come from SCHOOL_SERVICE_URL.\n";
constexpr const char* kArgumentsNote =
    "Arguments after \"--\" are never read as options; a negative number is an argument.\n";

std::string Notes(std::initializer_list<const char*> notes) {
    std::string out;
    for (const char* n : notes) out += n;
    return out;
}

// What a callback brought: the JSON of the parsed record (or "ok") and a text for a person.
struct Outcome {
    nlohmann::ordered_json json;
    std::string text;
};

// Joins the cells with two blanks after padding each to its column's width, counted in bytes.
// Cells "1", "20" with widths 3, 8 give "1", two blanks of padding, two of separator, then "20".
// The last cell stays unpadded, so lines carry no trailing fill.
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
    const auto entries = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); };
    std::string out = "leaderboard \"" + page.leaderboard + "\": " + entries(page.resultList.size()) +
                      " on this page, " + std::to_string(page.count) + " in all\n";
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
            // An array with an empty type is still listed, as "no values", so the numbering
            // matches the array's place in the progress.
            out += "  array " + std::to_string(k + 1) + " (" + (array.type.empty() ? "no values" : array.type) + "):";
            for (const auto& v : array.values) out += " " + v;
            out += "\n";
        }
    }
    return out;
}

// Builds the callback for operations that bring a parsed record. It sets called even when the
// record is absent, which lets Run tell an empty reply from no reply. It holds references to Run's
// locals, so it must not be invoked after Run returns.
template <class Record>
std::function<bool(std::optional<Record>)> Keep(std::optional<Outcome>& into, std::string (*describe)(const Record&),
                                                bool& called) {
    return [&into, describe, &called](std::optional<Record> record) {
        called = true;
        // Both forms are made here because the record belongs to the callback's parameter and is
        // gone once it returns.
        if (record) into = Outcome{engine::data::ToJsonValue(*record), describe(*record)};
        return true;
    };
}

// Counterpart of Keep for operations that answer with a plain text: the JSON form is that text as
// a JSON string, so a reply of ok prints as {"result": "ok"}.
LeaderboardController::OkCallback KeepOk(std::optional<Outcome>& into, bool& called) {
    return [&into, &called](std::optional<std::string> ok) {
        called = true;
        if (ok) into = Outcome{*ok, *ok + "\n"};
        return true;
    };
}


// One instance serves all subcommands; this works because exactly one of them is required per run,
// so no two fill it together.
struct BoardOptions {
    std::optional<std::string> secret;
    bool json = false;
    std::vector<std::string> a;  // the subcommand's arguments, in order
    // number1 is SCORE, START or POINTS depending on the subcommand; number2 is used only for
    // LIMIT.
    int32_t number1 = 0, number2 = 0;
};

int Run(const std::string& command, const BoardOptions& o) {
    std::optional<std::string> secret = o.secret;
    if (!secret) {
        if (const char* fromEnvironment = std::getenv(kSecretVariable)) secret = fromEnvironment;
    }
    std::string url = school::ClientOptions::Current().serviceUrl;
    if (url.empty()) url = Kelm_Credentials::phpScriptsLocation();
    if (url.empty()) return school::UsageError("no service address: give --service URL or set SCHOOL_SERVICE_URL");
    if (command == "post" && (!secret || secret->empty()))
        return school::UsageError("post needs the leaderboard secret: --secret S or SCHOOL_LEADERBOARD_SECRET");
    // A code the avatar cannot show would reach every board and list that shows the entry; an
    // empty one is a student without an avatar.
    if (command == "post" && o.a.size() > 5 && !o.a[5].empty())
        if (const std::string problem = Tovak::Quadrel::AvatarPictures::Problem(o.a[5]); !problem.empty())
            return school::UsageError("post: AVATAR: " + problem);

    // The other operations never use the secret, so they run without one.
    LeaderboardController::Setup(secret.value_or(""), url);

    const auto& a = o.a;
    std::optional<Outcome> outcome;
    bool called = false;
    engine::Routine routine;
    if (command == "post") {
        routine = LeaderboardController::PostScore(a[0], a[1], a[2], a[3], a[4], a[5], o.number1,
                                                   Keep<pellowen::Score>(outcome, DescribeScore, called));
    } else if (command == "get") {
        routine = LeaderboardController::GetUserScore(a[0], a[1], a[2],
                                                      Keep<pellowen::Score>(outcome, DescribeScore, called));
    } else if (command == "page") {
        routine = LeaderboardController::GetLeaderboardScores(
            a[0], o.number1, o.number2, Keep<pellowen::Leaderboard>(outcome, DescribePage, called));
    } else if (command == "course") {
        routine = LeaderboardController::UpadteCourse(a[0], a[1], KeepOk(outcome, called));
    } else if (command == "progress") {
        routine = LeaderboardController::UpadteProgress(a[0], a[1], o.number1, a[2], a[3], KeepOk(outcome, called));
    } else if (command == "fetch-progress") {
        routine = LeaderboardController::GetProgress(
            a[0], Keep<pellowen::ProgressContainer>(outcome, DescribeProgress, called));
    } else {
        routine = LeaderboardController::UpdateInfo(a[0], KeepOk(outcome, called));
    }

    const engine::RoutineHandle running = engine::StartDetachedRoutine(std::move(routine));
    const bool replied = school::AwaitReply([&] { return called; });
    if (!replied) engine::StopRoutine(running);

    if (o.json) {
        const nlohmann::ordered_json result = outcome ? outcome->json : nlohmann::ordered_json(nullptr);
        std::printf("{\"result\": %s}\n", result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    } else if (outcome) {
        std::fputs(outcome->text.c_str(), stdout);
    }
    if (outcome) return 0;
    if (!replied) return 1;  // the time-out is said already
    const std::string& why = LeaderboardController::LastFailure();
    return school::Fail("board " + command + ": nothing came back" + (why.empty() ? "" : ": " + why));
}

void Define(CLI::App& app) {
    auto options = std::make_shared<BoardOptions>();
    app.require_subcommand(1);
    app.footer(Notes({kCourseNote, kProgressNote, kSecretNote, kServiceNote, kArgumentsNote}));
    app.add_option("--secret", options->secret, "the leaderboard secret that signs score posts");
    app.add_flag("--json", options->json, "print the result as one line of JSON");

    auto leaf = [&app, options](const std::string& name, const std::string& summary,
                                const std::vector<std::pair<std::string, std::string>>& texts,
                                const std::string& notes) {
        CLI::App* sub = app.add_subcommand(name, summary);
        sub->footer(notes);
        for (const auto& [label, help] : texts) {
            // Each argument is its own slot of the shared list, filled in command-line order.
            sub->add_option_function<std::string>(
                   label, [options](const std::string& value) { options->a.push_back(value); }, help)
                ->required();
        }
        sub->callback([options, name] { school::Choose([options, name] { return Run(name, *options); }); });
        return sub;
    };

    CLI::App* post = leaf("post", "post a student's score; prints the entry as the board now holds it",
                          {{"LEADERBOARD", "the leaderboard's name"},
                           {"USERNAME", "the account id"},
                           {"STUDENT", "the student's slot, 1 to 5"},
                           {"STUDENT_NAME", "the student's name"},
                           {"COUNTRY", "the student's country, as the board shows it (the app sends the account's "
                                       "country name, for example \"France\")"},
                           {"AVATAR", "the avatar code: five digits from 0 to 6 with commas between, or empty for "
                                      "none"}},
                          Notes({kSecretNote, kServiceNote, kArgumentsNote}));
    post->add_option("SCORE", options->number1, "the score, a whole number")->required();

    leaf("get", "one student's entry", {{"LEADERBOARD", "the leaderboard's name"}, {"USERNAME", "the account id"},
                                        {"STUDENT", "the student's slot"}},
         kServiceNote);

    CLI::App* page = leaf("page", "a page of a leaderboard, best first", {{"LEADERBOARD", "the leaderboard's name"}},
                          Notes({kServiceNote, kArgumentsNote}));
    page->add_option("START", options->number1, "the first entry, counted from 0")->required();
    page->add_option("LIMIT", options->number2, "how many entries")->required();

    leaf("course", "upload a student's course text", {{"ACCOUNT_ID", "the account id"}, {"COURSE", "see COURSE below"}},
         Notes({kCourseNote, kServiceNote}));

    CLI::App* progress = leaf("progress", "upload a student's points, course and progress",
                              {{"ACCOUNT_ID", "the account id"}, {"STUDENT", "the student's slot"}},
                              Notes({kCourseNote, kProgressNote, kServiceNote, kArgumentsNote}));
    progress->add_option("POINTS", options->number1, "the points, a whole number")->required();
    for (const auto& [label, help] : std::vector<std::pair<std::string, std::string>>{
             {"COURSE", "see COURSE below"}, {"PROGRESS", "see PROGRESS below"}}) {
        progress->add_option_function<std::string>(
                    label, [options](const std::string& value) { options->a.push_back(value); }, help)
            ->required();
    }

    leaf("fetch-progress", "download the progress of every student of an account", {{"ACCOUNT_ID", "the account id"}},
         kServiceNote);
    leaf("refresh", "tell the service an account record changed, so its board entries follow",
         {{"ACCOUNT_ID", "the account id"}}, kServiceNote);
}

// This object ties Define to the command name; nothing else here refers to Define.
const school::CommandRegistrar registrar{"board", "leaderboard, course and progress requests", Define};

}  // namespace
