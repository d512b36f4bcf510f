/*
 * Checks how account records are held, validated and turned into text. Fields travel as
 * separator-joined text in both directions, with more parts per field when read than when written,
 * and are looked up by name without regard to case. A record also carries structured custom
 * information, which is stored as XML inside one of its fields. The tests build records in memory,
 * so they need neither a service nor a database. The last test covers a separate ordered
 * dictionary whose keys, unlike field names, are case-sensitive.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "accounts/Kelm_AccountInfo.h"
#include "accounts/Kelm_AccountManagement.h"
#include "accounts/Kelm_Methods.h"
#include "accounts/Kelm_MySQLFieldHelper.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "accounts/Kelm_SerializableDictionary.h"
#include "accounts/ObjectDictionaryMethods.h"

namespace {

using Type = Kelm_MySQLFieldType;
using Methods = Kelm_MySQLFieldMethods;

// These are std::string copies of the constants, so that the tests can join them with plus signs.
const std::string FS(Kelm_Methods::fieldsSeparator);
const std::string NV(Kelm_Methods::fieldNameValueSeparator);

// Shortens the tables below: the field is never unique and its last text is empty. Cases that need
// either call the full constructor.
Kelm_MySQLField Field(std::string name, std::string value, Type type = Type::Varchar, bool required = false) {
    return Kelm_MySQLField(std::move(name), std::move(value), type, false, required, "");
}

// A field as the service sends it: name, value, type text, unique flag, required flag.
std::string Wire(const std::string& name, const std::string& value, const std::string& type = "varchar(255)",
                 const std::string& unique = "false", const std::string& required = "false") {
    // The order of the five parts matters, because the reader assigns them by position.
    return name + NV + value + NV + type + NV + unique + NV + required;
}

// The literals are repeated here on purpose. The other tests build their input from the constants
// themselves and would still pass if a separator changed, while the service would no longer
// understand the text.
TEST(AccountsRecordText, SeparatorsAreTheWireConstants) {
    EXPECT_EQ(FS, "$#@(_fields_separator_*&%^");
    EXPECT_EQ(NV, "$#@(_field_name_value_separator_*&%^");
    EXPECT_EQ(FS.size(), 26u);
    EXPECT_EQ(NV.size(), 36u);
}

// The flag asks for required fields to be checked. An empty record gives an empty string in both
// modes, which is different from no result at all.
TEST(AccountsRecordText, WritesNamesAndValuesOnly) {
    Kelm_AccountInfo record;
    EXPECT_EQ(Kelm_Methods::AccInfoToString(record, false), "");
    EXPECT_EQ(Kelm_Methods::AccInfoToString(record, true), "");

    // Type, flags and the last text are dropped on the way out. An empty value still gets its name
    // and separator, so the output ends with a separator for b.
    record.fields = {Kelm_MySQLField("a", "1", Type::Int, true, true, "not sent"), Field("b", "")};
    EXPECT_EQ(Kelm_Methods::AccInfoToString(record, false), "a" + NV + "1" + FS + "b" + NV);
    EXPECT_EQ(Kelm_Methods::AccInfoToString(record, true), "a" + NV + "1" + FS + "b" + NV);

    // One required field without a value makes the checked mode refuse the whole record with
    // nullopt, while the unchecked mode still writes it.
    record.fields.push_back(Field("username", "", Type::Varchar, true));
    EXPECT_EQ(Kelm_Methods::AccInfoToString(record, true), std::nullopt);
    EXPECT_TRUE(Kelm_Methods::AccInfoToString(record, false).has_value());
}

TEST(AccountsRecordText, ReadsFivePartFields) {
    // Separators at the start, at the end and doubled in the middle produce empty pieces, which
    // are skipped. A sixth part is ignored. The flags are true only for the word true in any case,
    // so "yes" and "1" read as false.
    const std::string text = FS + Wire("id", "7", "int(11)", "TRUE", "false") + FS + FS +
                             Wire("username", "ann", "varchar(255)", "true", "True") + NV + "sixth part" + FS +
                             Wire("note", "", "text", "yes", "1") + FS;
    const auto record = Kelm_Methods::ToAccountInfo(text);
    ASSERT_TRUE(record.ok()) << record.error();
    const std::vector<Kelm_MySQLField> expected = {
        Kelm_MySQLField("id", "7", Type::Int, true, false, ""),
        Kelm_MySQLField("username", "ann", Type::Varchar, true, true, ""),
        Kelm_MySQLField("note", "", Type::UNSPECIFIED, false, false, ""),
    };
    EXPECT_EQ(record->fields, expected);
    // The text held no custom information, yet the record has a default one, whose class is Mage.
    ASSERT_TRUE(record->customInfo.has_value());
    EXPECT_EQ(record->customInfo->playerClass, Kelm_PlayerClass::Mage);

    EXPECT_TRUE(Kelm_Methods::ToAccountInfo("")->fields.empty());
    // A field with only two parts fails the whole text, even though the field before it is
    // complete.
    EXPECT_FALSE(Kelm_Methods::ToAccountInfo(Wire("id", "7") + FS + "a" + NV + "b").ok());
}

// The SQL text is searched for known type names without regard to case. "point" counts as Int
// because it ends in "int", and "text" stays unspecified because it does not contain the whole
// name "longtext".
TEST(AccountsFieldHelper, TypeFromSqlTextIsTheFirstNameItContains) {
    const std::vector<std::pair<std::string, Type>> cases = {
        {"int(11)", Type::Int},         {"tinyint(1)", Type::Int},     {"bigint", Type::Int},
        {"point", Type::Int},           {"boolean", Type::Bool},       {"BOOL", Type::Bool},
        {"varchar(255)", Type::Varchar}, {"longtext", Type::LongText}, {"float", Type::Float},
        {"DOUBLE", Type::Double},       {"text", Type::UNSPECIFIED},   {"decimal", Type::UNSPECIFIED},
        {"", Type::UNSPECIFIED},
    };
    for (const auto& [text, type] : cases) EXPECT_EQ(Kelm_MySQLFieldHelper::GetEnumType(text), type) << text;

    // An unspecified type has no SQL name, so the conversion back returns no value instead of a
    // made-up one.
    EXPECT_EQ(Kelm_MySQLFieldHelper::GetMySQLType(Type::UNSPECIFIED), std::nullopt);
    EXPECT_EQ(Kelm_MySQLFieldHelper::GetMySQLType(Type::Bool), "BOOL");
    EXPECT_EQ(Kelm_MySQLFieldHelper::GetMySQLType(Type::LongText), "LONGTEXT");
}

TEST(AccountsFieldHelper, ChecksValuesByType) {
    struct Case {
        Kelm_MySQLField field;
        std::string message;  // empty: accepted
    };
    // An empty value passes unless the field is required, and spaces around a number are ignored.
    // Integers must fit 32 bits: 2147483648 is one above the largest value and fails. A number
    // must be complete, so "1e" with no exponent digits is refused. The last three names are
    // skipped altogether, whatever their type, value or required flag.
    const std::vector<Case> cases = {
        {Field("age", "", Type::Int), ""},
        {Field("age", " -5 ", Type::Int), ""},
        {Field("age", "abc", Type::Int), "Age must be a natural number (1, 2, 5, 10, 1439, .. )!"},
        {Field("age", "2147483648", Type::Int), "Age must be a natural number (1, 2, 5, 10, 1439, .. )!"},
        {Field("flag", "1", Type::Bool), ""},
        {Field("flag", " 0 ", Type::Bool), ""},
        {Field("flag", "2", Type::Bool), "Flag must be either 0 or 1"},
        {Field("flag", " 2 ", Type::Bool), "Flag must be either 0 or 1"},
        {Field("flag", "-1", Type::Bool), "Flag must be either 0 or 1"},
        {Field("ratio", "1.5", Type::Float), ""},
        {Field("ratio", "x1", Type::Float), "Ratio must be a real number (1.2345, 3.14, .. )!"},
        {Field("big", "1.2345E+123", Type::Double), ""},
        {Field("big", "1e", Type::Double), "Big must be a real number in scientific format: 1.2345E+123 !"},
        {Field("name", "anything at all", Type::Varchar), ""},
        {Field("username", "", Type::Varchar, true), "Username can not be empty!"},
        // Kept by the service: never checked.
        {Field("ID", "", Type::Int, true), ""},
        {Field("IsActive", "yes", Type::Bool, true), ""},
        {Field("customInfo", "", Type::LongText, true), ""},
    };
    for (const auto& c : cases) {
        // The starting text shows whether the message was written. On success it must be left as
        // it was, so a caller cannot use the message to tell the outcome and has to look at the
        // return value.
        std::string message = "untouched";
        const bool ok = Kelm_MySQLFieldHelper::CheckMySQLFields({c.field}, message);
        EXPECT_EQ(ok, c.message.empty()) << c.field.name << "=" << c.field.stringValue;
        EXPECT_EQ(message, c.message.empty() ? "untouched" : c.message) << c.field.name << "=" << c.field.stringValue;
    }
    std::string message;
    // Both fields are wrong, and the message belongs to the first one in list order.
    EXPECT_FALSE(Kelm_MySQLFieldHelper::CheckMySQLFields(
        {Field("flag", "3", Type::Bool), Field("username", "", Type::Varchar, true)}, message));
    EXPECT_EQ(message, "Flag must be either 0 or 1");
}

// Two names that differ only in case are the same name to the lookup, so the second of them cannot
// be reached by name.
TEST(AccountsFieldMethods, FindsFieldsWithoutRegardToCaseFirstMatchWinning) {
    Kelm_AccountInfo record;
    record.fields = {Field("Username", "first"), Field("USERNAME", "second"), Field("email", "e")};
    EXPECT_EQ(Methods::GetIndex(record.fields, "username"), 0);
    EXPECT_EQ(Methods::GetIndex(record.fields, "missing"), -1);
    EXPECT_EQ(Methods::GetFieldValue(record.fields, "uSeRnAmE"), "first");
    // The two overloads differ for a missing field: given the field list the answer is an empty
    // string, given the record it is nullopt. Only the latter tells a missing field from an empty
    // one.
    EXPECT_EQ(Methods::GetFieldValue(record.fields, "missing"), "");
    EXPECT_EQ(Methods::GetFieldValue(record, "EMAIL"), "e");
    EXPECT_EQ(Methods::GetFieldValue(record, "missing"), std::nullopt);
    ASSERT_NE(Methods::GetField(record.fields, "Email"), nullptr);
    EXPECT_EQ(Methods::GetField(record.fields, "nope"), nullptr);

    // Writing follows the same first-match rule as reading, so the second spelling keeps its
    // value.
    EXPECT_TRUE(Methods::SetFieldValue(record, "username", "changed"));
    EXPECT_EQ(record.fields[0].stringValue, "changed");
    EXPECT_EQ(record.fields[1].stringValue, "second");
    // Setting an unknown name fails and does not add a field, as the unchanged size confirms.
    EXPECT_FALSE(Methods::SetFieldValue(record, "country", "Chad"));
    EXPECT_EQ(record.fields.size(), 3u);
}

// The flags are printed only when set, so the row for note ends after its type. The type appears
// under its enum name and not its SQL name.
TEST(AccountsFieldMethods, ReadableListing) {
    Kelm_AccountInfo record;
    record.fields = {Kelm_MySQLField("id", "7", Type::Int, true, true, ""), Field("note", "hi", Type::LongText)};
    EXPECT_EQ(Methods::ToReadableString(record),
              "(FieldName, Value, Type, Unique?, Required?)\n"
              "(id, 7, Int, MUST BE UNIQUE, IS REQUIRED)\n"
              "(note, hi, LongText)\n");
}

TEST(AccountsCustomInfo, XmlHasTheSerializerLayout) {
    Kelm_AccountInfo record;
    // Serializing writes into an existing field, so the record needs one with this name first. The
    // content comes from the default custom information that a new record holds.
    record.fields = {Field("custominfo", "")};
    ASSERT_TRUE(Methods::SerializeCustomInfo(record));
    const std::string xml = record.fields[0].stringValue;
    // The text declares utf-16 although it is kept in a std::string. load_string reads it as UTF-8
    // regardless of that declaration, which is why the parse below succeeds.
    EXPECT_NE(xml.find("encoding=\"utf-16\""), std::string::npos);

    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(xml.c_str()));
    const pugi::xml_node root = document.document_element();
    EXPECT_STREQ(root.name(), "Kelm_CustomInfo");
    std::vector<std::string> children;
    for (const auto& child : root.children()) children.emplace_back(child.name());
    // The order of the elements is part of the layout, so the names are collected and compared as
    // a sequence and not looked up one by one.
    EXPECT_EQ(children, (std::vector<std::string>{"playerClass", "levels", "stats"}));
    EXPECT_STREQ(root.child_value("playerClass"), "Mage");
    const pugi::xml_node level = root.child("levels").first_child();
    EXPECT_STREQ(level.name(), "Kelm_LevelInfo");
    std::vector<std::string> levelFields;
    for (const auto& child : level.children()) levelFields.emplace_back(child.name());
    // show comes before name and score, so a new member has to be placed with care for the order
    // already stored.
    EXPECT_EQ(levelFields, (std::vector<std::string>{"show", "name", "score"}));
    EXPECT_STREQ(level.child_value("show"), "false");
    EXPECT_STREQ(level.child_value("name"), "Funky Town");
    EXPECT_STREQ(level.child_value("score"), "5");
    const pugi::xml_node stat = root.child("stats").last_child();
    EXPECT_STREQ(stat.name(), "Kelm_StatInfo");
    EXPECT_STREQ(stat.child_value("name"), "Agility");
    EXPECT_STREQ(stat.child_value("value"), "20");
}

TEST(AccountsCustomInfo, FieldRoundTripAndItsFailures) {
    Kelm_AccountInfo record;
    record.fields = {Field("id", "1"), Field("CustomInfo", "")};
    // A new record already holds custom information, so it can be changed directly without being
    // created first.
    record.customInfo->playerClass = Kelm_PlayerClass::Priest;
    record.customInfo->levels = {{"Deep Woods", 9}};
    record.customInfo->stats[1].show = true;
    ASSERT_TRUE(Methods::SerializeCustomInfo(record));

    // Only the fields are copied. This record starts with its own default information, so Priest
    // and Deep Woods can have come only from the XML.
    Kelm_AccountInfo read;
    read.fields = record.fields;
    ASSERT_TRUE(Methods::DeSerializeCustomInfo(read));
    EXPECT_EQ(read.customInfo->playerClass, Kelm_PlayerClass::Priest);
    EXPECT_EQ(read.customInfo->levels, (std::vector<Kelm_LevelInfo>{{"Deep Woods", 9}}));
    EXPECT_TRUE(read.customInfo->stats[1].show);

    // An empty value and a damaged one both leave a usable default.
    for (const char* value : {"", "<Kelm_CustomInfo><playerClass>Rogue", "not xml at all"}) {
        read.fields[1].stringValue = value;
        // A value that is neither the default nor the stored one is set first. Finding Mage
        // afterwards shows that the information was replaced and not merely left alone.
        read.customInfo->playerClass = Kelm_PlayerClass::Warrior;
        EXPECT_TRUE(Methods::DeSerializeCustomInfo(read)) << value;
        EXPECT_EQ(read.customInfo->playerClass, Kelm_PlayerClass::Mage) << value;
        // The round trip above left a single level in this record, so a count of two shows that
        // the levels were reset as well.
        EXPECT_EQ(read.customInfo->levels.size(), 2u) << value;
    }

    // Without the field there is nowhere to read from or write to, and both directions report
    // failure. This differs from a damaged value, which reads successfully as the default.
    Kelm_AccountInfo withoutField;
    withoutField.fields = {Field("id", "1")};
    EXPECT_FALSE(Methods::SerializeCustomInfo(withoutField));
    EXPECT_FALSE(Methods::DeSerializeCustomInfo(withoutField));
    Kelm_AccountInfo withoutInfo;
    withoutInfo.fields = {Field("custominfo", "kept")};
    withoutInfo.customInfo.reset();
    EXPECT_FALSE(Methods::SerializeCustomInfo(withoutInfo));
    // With no information to write, the text already in the field must survive.
    EXPECT_EQ(withoutInfo.fields[0].stringValue, "kept");
}

// Any field can hold a serialized object of the type named by the caller. Reading never reports
// failure: an empty value, broken XML and a missing field each give a default object, so a caller
// cannot tell them apart.
TEST(AccountsCustomInfo, GenericAccessByFieldName) {
    Kelm_AccountInfo record;
    record.fields = {Field("level", "")};
    EXPECT_EQ(Kelm_AccountManagement::GetCustomInfo<Kelm_LevelInfo>(record, "level"), Kelm_LevelInfo());
    Kelm_AccountManagement::SetCustomInfo(record, Kelm_LevelInfo("Moon", 3), "LEVEL");
    EXPECT_EQ(Kelm_AccountManagement::GetCustomInfo<Kelm_LevelInfo>(record, "level"), Kelm_LevelInfo("Moon", 3));
    record.fields[0].stringValue = "<broken";
    EXPECT_EQ(Kelm_AccountManagement::GetCustomInfo<Kelm_LevelInfo>(record, "level"), Kelm_LevelInfo());
    // Writing to a missing field is silently dropped, and the size check confirms that no field
    // was added.
    Kelm_AccountManagement::SetCustomInfo(record, Kelm_LevelInfo("Moon", 3), "missing");
    EXPECT_EQ(record.fields.size(), 1u);
    EXPECT_EQ(Kelm_AccountManagement::GetCustomInfo<Kelm_LevelInfo>(record, "missing"), Kelm_LevelInfo());
}

// Keys and values are kept in two parallel lists in order of insertion, so the same index must
// always refer to the same pair.
TEST(AccountsSerializableDictionary, KeepsOrderAndMatchesKeysExactly) {
    Kelm_SerializableDictionary dictionary;
    EXPECT_EQ(dictionary.Count(), 0);
    EXPECT_TRUE(ObjectDictionaryMethods::Add(dictionary, "b", "2"));
    EXPECT_TRUE(ObjectDictionaryMethods::Add(dictionary, "a", "1"));
    // A second "b" is refused and its value dropped: the first value, 2, remains. "B" is a
    // different key and is accepted.
    EXPECT_FALSE(ObjectDictionaryMethods::Add(dictionary, "b", "3"));
    EXPECT_TRUE(ObjectDictionaryMethods::Add(dictionary, "B", "4"));
    EXPECT_EQ(dictionary.keys, (std::vector<std::string>{"b", "a", "B"}));
    EXPECT_EQ(dictionary.vals, (std::vector<std::string>{"2", "1", "4"}));
    EXPECT_EQ(dictionary.Count(), 3);
    EXPECT_EQ(dictionary.GetIndex("a"), 1);
    EXPECT_EQ(dictionary.GetIndex("A"), -1);
    EXPECT_EQ(dictionary.GetValue("B"), "4");
    EXPECT_EQ(dictionary.GetValue("x"), "");
    // SetValue changes existing keys only. For an unknown key it returns false and leaves the
    // lists as they were; new pairs go in through Add.
    EXPECT_TRUE(dictionary.SetValue("a", "9"));
    EXPECT_FALSE(dictionary.SetValue("x", "9"));
    EXPECT_EQ(dictionary.vals, (std::vector<std::string>{"2", "9", "4"}));
}

}  // namespace
