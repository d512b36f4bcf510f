#pragma once
// The current culture: the locale whose rules case mapping, comparison and number texts
// follow. It starts as the one named by the environment (LC_ALL, then LANG), or "en-US" when
// that names none that is known. Set it before any thread other than the main one uses it.

#include <string>
#include <string_view>

namespace engine::data {

// The invariant culture: culture-independent rules (ASCII "." as decimal point).
inline constexpr std::string_view kInvariantCulture = "";

// A culture name such as "de-DE" ("de_DE.UTF-8" is understood too). Returns false, and keeps
// the current culture, when the name is not a known culture.
bool SetCurrentCulture(std::string_view name);
// The current culture's name in the "ll-CC" form, e.g. "en-US".
const std::string& CurrentCulture();

// The culture a locale environment value names ("de_DE.UTF-8" -> "de-DE"); "en-US" when the
// value is empty, "C", "POSIX" or unknown.
std::string CultureFromEnvironmentValue(std::string_view value);

}  // namespace engine::data
