#pragma once
// Programs run from tests as a user runs them: through the shell, with what they print kept.

#include <string>
#include <string_view>

namespace engine::test {

struct Ran {
    int status = -1;  // the exit status; -1 when the program did not exit by itself
    std::string out, err;
};

// One word for the shell, whatever it holds.
std::string ShellQuoted(std::string_view text);

// Runs a shell command line with `input` on its standard input, and keeps what it writes to
// standard output and standard error.
Ran RunCommand(const std::string& line, const std::string& input = "");

}  // namespace engine::test
