/*
 * Keeps the process-wide state of the command line: the table of subcommands, the global options
 * and the one action chosen by parsing. Each sits in a function-local static, built on first use,
 * so a registrar in another source file can add its command whatever the order of static
 * initialisation. The message functions share one formatter and return the exit status for their
 * caller to pass on.
 */
#include "apps/school-client/CommandRegistry.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "accounts/Kelm_ErrorHandling.h"

namespace school {

namespace {
std::vector<std::unique_ptr<Command>>& Commands() {
    static std::vector<std::unique_ptr<Command>> commands;  // filled during static initialisation
    return commands;
}

void Line(std::string_view kind, std::string_view text) {
    // The account routines hand back texts that carry their own "Error: " (some twice) for the
    // screens; on the command line the kind already says it. Where the account messages
    // drop the service's reason, the reason is shown instead.
    const std::string explained = kind == "error" ? Kelm_ErrorHandling::WithServiceReason(text) : std::string(text);
    // From here `text` views `explained`, which therefore has to live until the message is
    // printed.
    text = explained;
    // Repeats until a pass cuts nothing, since prefixes may stack in any order: "error: Error: x"
    // loses "error: " in the first pass and "Error: " in the second, leaving "x".
    for (bool cut = true; cut;) {
        cut = false;
        for (std::string_view own : {"Error: ", "error: ", "ERROR: "})
            if (text.substr(0, own.size()) == own) {
                text.remove_prefix(own.size());
                cut = true;
            }
    }
    // A string_view need not end in a null byte, so the lengths are passed as precisions.
    std::fprintf(stderr, "school-client: %.*s: %.*s\n", int(kind.size()), kind.data(), int(text.size()), text.data());
}
}  // namespace

ClientOptions& ClientOptions::Current() {
    static ClientOptions options;
    return options;
}

bool CommandRegistry::Add(Command command) {
    if (command.name.empty() || Find(command.name)) return false;
    // Each command has its own heap allocation, so pointers handed out by Find and All stay valid
    // when the vector grows.
    Commands().push_back(std::make_unique<Command>(std::move(command)));
    return true;
}

const Command* CommandRegistry::Find(std::string_view name) {
    for (const auto& c : Commands())
        if (c->name == name) return c.get();
    return nullptr;
}

std::vector<const Command*> CommandRegistry::All() {
    std::vector<const Command*> out;
    for (const auto& c : Commands()) out.push_back(c.get());
    std::sort(out.begin(), out.end(), [](const Command* a, const Command* b) { return a->name < b->name; });
    return out;
}

CommandRegistrar::CommandRegistrar(std::string name, std::string summary, std::function<void(CLI::App&)> define) {
    CommandRegistry::Add({std::move(name), std::move(summary), std::move(define)});
}

std::function<int()>& Chosen() {
    static std::function<int()> action;
    return action;
}

void Choose(std::function<int()> action) { Chosen() = std::move(action); }

int Fail(std::string_view reason) {
    Line("error", reason);
    return 1;
}

int UsageError(std::string_view reason) {
    Line("error", reason);
    std::fputs("Run with --help for more information.\n", stderr);
    return 2;
}

void Warn(std::string_view text) { Line("warning", text); }

}  // namespace school
