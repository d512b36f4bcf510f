#pragma once
// XML form of records in the usual object-serializer layout:
//
//   <?xml version="1.0" encoding="utf-16"?>
//   <Type xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema">
//     <field>value</field>                      one element per field, in field order
//     <list>                                    a vector: one element per item,
//       <ItemType>...</ItemType>                  named after the item type
//     </list>
//   </Type>
//
// Absent optionals and null pointers write no element; enumerations are written by name,
// bools as true/false, floats as their shortest round-trip text. The text is UTF-8 even though
// the declaration names UTF-16: the documents are built and read as text in memory, where that
// declaration is what other readers of these documents expect to find.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <pugixml.hpp>

#include "engine/core/Result.h"
#include "engine/data/Record.h"

namespace engine::data {

namespace xml {
// Scalar texts in the invariant XML schema forms.
std::string FormatFloat(float value);
std::string FormatDouble(double value);
std::optional<float> ParseFloat(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);
std::optional<bool> ParseBool(std::string_view text);
std::optional<long long> ParseSigned(std::string_view text);
std::optional<unsigned long long> ParseUnsigned(std::string_view text);
// Without the XML white space (blank, tab, line feed, carriage return) around it.
std::string_view TrimSpace(std::string_view text);
// Concatenated character data of an element (text and CDATA children).
std::string ElementText(const pugi::xml_node& node);
bool IsNil(const pugi::xml_node& node);
// Local name of an element, without a namespace prefix.
std::string_view LocalName(const pugi::xml_node& node);
std::string Save(const pugi::xml_document& document);
Status Load(std::string_view text, pugi::xml_document& document);
}  // namespace xml

// The element name that an item of type T gets inside an array element.
template <class T>
std::string XmlTypeName();

namespace detail {

inline std::string CapitalizeFirst(std::string name) {
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

template <class T>
void WriteXml(pugi::xml_node element, const T& value);

template <class T>
void WriteXmlItem(pugi::xml_node parent, const T& item) {
    if constexpr (OptionalField<T> || SharedField<T>) {
        if (!item) {
            // A missing item still takes its place, so the positions of the others hold.
            parent.append_child(XmlTypeName<T>().c_str()).append_attribute("xsi:nil") = "true";
            return;
        }
    }
    WriteXml(parent.append_child(XmlTypeName<T>().c_str()), item);
}

template <class T>
void WriteXml(pugi::xml_node element, const T& value) {
    if constexpr (OptionalField<T> || SharedField<T>) {
        WriteXml(element, *value);  // callers skip absent values
    } else if constexpr (std::is_same_v<T, bool>) {
        element.text().set(value ? "true" : "false");
    } else if constexpr (std::is_same_v<T, float>) {
        element.text().set(xml::FormatFloat(value).c_str());
    } else if constexpr (std::is_same_v<T, double>) {
        element.text().set(xml::FormatDouble(value).c_str());
    } else if constexpr (IntegerField<T>) {
        element.text().set(std::to_string(value).c_str());
    } else if constexpr (std::is_enum_v<T>) {
        if constexpr (NamedEnum<T>) {
            if (auto name = EnumToName(value)) {
                element.text().set(std::string(*name).c_str());
                return;
            }
        }
        element.text().set(std::to_string(static_cast<std::underlying_type_t<T>>(value)).c_str());
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.empty()) element.append_child(pugi::node_pcdata).set_value(value.c_str(), value.size());
    } else if constexpr (VectorField<T>) {
        for (const auto& item : value) WriteXmlItem(element, static_cast<const typename T::value_type&>(item));
    } else if constexpr (Record<T>) {
        ForEachField(value, [&](std::string_view name, const auto& field) {
            using Field = std::remove_cvref_t<decltype(field)>;
            if constexpr (OptionalField<Field> || SharedField<Field>) {
                if (!field) return;
            }
            WriteXml(element.append_child(std::string(name).c_str()), field);
        });
    } else {
        static_assert(sizeof(T) == 0, "field type has no XML form");
    }
}

template <class T>
Status ReadXml(const pugi::xml_node& element, T& into, const std::string& where);

template <class T>
Status ReadXmlInteger(const pugi::xml_node& element, T& into, const std::string& where) {
    std::string text = xml::ElementText(element);
    if constexpr (std::is_signed_v<T>) {
        auto v = xml::ParseSigned(text);
        if (!v || !std::in_range<T>(*v)) return Fail(where + ": not an integer in range: \"" + text + "\"");
        into = static_cast<T>(*v);
    } else {
        auto v = xml::ParseUnsigned(text);
        if (!v || !std::in_range<T>(*v)) return Fail(where + ": not an integer in range: \"" + text + "\"");
        into = static_cast<T>(*v);
    }
    return Ok();
}

template <class T>
Status ReadXml(const pugi::xml_node& element, T& into, const std::string& where) {
    if constexpr (OptionalField<T>) {
        if (xml::IsNil(element)) { into.reset(); return Ok(); }
        typename T::value_type item{};
        if (auto s = ReadXml(element, item, where); !s) return s;
        into = std::move(item);
        return Ok();
    } else if constexpr (SharedField<T>) {
        if (xml::IsNil(element)) { into.reset(); return Ok(); }
        auto item = std::make_shared<typename T::element_type>();
        if (auto s = ReadXml(element, *item, where); !s) return s;
        into = std::move(item);
        return Ok();
    } else if constexpr (std::is_same_v<T, bool>) {
        std::string text = xml::ElementText(element);
        auto v = xml::ParseBool(text);
        if (!v) return Fail(where + ": not true or false: \"" + text + "\"");
        into = *v;
        return Ok();
    } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        std::string text = xml::ElementText(element);
        std::optional<T> v;
        if constexpr (std::is_same_v<T, float>) v = xml::ParseFloat(text);
        else v = xml::ParseDouble(text);
        if (!v) return Fail(where + ": not a number: \"" + text + "\"");
        into = *v;
        return Ok();
    } else if constexpr (IntegerField<T>) {
        return ReadXmlInteger(element, into, where);
    } else if constexpr (std::is_enum_v<T>) {
        if constexpr (NamedEnum<T>) {
            std::string text = xml::ElementText(element);
            if (auto v = EnumFromName<T>(xml::TrimSpace(text))) { into = *v; return Ok(); }
            if (!xml::ParseSigned(text)) return Fail(where + ": unknown name \"" + text + "\"");
        }
        std::underlying_type_t<T> raw{};
        if (auto s = ReadXmlInteger(element, raw, where); !s) return s;
        into = static_cast<T>(raw);
        return Ok();
    } else if constexpr (std::is_same_v<T, std::string>) {
        into = xml::ElementText(element);
        return Ok();
    } else if constexpr (VectorField<T>) {
        // The document's items replace the defaults; they are never added to them.
        T items;
        std::size_t index = 0;
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            typename T::value_type item{};
            if (auto s = ReadXml(child, item, where + "[" + std::to_string(index) + "]"); !s) return s;
            items.push_back(std::move(item));
            ++index;
        }
        into = std::move(items);
        return Ok();
    } else if constexpr (Record<T>) {
        Status status;
        for (pugi::xml_node child = element.first_child(); child && status; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            std::string_view childName = xml::LocalName(child);
            ForEachField(into, [&](std::string_view name, auto& field) {
                if (!status || name != childName) return;
                status = ReadXml(child, field, where + "/" + std::string(name));
            });
        }
        return status;
    } else {
        static_assert(sizeof(T) == 0, "field type has no XML form");
    }
}

}  // namespace detail

