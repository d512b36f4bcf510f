#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace school {

// Global flags, parsed before the subcommand and readable by every command.
struct ClientOptions {
    std::string serviceUrl;  // --service URL; empty when not given
    bool serviceGiven = false;  // --service was given (its URL may be empty on purpose)
    std::string dataDir;     // --data DIR; empty when not given (the default data folder)

    static ClientOptions& Current();
};

// A subcommand: `school-client <name> args...`. run returns the process exit code.
struct Command {
    std::string name;
    std::string summary;  // one line, shown by --help
    std::function<int(const std::vector<std::string>& args)> run;
};

class CommandRegistry {
public:
    // False (and nothing changes) when the name is taken.
    static bool Add(Command command);
    static const Command* Find(std::string_view name);
    static std::vector<const Command*> All();  // sorted by name
};

// Registers a command from a file of its own:
//   static school::CommandRegistrar reg{"board", "show a leaderboard", [](const auto& args) { ... }};
struct CommandRegistrar {
    CommandRegistrar(std::string name, std::string summary, std::function<int(const std::vector<std::string>&)> run);
};

}  // namespace school
