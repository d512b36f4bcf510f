// school-demo: a parent's session of the school client, end to end, against a learning
// service started in this process (or another one named on the command line).
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

#include "apps/school-demo/DemoFolder.h"
#include "apps/school-demo/FlowRunner.h"
#include "apps/school-demo/ScreenShots.h"
#include "apps/school-demo/ServiceChoice.h"
#include "apps/school-demo/Transcript.h"
#include "engine/core/AppFolders.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Settings.h"
#include "engine/data/Numbers.h"
#include "engine/web/Transport.h"
#include "service/LearningService.h"

namespace {

// Printed word for word by --help. The defaults and exit statuses it names are set elsewhere, in
// Options, Usage, CannotStart and the end of main, so a change there needs one here too.
constexpr std::string_view kHelp = R"(usage: school-demo [options]

Runs one parent's session of the school client from start to finish and tells what happens:
the registration form, registering a parent with three students (or logging in to the one an
earlier run registered), the account download, a new avatar, the upload of the edited
account, a referral, scores on a leaderboard, a student progress file saved to the learning
service and restored from it, and the account as the service keeps it. Then it draws each
screen of the school app offscreen against the same service (login, students, home,
leaderboard, wordsearch, memory, tracing-menu, tracing, lessons) and writes the pictures to
the data folder's screens/ folder.

The session is a state-machine graph (content/flows/parent_session.json, built in) run on the
engine's frame loop. By default a learning service is started inside this process on a free
loopback port, with its database in the data folder.

options:
  --data DIR          the demo's data folder (default: .demo-data in the current folder). It
                      keeps the service database, the client's own files, the leaderboard
                      secret and the demo parent's password; a second run reuses all of them.
  --service URL       talk to the learning service at URL (for example http://host:8080/)
                      instead of starting one; needs that service's leaderboard secret:
  --secret S          the leaderboard secret of the service given with --service
  --secret-file FILE  the same, read from a file (keeps it out of the process list)
  --flow FILE         run another flow graph file instead of the built-in session
  --fps N             frames per second of the frame loop (default 60)
  --timeout SECONDS   give up when the session has not ended after this long (default 120)
  --no-screens        leave out the pictures of the app's screens at the end
  --verbose           show every engine log line, and the service's request log
  --version           print the version and stop
  -h, --help          show this text

To run the session against another service, for example the standalone learning-service:
  learning-service --db service.db --port 8080 --secret "$SECRET" &
  school-demo --service http://127.0.0.1:8080/ --secret "$SECRET"
The demo parent is then registered there, with the password kept in the data folder.

The exit status is 0 when every step worked, 1 when a step failed (the transcript names it),
2 for a wrong command line and 3 when the demo could not start.
)";

// An empty `service` means that the demo starts its own. The optional members tell an option that
// was left out from one that was given.
struct Options {
    std::filesystem::path data = ".demo-data";
    std::string service;
    std::optional<std::string> secret;
    std::optional<std::filesystem::path> secretFile;
    std::optional<std::filesystem::path> flow;
    int fps = 60;
    double timeout = 120;
    bool verbose = false;
    bool noScreens = false;
};

// Ends a run whose command line is wrong, with status 2. The text goes to the error stream, so
// standard output holds only the transcript and the help.
int Usage(const std::string& problem) {
    std::cerr << "school-demo: " << problem << "\n(school-demo --help lists the options)\n";
    return 2;
}

// For failures before the session begins; status 3 keeps them apart from a failed step, which ends
// with 1.
int CannotStart(const std::string& problem) {
    std::cerr << "school-demo: the demo cannot start: " << problem << "\n";
    return 3;
}

// Nothing when the command line is fine; else the exit status to end with.
std::optional<int> Parse(int argc, char** argv, Options& options) {
    // CLI11's own help flag is taken off and an ordinary one added, so asking for help does not
    // interrupt the parse. A wrong option beside --help is therefore still reported, with status
    // 2.
    CLI::App app{std::string(kHelp), "school-demo"};
    // The text above is the whole help: it explains the options in the demo's own words.
    app.set_help_flag();
    bool help = false;
    app.add_flag("-h,--help", help);
    app.set_version_flag("--version", engine::Platform::Version() + " (" + std::string(engine::Platform::Name()) + ")");
    // These are read as plain strings first and copied below only when not empty, so an empty
    // --flow or --secret-file counts as not given.
    std::string data, flow, secretFile;
    // A CLI11 check returns the problem, and an empty text means that the value is accepted.
    app.add_option("--data", data)->check([](const std::string& v) { return v.empty() ? "--data needs a value" : ""; });
    app.add_option("--service", options.service);
    app.add_option("--secret", options.secret);
    app.add_option("--secret-file", secretFile);
    app.add_option("--flow", flow);
    app.add_option("--fps", options.fps)->check(CLI::Range(1, 1000));
    app.add_option("--timeout", options.timeout)->check(CLI::Range(0.001, 86400.0));
    app.add_flag("--verbose", options.verbose);
    app.add_flag("--no-screens", options.noScreens);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForVersion& e) {
        // CallForVersion is itself a kind of ParseError, so it has to be caught first; otherwise
        // --version would end as a usage error with status 2.
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return Usage(e.what());
    }
    if (help) {
        std::cout << kHelp;
        return 0;
    }
    if (!data.empty()) options.data = data;
    if (!flow.empty()) options.flow = flow;
    if (!secretFile.empty()) options.secretFile = secretFile;
    // The check below is only told whether a secret was given, not what it holds, so an empty one
    // has to be stopped here.
    if (options.secret && options.secret->empty()) return Usage("--secret needs a value");
    // This may also change options.service, which ends in "/" afterwards; the rest of the run uses
    // that form.
    if (auto problem = demo::CheckServiceChoice(options.service, options.secret.has_value(), options.secretFile.has_value()))
        return Usage(*problem);
    return std::nullopt;
}

