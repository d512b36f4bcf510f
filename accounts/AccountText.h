#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text rules shared by the account classes, in one place so that every comparison of field
// names and every "contains error" test lower-cases the same way.
namespace accounts_text {

// Lower case with the current culture's rules.
std::string Lower(std::string_view text);

bool Contains(std::string_view text, std::string_view part);

// Pieces of `text` between the occurrences of `separator`; with `dropEmpty` the empty
// pieces are left out.
std::vector<std::string> Split(std::string_view text, std::string_view separator, bool dropEmpty);

// Whether two field names are the same without regard to case.
bool SameName(std::string_view a, std::string_view b);

}  // namespace accounts_text
