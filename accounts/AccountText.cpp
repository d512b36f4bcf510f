/*
 * Small text helpers without state: lower-casing goes through the engine, and the name comparison
 * builds on it.
 */
#include "accounts/AccountText.h"

#include "engine/data/Text.h"

namespace accounts_text {

std::string Lower(std::string_view text) { return engine::data::ToLower(text); }

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::vector<std::string> Split(std::string_view text, std::string_view separator, bool dropEmpty) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        // An empty separator is found at every position and would never move `start` on, so it is
        // treated as not found and the whole text becomes one piece.
        const size_t at = separator.empty() ? std::string_view::npos : text.find(separator, start);
        const std::string_view piece =
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        // "a,,b" split at "," gives "a", "" and "b", or just "a" and "b" with dropEmpty. A
        // separator at the very end leaves one last empty piece.
        if (!dropEmpty || !piece.empty()) pieces.emplace_back(piece);
        if (at == std::string_view::npos) break;
        start = at + separator.size();
    }
    return pieces;
}

// The exact comparison comes first and spares two lower-cased copies when the names already match.
bool SameName(std::string_view a, std::string_view b) { return a == b || Lower(a) == Lower(b); }

}  // namespace accounts_text
