#pragma once
// Compiled regular expressions over UTF-8 text. Classes are Unicode-aware: \w, \d, \s and
// [[:alpha:]] cover the letters and digits of every script, and ignoring case folds every script.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace engine::data {

struct RegexOptions {
    bool ignoreCase = false;
    bool multiline = false;  // ^ and $ also match at line breaks
};

// One match: byte offsets into the searched text. Groups that took no part are nothing.
struct RegexMatch {
    std::size_t position = 0;
    std::size_t length = 0;
    std::vector<std::optional<std::string>> groups;  // groups[0] is the whole match

    std::string_view Text() const { return groups.empty() || !groups[0] ? std::string_view() : *groups[0]; }
};

class Regex {
public:
    static Result<Regex> Compile(std::string_view pattern, RegexOptions options = {});

    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    ~Regex();

    // The whole text matches the pattern. Text that is not valid UTF-8 never matches.
    bool FullMatch(std::string_view text) const;
    // The first match anywhere in the text.
    std::optional<RegexMatch> Search(std::string_view text) const;
    // Some part of the text matches.
    bool IsMatch(std::string_view text) const { return Search(text).has_value(); }

    const std::string& Pattern() const;

private:
    struct Compiled;
    explicit Regex(std::unique_ptr<Compiled> compiled);
    std::unique_ptr<Compiled> compiled_;
};

}  // namespace engine::data
