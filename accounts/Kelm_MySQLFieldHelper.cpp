/*
 * Maps field types to SQL names and back, and checks field values before registration. The two
 * mappings are not exact inverses: GetMySQLType looks up a table by enumeration value, while
 * GetEnumType searches the given text for type names. CheckMySQLFields then uses the type to
 * choose how a value must parse.
 */
#include "accounts/Kelm_MySQLFieldHelper.h"

#include "accounts/AccountText.h"
#include "accounts/Kelm_Methods.h"
#include "engine/data/Numbers.h"

// The position is the enumeration value, so a change to the order or number of Kelm_MySQLFieldType
// values must be repeated here; GetEnumType also takes its loop limit from this size.
const std::array<std::optional<std::string_view>, 7> Kelm_MySQLFieldHelper::mySQLTypes{
    std::nullopt, "BOOL", "INT", "FLOAT", "DOUBLE", "VARCHAR", "LONGTEXT"};

std::optional<std::string> Kelm_MySQLFieldHelper::GetMySQLType(Kelm_MySQLFieldType type) {
    const auto index = static_cast<size_t>(type);
    // A negative value turns into a huge index in the cast, so this one size test rejects both
    // ends.
    if (index >= mySQLTypes.size() || !mySQLTypes[index]) return std::nullopt;
    return std::string(*mySQLTypes[index]);
}

Kelm_MySQLFieldType Kelm_MySQLFieldHelper::GetEnumType(std::string_view mySQLType) {
    const std::string lower = accounts_text::Lower(mySQLType);
    for (int32_t value = 0; value < static_cast<int32_t>(mySQLTypes.size()); ++value) {
        const auto type = static_cast<Kelm_MySQLFieldType>(value);
        if (accounts_text::Contains(lower, accounts_text::Lower(Kelm_MySQLFieldTypeName(type)))) return type;
    }
    return Kelm_MySQLFieldType::UNSPECIFIED;
}

bool Kelm_MySQLFieldHelper::CheckMySQLFields(const std::vector<Kelm_MySQLField>& fields, std::string& errorMessage) {
    for (const auto& field : fields) {
        const std::string lowerName = accounts_text::Lower(field.name);
        // These three fields skip every check, even the one for required fields left empty.
        if (lowerName == "id" || lowerName == "isactive" || lowerName == "custominfo") continue;
        const std::string label = Kelm_Methods::UppercaseFirst(field.name);
        if (field.isRequired && field.stringValue.empty()) {
            errorMessage = label + " can not be empty!";
            return false;
        }
        // An optional field may stay blank whatever its type; without this, a blank number would
        // fail to parse.
        if (field.stringValue.empty()) continue;
        switch (field.type) {
            case Kelm_MySQLFieldType::Bool: {
                const auto value = engine::data::ParseInt32(field.stringValue);
                // Text that is no integer, such as "true", is refused just like 2.
                if (!value || (*value != 0 && *value != 1)) {
                    errorMessage = label + " must be either 0 or 1";
                    return false;
                }
                break;
            }
            case Kelm_MySQLFieldType::Int:
                if (!engine::data::ParseInt32(field.stringValue)) {
                    errorMessage = label + " must be a natural number (1, 2, 5, 10, 1439, .. )!";
                    return false;
                }
                break;
            case Kelm_MySQLFieldType::Float:
                if (!engine::data::ParseFloat(field.stringValue)) {
                    errorMessage = label + " must be a real number (1.2345, 3.14, .. )!";
                    return false;
                }
                break;
            case Kelm_MySQLFieldType::Double:
                if (!engine::data::ParseDouble(field.stringValue)) {
                    errorMessage = label + " must be a real number in scientific format: 1.2345E+123 !";
                    return false;
                }
                break;
            // The remaining types have no format to check, so any text passes.
            default:
                break;
        }
    }
    return true;
}
