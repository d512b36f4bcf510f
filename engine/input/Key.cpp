/*
 * Translates between Key values and their lower-case names through one table indexed by the enum
 * value. The table is built on first use and shared by both lookups.
 */
#include "engine/input/Key.h"

#include <array>
#include <string>

namespace engine::input {

namespace {
const std::array<std::string, kKeyCount>& Names() {
    static const std::array<std::string, kKeyCount> names = [] {
        std::array<std::string, kKeyCount> n{};
        n[0] = "none";
        for (int i = 0; i < 26; ++i) n[static_cast<std::size_t>(Key::A) + i] = std::string(1, static_cast<char>('a' + i));
        for (int i = 0; i < 10; ++i) n[static_cast<std::size_t>(Key::Digit0) + i] = std::string(1, static_cast<char>('0' + i));
        const char* rest[] = {"space", "enter", "escape", "tab", "backspace", "delete", "insert",
                              "left", "right", "up", "down", "home", "end", "page up", "page down",
                              "left shift", "right shift", "left control", "right control", "left alt", "right alt",
                              "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12", "back"};
        // Fills the table in enum order from Space on, so this list and the Key enum must change
        // together: Space is 37, after None, 26 letters and 10 digits, which makes "enter" land on
        // 38.
        std::size_t at = static_cast<std::size_t>(Key::Space);
        for (const char* r : rest) n[at++] = r;
        return n;
    }();
    return names;
}
}  // namespace

std::string_view KeyName(Key key) {
    const auto i = static_cast<std::size_t>(key);
    return i < kKeyCount ? std::string_view(Names()[i]) : std::string_view("none");
}

Key KeyFromName(std::string_view name) {
    const auto& n = Names();
    // Starts at 1, so "none" ends in the same fall-through to Key::None as an unknown name.
    // Matching is case-sensitive.
    for (std::size_t i = 1; i < kKeyCount; ++i)
        if (n[i] == name) return static_cast<Key>(i);
    return Key::None;
}

}  // namespace engine::input
