#pragma once

#include <cstddef>
#include <string_view>

namespace engine::input {

// Keys by their meaning, not by scan code: the window device maps its layout onto these.
enum class Key : int {
    None = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    Space, Enter, Escape, Tab, Backspace, Delete, Insert,
    Left, Right, Up, Down, Home, End, PageUp, PageDown,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    // The device's back key (Escape on desktops).
    Back,
    Count
};

inline constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::Count);

// Lower-case names ("a", "tab", "left shift") as axis and button settings spell them.
std::string_view KeyName(Key key);
Key KeyFromName(std::string_view name);  // Key::None when unknown

}  // namespace engine::input
