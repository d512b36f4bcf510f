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

#include "apps/school-demo/DemoFolder.h"
#include "apps/school-demo/FlowRunner.h"
#include "apps/school-demo/Transcript.h"
#include "engine/core/AppFolders.h"
#include "engine/core/Engine.h"
#include "engine/core/Settings.h"
#include "engine/data/Numbers.h"
#include "engine/web/Transport.h"
#include "service/LearningService.h"

namespace {

constexpr std::string_view kHelp = R"(usage: school-demo [options]

Runs one parent's session of the school client from start to finish and tells what happens:
the registration form, registering a parent with three students (or logging in to the one an
earlier run registered), the account download, a new avatar, the upload of the edited
account, a referral, scores on a leaderboard, a student progress file saved to the learning
service and restored from it, and the account as the service keeps it.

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
  --verbose           show every engine log line, and the service's request log
  -h, --help          show this text

To run the session against another service, for example the standalone learning-service:
  learning-service --db service.db --port 8080 --secret "$SECRET" &
  school-demo --service http://127.0.0.1:8080/ --secret "$SECRET"
The demo parent is then registered there, with the password kept in the data folder.

The exit status is 0 when every step worked, 1 when a step failed (the transcript names it),
2 for a wrong command line and 3 when the demo could not start.
)";

struct Options {
    std::filesystem::path data = ".demo-data";
    std::string service;
    std::optional<std::string> secret;
    std::optional<std::filesystem::path> secretFile;
    std::optional<std::filesystem::path> flow;
    int fps = 60;
    double timeout = 120;
    bool verbose = false;
};

int Usage(const std::string& problem) {
    std::cerr << "school-demo: " << problem << "\n(school-demo --help lists the options)\n";
    return 2;
}

int CannotStart(const std::string& problem) {
    std::cout << "\nThe demo cannot start: " << problem << "\n";
    return 3;
}

// Nothing when the command line is fine; else the exit status to end with.
std::optional<int> Parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string_view what) -> std::optional<std::string> {
            if (i + 1 >= argc) {
                Usage(std::string(arg) + " needs " + std::string(what));
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        if (arg == "-h" || arg == "--help") {
            std::cout << kHelp;
            return 0;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--data" || arg == "--service" || arg == "--secret" || arg == "--secret-file" ||
                   arg == "--flow" || arg == "--fps" || arg == "--timeout") {
            auto text = value(arg == "--data" || arg == "--flow" || arg == "--secret-file" ? "a path"
                              : arg == "--service"                                     ? "an address"
                              : arg == "--secret"                                      ? "a value"
                                                                                       : "a number");
            if (!text) return 2;
            if (text->empty()) return Usage(std::string(arg) + " needs a value");
            if (arg == "--data") options.data = *text;
            else if (arg == "--service") options.service = *text;
            else if (arg == "--secret") options.secret = *text;
            else if (arg == "--secret-file") options.secretFile = *text;
            else if (arg == "--flow") options.flow = *text;
            else if (arg == "--fps") {
                const auto fps = engine::data::ParseInt32(*text);
                if (!fps || *fps < 1 || *fps > 1000) return Usage("--fps takes a whole number from 1 to 1000");
                options.fps = *fps;
            } else {
                const auto seconds = engine::data::ParseDouble(*text);
                if (!seconds || !(*seconds > 0) || *seconds > 86400)
                    return Usage("--timeout takes a number of seconds above 0");
                options.timeout = *seconds;
            }
        } else {
            return Usage("unknown option " + std::string(arg));
        }
    }
    if (options.secret && options.secretFile) return Usage("--secret and --secret-file are two ways to say one thing");
    if (options.service.empty() && (options.secret || options.secretFile))
        return Usage("--secret and --secret-file go with --service (the built-in service makes its own)");
    if (!options.service.empty()) {
        if (options.service.rfind("http://", 0) != 0 && options.service.rfind("https://", 0) != 0)
            return Usage("--service takes an http:// or https:// address");
        if (!options.secret && !options.secretFile)
            return Usage("--service needs that service's leaderboard secret (--secret or --secret-file)");
        if (options.service.back() != '/') options.service += '/';
    }
    return std::nullopt;
}

std::optional<std::string> ReadSecretFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) return std::nullopt;
    return line;
}

std::string Size(std::uintmax_t bytes) {
    if (bytes < 10 * 1024) return std::to_string(bytes) + " bytes";
    return std::to_string((bytes + 512) / 1024) + " KB";
}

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
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.ClientFolder(), error)) {
        if (entry.is_regular_file(error)) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    const auto settingsFile = std::filesystem::path(engine::Settings::FilePath()).filename();
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        std::string what = "a file of the client";
        if (file.filename() == settingsFile) what = "the client's stored settings";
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
    demo::Transcript transcript(out, options.verbose);

    auto folder = demo::DemoFolder::Open(options.data);
    if (!folder) return CannotStart(folder.error());

    const bool ownService = options.service.empty();
    std::string secret = folder->Secret();
    if (options.secret) secret = *options.secret;
    if (options.secretFile) {
        auto read = ReadSecretFile(*options.secretFile);
        if (!read) return CannotStart(options.secretFile->string() + " holds no secret");
        secret = *read;
    }

    out << "School client demo: a parent's session, from registration to restored progress\n";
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
                std::lock_guard<std::mutex> hold(*lock);
                std::cerr << "  [service] " << line << "\n";
            };
        }
        auto started = learning::LearningService::Start(std::move(serviceOptions));
        if (!started) return CannotStart("the learning service did not start: " + started.error);
        service = std::move(started.service);
        serviceUrl = service->BaseUrl();
        out << "  learning service  started in this process at " << serviceUrl << "\n";
    } else {
        out << "  learning service  " << serviceUrl << "\n";
    }
    out << "  data folder       " << folder->Root().string()
        << (folder->IsNew() && ownService ? "  (new: the parent gets registered)"
            : ownService                  ? "  (kept from an earlier run: the parent is there already)"
                                          : "")
        << "\n";

    engine::AppFolders::SetPersistentDataPath(folder->ClientFolder().string());
    engine::Settings::Reload();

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

    engine::Engine::Shutdown();
    transcript.Pump();
    // Requests of destroyed objects end at the next poll; then the kept connections can go, and
    // the service stops without waiting for them to time out.
    engine::web::Transport::Poll();
    engine::web::Transport::CloseIdleConnections();
    if (service) service->Stop();

    if (outcome.status == 0) {
        out << "\nEvery step worked.\n";
        Where(out, *folder, ownService, serviceUrl);
        out << "\nRun it again: the next run logs in to the same parent and goes through every step once more.\n";
        return 0;
    }
    out << "\nThe session did not get through";
    if (const auto& failure = transcript.Failure(); failure && failure->number > 0)
        out << ": it stopped at step " << failure->number << ", \"" << failure->title << "\"";
    out << ".\n  " << outcome.problem << "\n";
    if (ownService) out << "  (the data is in " << folder->Root().string() << ")\n";
    return outcome.status;
}
