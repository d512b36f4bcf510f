#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/Kelm_LogType.h"
#include "accounts/Kelm_MySQLField.h"

class Kelm_MySQLFieldHelper {
public:
    // SQL names by enumeration value; UNSPECIFIED has none.
    static const std::array<std::optional<std::string_view>, 7> mySQLTypes;

    static std::optional<std::string> GetMySQLType(Kelm_MySQLFieldType type);
    // The first enumeration value (in declaration order) whose name occurs anywhere in the
    // lower-cased SQL type text, so "tinyint(1)" is Int and "text" is UNSPECIFIED.
    static Kelm_MySQLFieldType GetEnumType(std::string_view mySQLType);
    // Runs the value checks before registration; on the first failure sets `errorMessage`
    // and returns false, otherwise leaves it as it was.
    static bool CheckMySQLFields(const std::vector<Kelm_MySQLField>& fields, std::string& errorMessage);

private:
    static constexpr std::string_view fieldsSeparator = "$#@(_fields_separator_*&%^";
    static constexpr std::string_view fieldNameValueSeparator = "$#@(_field_name_value_separator_*&%^";
    static void Log(Kelm_LogType, std::string_view) {}
};
