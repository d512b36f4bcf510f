// school-client [--service URL] [--data DIR] [--timeout SECONDS] <command> ...

#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "apps/school-client/CommandRegistry.h"
#include "engine/core/AppFolders.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"

namespace {

// The engine writes diagnostics of its own; a tool shows those that matter by default.
void FilterLog(int verbosity) {
    // A negative verbosity drops the log altogether and leaves no sink to install; 0 starts at
    // warnings, and anything above 0 starts at info.
    if (verbosity < 0) {
        engine::Log::Silence();
        return;
    }
    const engine::LogLevel lowest = verbosity > 0 ? engine::LogLevel::Info : engine::LogLevel::Warning;
    // The threshold is captured by value because the sink is called long after this function has
    // returned.
    engine::Log::SetSink([lowest](const engine::LogLine& line) {
        if (static_cast<int>(line.level) < static_cast<int>(lowest)) return;
        // The line is put together first and goes out in one write, to stderr, so a command's
        // standard output can be piped without log lines in it.
        std::string out = "[";
        out += engine::ToString(line.level);
        out += "] " + line.text;
        if (!line.context.empty()) out += " (" + line.context + ")";
        out += '\n';
        std::fwrite(out.data(), 1, out.size(), stderr);
    });
}

}  // namespace

int main(int argc, char** argv) {
    engine::AppFolders::SetDataFolderNames("school-client", "SCHOOL_DATA_DIR", "school-data");
    // The options below are bound to this shared object by reference, so parsing writes straight
    // into it.
    auto& options = school::ClientOptions::Current();
    CLI::App app{"Command-line client of the school: accounts, leaderboards and progress on the learning service, "
                 "and the LZF tool.",
                 "school-client"};
    app.require_subcommand(1);
    // Global options are read wherever they stand, also after a subcommand.
    app.fallthrough();
    app.set_version_flag("--version", engine::Platform::Version() + " (" + std::string(engine::Platform::Name()) + ")");
    // The callback notes that the address came from the command line, which the text alone could
    // not tell apart from one set elsewhere.
    app.add_option("--service", options.serviceUrl,
                   "base address of the learning service (default: SCHOOL_SERVICE_URL, else the stored setting)")
        ->each([&](const std::string&) { options.serviceGiven = true; });
    app.add_option("--data", options.dataDir, "folder for stored settings and files (default: the per-user data folder)");
    // The range refuses 0 and negative waits and ends at 86400 s, one day; the help shows the
    // value held before parsing as the default.
    app.add_option("--timeout", options.timeoutSeconds, "seconds to wait for the learning service")
        ->capture_default_str()
        ->check(CLI::Range(0.001, 86400.0));
    bool quiet = false;
    bool verbose = false;
    auto* quietFlag = app.add_flag("-q,--quiet", quiet, "show no engine log lines");
    app.add_flag("-v,--verbose", verbose, "show every engine log line (the default shows warnings and errors)")
        ->excludes(quietFlag);

    // Subcommands and their own options have to exist before parsing, or their names would be
    // rejected as unknown arguments.
    for (const school::Command* command : school::CommandRegistry::All()) {
        CLI::App* sub = app.add_subcommand(command->name, command->summary);
        command->define(*sub);
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Help and version requests derive from ParseError in CLI11, so they are caught ahead of
        // it; otherwise asking for help would end as a usage error.
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return school::UsageError(e.what());
    }
    // A command with subcommands of its own satisfies require_subcommand(1) when named alone, yet
    // leaves nothing chosen to run.
    if (!school::Chosen()) return school::UsageError("the command needs a subcommand");

    // Quiet and verbose exclude each other during parsing, so the order of this test decides
    // nothing.
    FilterLog(quiet ? -1 : verbose ? 1 : 0);
    if (!options.dataDir.empty()) engine::AppFolders::SetPersistentDataPath(options.dataDir);
    // The command runs only here, once the log filter and data folder are in place, and its exit
    // code is kept across the shutdown.
    const int code = school::Chosen()();
    engine::Engine::Shutdown();  // OnQuitting, destroy callbacks, unsaved settings written
    return code;
}
