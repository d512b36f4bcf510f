#pragma once

#include <string>

#include "accounts/Kelm_SerializableDictionary.h"

class ObjectDictionaryMethods {
public:
    // Appends at the end of both lists; an existing key is left alone and reported as false.
    static bool Add(Kelm_SerializableDictionary& dictionary, const std::string& key, const std::string& val) {
        if (dictionary.GetIndex(key) >= 0) return false;
        dictionary.keys.push_back(key);
        dictionary.vals.push_back(val);
        return true;
    }
};
