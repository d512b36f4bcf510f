/*
 * Turns locale names into language tags with ICU and keeps one process-wide current culture.
 * Environment values and names passed in by callers go through the same cleaning and lookup, where
 * an empty result means unknown. The environment falls back to "en-US" in that case, while setting
 * a culture fails and changes nothing.
 */
#include "engine/data/Culture.h"

#include <unicode/locid.h>
#include <unicode/uloc.h>

#include <cstdlib>

namespace engine::data {

namespace {

// "de_DE.UTF-8@euro" -> "de-DE"; nothing when the name is not a known culture.
std::string Canonical(std::string_view name) {
    std::string cleaned(name.substr(0, name.find_first_of(".@")));
    for (char& c : cleaned)
        if (c == '_') c = '-';
    if (cleaned.empty() || cleaned == "C" || cleaned == "POSIX") return {};

    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(cleaned, status);
    if (U_FAILURE(status) || locale.isBogus() || locale.getLanguage()[0] == '\0') return {};

    // Only cultures whose language ICU has data for count as known.
    bool known = false;
    int32_t count = uloc_countAvailable();
    for (int32_t i = 0; i < count && !known; ++i) {
        icu::Locale available(uloc_getAvailable(i));
        // The language alone is compared, so a region ICU has no data for does not make the name
        // unknown.
        known = std::string_view(available.getLanguage()) == locale.getLanguage();
    }
    if (!known) return {};

    std::string tag = locale.toLanguageTag<std::string>(status);
    if (U_FAILURE(status)) return {};
    return tag;
}

std::string FromEnvironment() {
    // The first variable that is not empty decides, even if its value is unknown: LC_ALL=C with
    // LANG=de_DE gives "en-US".
    for (const char* variable : {"LC_ALL", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return CultureFromEnvironmentValue(value);
    }
    return "en-US";
}

std::string& Current() {
    static std::string culture = FromEnvironment();
    return culture;
}

}  // namespace

std::string CultureFromEnvironmentValue(std::string_view value) {
    std::string culture = Canonical(value);
    return culture.empty() ? std::string("en-US") : culture;
}

bool SetCurrentCulture(std::string_view name) {
    std::string culture = Canonical(name);
    if (culture.empty()) return false;
    Current() = std::move(culture);
    return true;
}

const std::string& CurrentCulture() { return Current(); }

}  // namespace engine::data
