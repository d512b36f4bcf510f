#include "engine/data/Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace engine::data {

struct Regex::Compiled {
    pcre2_code* code = nullptr;
    std::string pattern;

    ~Compiled() { pcre2_code_free(code); }
};

namespace {

// An empty view may have no data pointer; the matcher wants a real one.
PCRE2_SPTR Subject(std::string_view text) {
    return reinterpret_cast<PCRE2_SPTR>(text.data() ? text.data() : "");
}

struct MatchData {
    explicit MatchData(const pcre2_code* code) : data(pcre2_match_data_create_from_pattern(code, nullptr)) {}
    ~MatchData() { pcre2_match_data_free(data); }
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;
    pcre2_match_data* data;
};

}  // namespace

Result<Regex> Regex::Compile(std::string_view pattern, RegexOptions options) {
    // UCP makes \w, \d, \b and the POSIX classes Unicode-aware; UTF checks the pattern.
    uint32_t flags = PCRE2_UTF | PCRE2_UCP;
    if (options.ignoreCase) flags |= PCRE2_CASELESS;
    if (options.multiline) flags |= PCRE2_MULTILINE;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &errorCode,
                                     &errorOffset, nullptr);
    if (!code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(errorCode, message, sizeof message);
        return Fail("bad regular expression at offset " + std::to_string(errorOffset) + ": " +
                    reinterpret_cast<const char*>(message));
    }
    // JIT is only a speed-up; without it (unsupported platform) matching still works.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    auto compiled = std::make_unique<Compiled>();
    compiled->code = code;
    compiled->pattern = std::string(pattern);
    return Regex(std::move(compiled));
}

Regex::Regex(std::unique_ptr<Compiled> compiled) : compiled_(std::move(compiled)) {}
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

const std::string& Regex::Pattern() const { return compiled_->pattern; }

bool Regex::FullMatch(std::string_view text) const {
    MatchData match(compiled_->code);
    if (!match.data) return false;
    // Anchoring both ends at match time lets the engine backtrack into alternatives that
    // reach the end, which a search followed by a length check would miss ("a|ab" on "ab").
    int rc = pcre2_match(compiled_->code, Subject(text), text.size(), 0,
                         PCRE2_ANCHORED | PCRE2_ENDANCHORED, match.data, nullptr);
    return rc >= 0;
}

std::optional<RegexMatch> Regex::Search(std::string_view text) const {
    MatchData match(compiled_->code);
    if (!match.data) return std::nullopt;
    int rc = pcre2_match(compiled_->code, Subject(text), text.size(), 0, 0, match.data,
                         nullptr);
    if (rc < 0) return std::nullopt;
    uint32_t pairs = pcre2_get_ovector_count(match.data);
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.data);
    RegexMatch result;
    result.position = ovector[0];
    result.length = ovector[1] - ovector[0];
    uint32_t captures = 0;
    pcre2_pattern_info(compiled_->code, PCRE2_INFO_CAPTURECOUNT, &captures);
    for (uint32_t i = 0; i <= captures && i < pairs; ++i) {
        if (ovector[2 * i] == PCRE2_UNSET || ovector[2 * i] > ovector[2 * i + 1]) {
            result.groups.emplace_back(std::nullopt);
        } else {
            result.groups.emplace_back(std::string(text.substr(ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i])));
        }
    }
    return result;
}

}  // namespace engine::data
