/*
 * Passes input and error text through temporary files and reads standard output from a pipe, so
 * the child cannot block on a second unread pipe.
 */
#include "tests/support/RunCommand.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace engine::test {

// A quote in the text closes the word, adds an escaped quote and opens the word again: a'b becomes
// 'a'\''b'.
std::string ShellQuoted(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

Ran RunCommand(const std::string& line, const std::string& input) {
    static std::atomic<int> runs{0};
    // The process id keeps parallel test processes apart, the counter keeps calls within one
    // process apart.
    const std::filesystem::path base = std::filesystem::path(::testing::TempDir()) /
                                       ("run-" + std::to_string(::getpid()) + "-" + std::to_string(runs++));
    const auto in = base.string() + ".in", err = base.string() + ".err";
    std::ofstream(in) << input;
    Ran ran;
    // The parentheses make the redirections cover the whole line, even when it holds several
    // commands.
    const std::string full = "( " + line + " ) <" + ShellQuoted(in) + " 2>" + ShellQuoted(err);
    if (std::FILE* pipe = ::popen(full.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) ran.out.append(buffer, n);
        const int status = ::pclose(pipe);
        ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::stringstream said;
    said << std::ifstream(err).rdbuf();
    ran.err = said.str();
    std::error_code ignored;
    std::filesystem::remove(in, ignored);
    std::filesystem::remove(err, ignored);
    return ran;
}

}  // namespace engine::test