template <class T>
std::string XmlTypeName() {
    if constexpr (OptionalField<T>) return XmlTypeName<typename T::value_type>();
    else if constexpr (SharedField<T>) return XmlTypeName<typename T::element_type>();
    else if constexpr (Record<T>) return std::string(RecordName<T>());
    else if constexpr (NamedEnum<T>) return std::string(EnumTypeName<T>());
    else if constexpr (std::is_same_v<T, bool>) return "boolean";
    else if constexpr (std::is_same_v<T, float>) return "float";
    else if constexpr (std::is_same_v<T, double>) return "double";
    else if constexpr (std::is_same_v<T, std::string>) return "string";
    else if constexpr (std::is_same_v<T, std::int8_t>) return "byte";
    else if constexpr (std::is_same_v<T, std::uint8_t>) return "unsignedByte";
    else if constexpr (std::is_same_v<T, std::int16_t>) return "short";
    else if constexpr (std::is_same_v<T, std::uint16_t>) return "unsignedShort";
    else if constexpr (std::is_same_v<T, std::int32_t>) return "int";
    else if constexpr (std::is_same_v<T, std::uint32_t>) return "unsignedInt";
    else if constexpr (std::is_same_v<T, std::int64_t>) return "long";
    else if constexpr (std::is_same_v<T, std::uint64_t>) return "unsignedLong";
    else if constexpr (std::is_enum_v<T>) return "int";
    else if constexpr (VectorField<T>) return "ArrayOf" + detail::CapitalizeFirst(XmlTypeName<typename T::value_type>());
    else static_assert(sizeof(T) == 0, "type has no XML name");
}

// The XML document of a record.
template <Record T>
std::string ToXml(const T& value) {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-16";
    pugi::xml_node root = document.append_child(std::string(RecordName<T>()).c_str());
    root.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    root.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    detail::WriteXml(root, value);
    return xml::Save(document);
}

// Reads a document into `into`: elements that are missing keep what `into` holds, unknown
// elements are skipped. The root must be named after the record. On failure `into` may be
// partly filled.
template <Record T>
Status FromXml(std::string_view text, T& into) {
    pugi::xml_document document;
    if (auto status = xml::Load(text, document); !status) return status;
    pugi::xml_node root = document.document_element();
    if (!root) return Fail("XML document has no root element");
    if (xml::LocalName(root) != RecordName<T>())
        return Fail("XML root element <" + std::string(root.name()) + "> is not <" + std::string(RecordName<T>()) + ">");
    return detail::ReadXml(root, into, std::string(RecordName<T>()));
}

// A record read from a document, starting from a default-constructed one.
template <Record T>
Result<T> FromXml(std::string_view text) {
    T value{};
    if (auto status = FromXml(text, value); !status) return status.failure();
    return value;
}

}  // namespace engine::data
