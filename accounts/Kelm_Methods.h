#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "accounts/Kelm_AccountInfo.h"
#include "accounts/Kelm_LogType.h"
#include "engine/core/Result.h"
#include "engine/data/Xml.h"

namespace engine {
class Object;
}

class Kelm_CoroutineCaller;

// Helpers shared by all account requests: the record text format, the password digest and
// the XML form of the custom info.
class Kelm_Methods {
public:
    static constexpr std::string_view fieldsSeparator = "$#@(_fields_separator_*&%^";
    static constexpr std::string_view fieldNameValueSeparator = "$#@(_field_name_value_separator_*&%^";

    // Uppercase hexadecimal SHA-512 of the password as 7-bit ASCII; every character outside
    // ASCII is digested as "?". Only this digest ever leaves the device.
    static std::string Hash(std::string_view password);

    static std::string UppercaseFirst(std::optional<std::string_view> s);

    // Names and values only, in list order. Nothing when `checkForOmmit` is set and a required
    // field is empty.
    static std::optional<std::string> AccInfoToString(const Kelm_AccountInfo& accInfo, bool checkForOmmit);
    // The service sends five parts per field (name, value, type, unique, required); a piece
    // with fewer cannot be read, and then no record results.
    static engine::Result<Kelm_AccountInfo> ToAccountInfo(std::string_view _string);

    template <class T>
    static std::string XmlSerializeToString(const T& objectInstance) {
        return engine::data::ToXml(objectInstance);
    }
    template <class T>
    static engine::Result<T> XmlDeserializeFromString(std::string_view objectData) {
        return engine::data::FromXml<T>(objectData);
    }

    static void Destroy(Kelm_CoroutineCaller& caller);

    // The account classes keep their diagnostics to themselves: these hooks discard what they
    // are given, so no request detail (and no password digest) reaches the log through them.
    static void Log(Kelm_LogType, std::string_view) {}
    static void Log(const engine::Object*, Kelm_LogType, std::string_view) {}
    static void Log(std::string_view, Kelm_LogType, std::string_view) {}
};
