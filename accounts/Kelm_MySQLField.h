/*
 * Holds one account field as copyable data: its value as text, plus the type and flags that say
 * how Kelm_MySQLFieldHelper checks that text. Nothing is validated here, so a field may hold text
 * that does not fit its type.
 */
#pragma once

#include <string>
#include <utility>

#include "accounts/Kelm_MySQLFieldType.h"

// One named field of an account as the service knows it; the value always travels as text.
class Kelm_MySQLField {
public:
    std::string name;
    std::string stringValue;
    Kelm_MySQLFieldType type = Kelm_MySQLFieldType::Varchar;
    bool mustBeUnique = false;
    bool isRequired = false;
    std::string comment;  // never sent

    Kelm_MySQLField() = default;
    // Leaves the value empty, so a required field built this way fails CheckMySQLFields until it
    // is filled.
    Kelm_MySQLField(std::string name_, Kelm_MySQLFieldType type_, bool mustBeUnique_, bool isRequired_,
                    std::string comment_)
        : name(std::move(name_)), type(type_), mustBeUnique(mustBeUnique_), isRequired(isRequired_),
          comment(std::move(comment_)) {}
    Kelm_MySQLField(std::string name_, std::string stringValue_, Kelm_MySQLFieldType type_, bool mustBeUnique_,
                    bool isRequired_, std::string comment_)
        : name(std::move(name_)), stringValue(std::move(stringValue_)), type(type_), mustBeUnique(mustBeUnique_),
          isRequired(isRequired_), comment(std::move(comment_)) {}
    Kelm_MySQLField(const Kelm_MySQLField&) = default;
    Kelm_MySQLField(Kelm_MySQLField&&) = default;
    Kelm_MySQLField& operator=(const Kelm_MySQLField&) = default;
    Kelm_MySQLField& operator=(Kelm_MySQLField&&) = default;

    // Compares every member, the comment included, so fields with equal names and values can still
    // differ.
    bool operator==(const Kelm_MySQLField&) const = default;
};
