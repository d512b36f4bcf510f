#pragma once

#include <cstdint>
#include <string_view>

// Value type of an account field; only the value checks before registration look at it.
enum class Kelm_MySQLFieldType : int32_t {
    UNSPECIFIED = 0,
    Bool = 1,
    Int = 2,
    Float = 3,
    Double = 4,
    Varchar = 5,
    LongText = 6,
};

// The enumeration name as written ("Varchar"), used by the diagnostic listing.
constexpr std::string_view Kelm_MySQLFieldTypeName(Kelm_MySQLFieldType type) {
    switch (type) {
        case Kelm_MySQLFieldType::UNSPECIFIED: return "UNSPECIFIED";
        case Kelm_MySQLFieldType::Bool: return "Bool";
        case Kelm_MySQLFieldType::Int: return "Int";
        case Kelm_MySQLFieldType::Float: return "Float";
        case Kelm_MySQLFieldType::Double: return "Double";
        case Kelm_MySQLFieldType::Varchar: return "Varchar";
        case Kelm_MySQLFieldType::LongText: return "LongText";
    }
    return "UNSPECIFIED";
}
