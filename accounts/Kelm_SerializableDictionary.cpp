/*
 * Looks keys up by a linear scan from the front, so the first of two equal keys wins; reading and
 * writing a value both go through GetIndex.
 */
#include "accounts/Kelm_SerializableDictionary.h"

#include <utility>

int32_t Kelm_SerializableDictionary::GetIndex(std::string_view key) const {
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) return static_cast<int32_t>(i);
    }
    return -1;
}

// An absent key and a stored empty text both return an empty string; GetIndex tells them apart.
std::string Kelm_SerializableDictionary::GetValue(std::string_view key) const {
    const int32_t index = GetIndex(key);
    // A hand-edited dictionary may have fewer values than keys; that reads as absent.
    if (index < 0 || static_cast<size_t>(index) >= vals.size()) return {};
    return vals[static_cast<size_t>(index)];
}

// Replaces a value but does not append.
bool Kelm_SerializableDictionary::SetValue(std::string_view key, std::string val) {
    const int32_t index = GetIndex(key);
    if (index < 0 || static_cast<size_t>(index) >= vals.size()) return false;
    vals[static_cast<size_t>(index)] = std::move(val);
    return true;
}
