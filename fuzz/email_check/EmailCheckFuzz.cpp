// The registration e-mail check against any bytes. For ASCII text it must agree with a
// recogniser written from the rule itself: a local part of word characters and
// ! # $ % & ' * + - / = ? ^ ` { | } ~ in dot-separated runs with no empty run, "@", then either
// labels of word characters and hyphens each followed by a dot and ending in two to four
// letters, or four groups of one to three digits joined by dots. For any text, an accepted
// address keeps being accepted when either side of its "@" is swapped for a plain one, and
// text that is not UTF-8 is never accepted.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/Kelm_Login.h"
#include "engine/data/Text.h"
#include "fuzz/support/FuzzCheck.h"

namespace {

bool Word(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool Digit(char c) { return c >= '0' && c <= '9'; }

std::vector<std::string_view> SplitDots(std::string_view text) {
    std::vector<std::string_view> runs;
    for (size_t start = 0;;) {
        const size_t dot = text.find('.', start);
        runs.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) return runs;
        start = dot + 1;
    }
}

template <class Accepts>
bool All(std::string_view text, Accepts accepts) {
    for (char c : text)
        if (!accepts(c)) return false;
    return true;
}

bool AsciiAddress(std::string_view text) {
    const size_t at = text.find('@');
    if (at == std::string_view::npos) return false;
    constexpr std::string_view kLocalPunctuation = "!#$%&'*+-/=?^`{|}~";
    for (std::string_view run : SplitDots(text.substr(0, at)))
        if (run.empty() || !All(run, [&](char c) { return Word(c) || kLocalPunctuation.find(c) != std::string_view::npos; }))
            return false;

    const auto labels = SplitDots(text.substr(at + 1));
    const std::string_view last = labels.back();
    bool named = labels.size() >= 2 && last.size() >= 2 && last.size() <= 4 && All(last, Letter);
    for (size_t i = 0; named && i + 1 < labels.size(); ++i)
        named = !labels[i].empty() && All(labels[i], [](char c) { return Word(c) || c == '-'; });
    bool numbered = labels.size() == 4;
    for (size_t i = 0; numbered && i < labels.size(); ++i)
        numbered = !labels[i].empty() && labels[i].size() <= 3 && All(labels[i], Digit);
    return named || numbered;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool accepted = Kelm_Login::IsValidEmail(text);
    if (All(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        FUZZ_REQUIRE(accepted == AsciiAddress(text), std::string(text));
    if (!engine::data::IsValidUtf8(text)) FUZZ_REQUIRE(!accepted, std::string(text));
    if (accepted) {
        const size_t at = text.find('@');
        FUZZ_REQUIRE(at != std::string_view::npos && text.find('@', at + 1) == std::string_view::npos);
        FUZZ_REQUIRE(Kelm_Login::IsValidEmail("a@" + std::string(text.substr(at + 1))), std::string(text));
        FUZZ_REQUIRE(Kelm_Login::IsValidEmail(std::string(text.substr(0, at)) + "@example.org"), std::string(text));
    }
    return 0;
}
