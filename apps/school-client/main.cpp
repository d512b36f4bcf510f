// school-client [--service URL] [--data DIR] <command> [args...]

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "apps/school-client/CommandRegistry.h"
#include "engine/core/AppFolders.h"
#include "engine/core/Engine.h"

namespace {

void PrintHelp(std::FILE* out) {
    std::fprintf(out,
                 "usage: school-client [--service URL] [--data DIR] <command> [args...]\n\n"
                 "  --service URL  base address of the learning service\n"
                 "  --data DIR     folder for stored settings and files (default: the per-user data folder)\n"
                 "  --help         this list\n\ncommands:\n");
    for (const school::Command* c : school::CommandRegistry::All())
        std::fprintf(out, "  %-14s %s\n", c->name.c_str(), c->summary.c_str());
}

// Reads "--flag value" or "--flag=value"; advances i past what it used.
bool FlagValue(const std::vector<std::string>& args, size_t& i, std::string_view flag, std::string& value, bool& bad) {
    const std::string& a = args[i];
    if (a == flag) {
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "school-client: %s needs a value\n", std::string(flag).c_str());
            bad = true;
            return true;
        }
        value = args[++i];
        return true;
    }
    if (a.size() > flag.size() && a.compare(0, flag.size(), flag) == 0 && a[flag.size()] == '=') {
        value = a.substr(flag.size() + 1);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto& options = school::ClientOptions::Current();
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool bad = false;
        if (a == "--help" || a == "-h") {
            PrintHelp(stdout);
            return 0;
        }
        if (FlagValue(args, i, "--service", options.serviceUrl, bad)) {
            if (bad) return 2;
            options.serviceGiven = true;
            continue;
        }
        if (FlagValue(args, i, "--data", options.dataDir, bad)) {
            if (bad) return 2;
            continue;
        }
        if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "school-client: unknown option %s (try --help)\n", a.c_str());
            return 2;
        }
        break;
    }
    if (i >= args.size()) {
        PrintHelp(stderr);
        return 2;
    }
    const school::Command* command = school::CommandRegistry::Find(args[i]);
    if (!command) {
        std::fprintf(stderr, "school-client: unknown command '%s' (try --help)\n", args[i].c_str());
        return 2;
    }
    if (!options.dataDir.empty()) engine::AppFolders::SetPersistentDataPath(options.dataDir);
    const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
    const int code = command->run(rest);
    engine::Engine::Shutdown();  // OnQuitting, destroy callbacks, unsaved settings written
    return code;
}
