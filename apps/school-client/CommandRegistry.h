#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace school {

// Global options, readable by every command. They may stand before or after the subcommand.
struct ClientOptions {
    std::string serviceUrl;      // --service URL; empty when not given
    bool serviceGiven = false;   // --service was given (its URL may be empty on purpose)
    std::string dataDir;         // --data DIR; empty when not given (the default data folder)
    double timeoutSeconds = 30;  // --timeout SECONDS: how long a command waits for the service

    static ClientOptions& Current();
};

// A subcommand: `school-client <name> ...`. `define` adds its options, positional arguments
// and subcommands to `app`; each leaf hands what it will do to Choose().
struct Command {
    std::string name;
    std::string summary;  // one line, shown by --help
    std::function<void(CLI::App& app)> define;
};

class CommandRegistry {
public:
    // False (and nothing changes) when the name is taken.
    static bool Add(Command command);
    static const Command* Find(std::string_view name);
    static std::vector<const Command*> All();  // sorted by name
};

// Registers a command from a file of its own:
//   static school::CommandRegistrar reg{"board", "show a leaderboard", [](CLI::App& app) { ... }};
struct CommandRegistrar {
    CommandRegistrar(std::string name, std::string summary, std::function<void(CLI::App&)> define);
};

// What the parsed command line runs once parsing is over (parsing itself never talks to the
// service). The action returns the exit status.
void Choose(std::function<int()> action);
std::function<int()>& Chosen();

// The one wording of every message on stderr:
//   "school-client: error: <reason>" for a failure (exit 1),
//   the same plus a pointer to --help for a wrong command line (exit 2),
//   "school-client: warning: <text>" for what works but should not be done.
int Fail(std::string_view reason);
int UsageError(std::string_view reason);
void Warn(std::string_view text);

}  // namespace school
