#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A small text-to-text map kept as two parallel lists, so that it keeps insertion order and
// serializes as plain lists; keys match exactly (case matters).
class Kelm_SerializableDictionary {
public:
    std::vector<std::string> keys;
    std::vector<std::string> vals;

    int32_t GetIndex(std::string_view key) const;
    std::string GetValue(std::string_view key) const;
    bool SetValue(std::string_view key, std::string val);
    int32_t Count() const { return static_cast<int32_t>(keys.size()); }
};