// Exact below 10 KB, then rounded to the nearest KB: 10239 gives "10239 bytes", 10751 gives "10
// KB" and 10752 gives "11 KB".
std::string Size(std::uintmax_t bytes) {
    if (bytes < 10 * 1024) return std::to_string(bytes) + " bytes";
    return std::to_string((bytes + 512) / 1024) + " KB";
}

// Lists the files a run leaves behind. The client's folder is read from disk, so the list shows
// what is there now and not what the session was expected to write.
void Where(std::ostream& out, const demo::DemoFolder& folder, bool ownService, const std::string& serviceUrl) {
    out << "\nWhere the data lives:\n";
    if (ownService) {
        out << "  " << folder.ServiceDatabase().string()
            << "\n      the learning service's database (SQLite): the account, scores, courses and progress\n";
    } else {
        out << "  " << serviceUrl << "\n      the learning service you named keeps the account, scores and progress\n";
    }
    out << "  " << folder.SecretFile().string() << "\n      the secret that signs score posts (readable by you only)\n";
    out << "  " << folder.PasswordFile().string()
        << "\n      the demo parent's generated password (readable by you only)\n";
    out << "  " << folder.ClientFolder().string() << "/\n      the client's own data folder, as on a tablet:\n";
    // With an error code the iterator does not throw on a folder it cannot open; the loop then
    // runs zero times and "(empty)" is printed.
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.ClientFolder(), error)) {
        if (entry.is_regular_file(error)) files.push_back(entry.path());
    }
    // The order of a directory listing is unspecified, so sorting keeps the output the same from
    // run to run.
    std::sort(files.begin(), files.end());
    const auto settingsFile = std::filesystem::path(engine::Settings::FilePath()).filename();
    for (const auto& file : files) {
        // The length taken for the student is the name without "Student" (7 characters) and ".dat"
        // (4): "Student12.dat" has 13 characters, so 2 are taken from position 7, giving "12".
        const std::string name = file.filename().string();
        std::string what = "a file of the client";
        if (file.filename() == settingsFile) what = "the client's stored settings";
        else if (name == engine::web::Transport::CookieFileName)
            what = "the sign-in's session cookie for the service (readable by you only)";
        else if (name.rfind("Student", 0) == 0 && file.extension() == ".dat")
            what = "student " + name.substr(7, name.size() - 11) + "'s progress file";
        out << "      " << name << "  " << what << " (" << Size(std::filesystem::file_size(file, error)) << ")\n";
    }
    if (files.empty()) out << "      (empty)\n";
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (auto status = Parse(argc, argv, options)) return *status;

    std::ostream& out = std::cout;
    // Made before the folder, the service and the engine are touched, so that their log lines are
    // captured too. Being declared early it is also destroyed after the runner, which refers to
    // it.
    demo::Transcript transcript(out, options.verbose);

    auto folder = demo::DemoFolder::Open(options.data);
    if (!folder) return CannotStart(folder.error());

    const bool ownService = options.service.empty();
    // A secret from the command line wins over the data folder's own. The result goes to the
    // service, the session and the pictures alike, since all of them must agree on it.
    auto chosen = demo::ChooseSecret(folder->Secret(), options.secret, options.secretFile);
    if (!chosen) return CannotStart(chosen.error());
    const std::string secret = *chosen;

    out << "School client demo: a parent's session, from registration to restored progress\n";
    // Declared outside the branch so that the service outlives it and answers until it is stopped
    // near the end; it stays null when another service was named.
    std::unique_ptr<learning::LearningService> service;
    std::string serviceUrl = options.service;
    if (ownService) {
        learning::ServiceOptions serviceOptions;
        serviceOptions.db = folder->ServiceDatabase().string();
        serviceOptions.secret = secret;
        serviceOptions.threads = 4;
        if (options.verbose) {
            // The service answers on threads of its own; its lines must not interleave.
            serviceOptions.log = [lock = std::make_shared<std::mutex>()](const std::string& line) {
                // A mutex cannot be copied, so the lambda holds it through a shared pointer and
                // each copy of the lambda locks the same one.
                std::lock_guard<std::mutex> hold(*lock);
                std::cerr << "  [service] " << line << "\n";
            };
        }
        auto started = learning::LearningService::Start(std::move(serviceOptions));
        if (!started) return CannotStart("the learning service did not start: " + started.error);
        service = std::move(started.service);
        // The address is asked for only after the start, because the port is a free one picked at
        // that time.
        serviceUrl = service->BaseUrl();
        out << "  learning service  started in this process at " << serviceUrl << "\n";
    } else {
        out << "  learning service  " << serviceUrl << "\n";
    }
    // The note about the parent is given only for the demo's own service, whose database lies in
    // this folder. For a named service the folder's age does not tell whether the parent is
    // registered there.
    out << "  data folder       " << folder->Root().string()
        << (folder->IsNew() && ownService ? "  (new: the parent gets registered)"
            : ownService                  ? "  (kept from an earlier run: the parent is there already)"
                                          : "")
        << "\n";

    // The folder has to be set before Reload, so that the settings are read from the demo's client
    // folder and the user's real ones stay out of the session.
    engine::AppFolders::SetDataFolderNames("school-demo");
    engine::AppFolders::SetPersistentDataPath(folder->ClientFolder().string());
    engine::Settings::Reload();

    // A flow that cannot be loaded counts as a failed start (status 3), not as a failed step. The
    // service may be running by now; its owner ends it on return.
    auto graph = options.flow ? demo::FlowRunner::Load(*options.flow) : demo::FlowRunner::Builtin();
    if (!graph) return CannotStart(graph.error());
    out << "  flow              " << (options.flow ? options.flow->string() : "parent_session.json (built in)")
        << ", " << options.fps << " frames per second\n";

    demo::FlowRunner runner(transcript);
    demo::FlowSettings settings;
    settings.serviceUrl = serviceUrl;
    settings.secret = secret;
    settings.password = folder->ParentPassword();
    settings.framesPerSecond = options.fps;
    settings.timeoutSeconds = options.timeout;
    const demo::FlowOutcome outcome = runner.Run(*graph, settings);

    // The engine goes down before the last Pump, so that lines logged while its objects are
    // destroyed still reach the transcript.
    engine::Engine::Shutdown();
    transcript.Pump();
    // The app's screens, drawn against the same service once the session has worked.
    std::optional<engine::Result<std::vector<demo::ScreenShot>>> shots;
    // `shots` has three states: unset when no pictures were tried, a failure when nothing could be
    // drawn, and otherwise a list in which single screens may still carry a problem.
    if (outcome.status == 0 && !options.noScreens) {
        out << "\nEvery step worked. Now a picture of each screen of the app (drawn offscreen)...\n" << std::flush;
        // While the pictures are made only errors are shown, on the error stream, so the app's
        // routine log lines do not mix with the summary.
        engine::Log::SetSink([](const engine::LogLine& line) {
            if (line.level == engine::LogLevel::Error) std::cerr << "  [app] " << line.text << "\n";
        });
        demo::ScreenShotSettings shotSettings;
        shotSettings.serviceUrl = serviceUrl;
        shotSettings.secret = secret;
        shotSettings.password = folder->ParentPassword();
        shotSettings.folder = folder->Root() / "screens";
        shots = demo::ShootEveryScreen(shotSettings);
        engine::Engine::Shutdown();
    }
    // Requests of destroyed objects end at the next poll; then the kept connections can go, and
    // the service stops without waiting for them to time out.
    engine::web::Transport::Poll();
    engine::web::Transport::CloseIdleConnections();
    if (service) service->Stop();

    // The pictures do not count towards the exit status: once the session has worked it is 0, even
    // if no screen could be drawn.
    if (outcome.status == 0) {
        // When pictures were tried, this sentence has been printed already, ahead of them.
        if (!shots) out << "\nEvery step worked.\n";
        Where(out, *folder, ownService, serviceUrl);
        if (shots && !*shots) {
            out << "\nThe screens could not be drawn here: " << shots->error() << "\n";
        } else if (shots) {
            out << "\nThe app's screens (" << (*shots)->size() << " pictures, 1280x720, the demo family signed in):\n";
            for (const auto& shot : **shots) {
                // Pads the name to 14 columns: "login" gets 9 spaces and "tracing-menu" gets 2.
                // The test comes first because the sizes are unsigned, and a longer name would
                // wrap round to a huge count.
                out << "  " << shot.screen << std::string(shot.screen.size() < 14 ? 14 - shot.screen.size() : 0, ' ');
                if (shot.problem.empty()) out << shot.file.string() << "\n";
                else out << "not drawn: " << shot.problem << "\n";
            }
        }
        out << "\nRun it again: the next run logs in to the same parent and goes through every step once more.\n";
        return 0;
    }
    out << "\nThe session did not get through";
    // Step number 0 means that the flow failed before its first step, so there is no title to
    // quote and only the problem is printed.
    if (const auto& failure = transcript.Failure(); failure && failure->number > 0)
        out << ": it stopped at step " << failure->number << ", \"" << failure->title << "\"";
    out << ".\n  " << outcome.problem << "\n";
    // A new data folder holds no password for a parent that an earlier run registered on the
    // same service, so logging in and registering both fail.
    if (folder->IsNew() || !ownService) {
        const std::string& problem = outcome.problem;
        // The case is recognised by words in the problem text, so rewording those messages in the
        // flow or the service would silently drop this hint.
        if (problem.find("existing account") != std::string::npos || problem.find("Invalid Username") != std::string::npos)
            out << "  The demo parent is registered on this service already, with the password kept in the data\n"
                   "  folder of the run that registered it. Run again with that --data folder, or start from an\n"
                   "  empty service.\n";
    }
    if (ownService) out << "  (the data is in " << folder->Root().string() << ")\n";
    return outcome.status;
}
