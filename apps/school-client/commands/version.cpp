// school-client version: the app's version text and platform.

#include <cstdio>

#include <CLI/CLI.hpp>

#include "apps/school-client/CommandRegistry.h"
#include "engine/core/Platform.h"

namespace {
// Registers a command without options of its own, whose callback prints the version text with the
// platform name in parentheses and yields exit status 0.
const school::CommandRegistrar registrar{"version", "print the app's version and platform", [](CLI::App& app) {
                                             app.callback([] {
                                                 school::Choose([] {
                                                     // Copying the name into a string gives printf a
                                                     // terminated text that lasts until the call ends.
                                                     std::printf("%s (%s)\n", engine::Platform::Version().c_str(),
                                                                 std::string(engine::Platform::Name()).c_str());
                                                     return 0;
                                                 });
                                             });
                                         }};
}  // namespace
