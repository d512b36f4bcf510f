#pragma once
// The properties a fuzz target checks beyond "no crash". A broken property aborts, so that
// libFuzzer keeps the input as a crash file just as it does for a sanitizer report.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

[[noreturn]] inline void PropertyFailed(const char* property, const char* file, int line, std::string_view detail) {
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, property);
    if (!detail.empty()) std::fprintf(stderr, "  %.*s\n", int(detail.size()), detail.data());
    std::abort();
}

}  // namespace fuzz

// FUZZ_REQUIRE(condition) or FUZZ_REQUIRE(condition, text that helps to read the failure)
#define FUZZ_REQUIRE(condition, ...)                                                          \
    do {                                                                                      \
        if (!(condition)) ::fuzz::PropertyFailed(#condition, __FILE__, __LINE__,              \
                                                 std::string_view(__VA_OPT__(__VA_ARGS__))); \
    } while (0)
