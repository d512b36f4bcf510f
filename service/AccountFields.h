#pragma once
// The parent account record as the service stores it: the one list of field names that
// may reach SQL. Every name that arrives from outside is looked up here and only this
// table's own spelling is ever written into a statement.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace learning {

enum class FieldKind {
    Id,        // assigned by the database, never written by a caller
    Text,      // varchar(255)
    Integer,   // int(11): a 32-bit integer
    Flag,      // tinyint(1): -128 ... 127, in practice 0 or 1
    LongText,  // longtext
    Password,  // only a slow salted hash of what the client sends is kept
    Active,    // the activation state; decided by the service, never by an upload
};

struct AccountField {
    std::string_view name;
    std::string_view sqlType;
    std::string_view defaultValue;
    bool unique = false;
    bool required = false;
    FieldKind kind = FieldKind::Text;

    // A caller may set this field's value directly (everything but id and isactive).
    bool Writable() const { return kind != FieldKind::Id && kind != FieldKind::Active; }
};

// All fields in the order the registration form and downloads list them.
std::span<const AccountField> AccountFields();

// Index of the field called `name` (compared without regard to ASCII case).
std::optional<std::size_t> FindAccountField(std::string_view name);

// Index of a field that must exist (used for the fixed names the service itself needs).
std::size_t AccountFieldIndex(std::string_view name);

// Checks and normalises a value for the field's type. On failure returns the MySQL-style
// error text the client maps (the value is left as it was).
std::optional<std::string> NormaliseFieldValue(const AccountField& field, std::string& value);

}  // namespace learning
