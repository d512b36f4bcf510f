/*
 * Converts numbers and truth values to and from their XML schema texts, and moves whole pugixml
 * documents to and from strings. The parse functions trim XML white space first and return nothing
 * when the text does not fit. The templates in Xml.h build on these helpers: writing formats each
 * value and ends in Save, while reading starts with Load, then finds elements by LocalName and
 * IsNil and hands their ElementText to the parsers. No state is kept between calls.
 */
#include "engine/data/Xml.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace engine::data::xml {

namespace {

// Without a precision, to_chars gives the shortest text that reads back as the same T, so a float
// must not be widened to double first: 0.1f would no longer come out as "0.1". NaN and the
// infinities are handled before it because the schema spells them differently.
template <class T>
std::string FormatReal(T value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, end);
    // The schema form writes the exponent with a capital E ("1E-05").
    if (auto e = text.find('e'); e != std::string::npos) text[e] = 'E';
    return text;
}

template <class T>
std::optional<T> ParseReal(std::string_view text) {
    text = TrimSpace(text);
    if (text == "INF" || text == "+INF") return std::numeric_limits<T>::infinity();
    if (text == "-INF") return -std::numeric_limits<T>::infinity();
    if (text == "NaN") return std::numeric_limits<T>::quiet_NaN();
    // from_chars accepts no leading plus, so one is taken off here; a second one is refused below.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The end is set past the whole number even when its value is out of range, so trailing
    // characters such as the x in "1.5x" are refused before the range is looked at.
    if (end != text.data() + text.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Tiny values read as zero; values too large for the type are refused.
        auto e = text.find_first_of("eE");
        // For a double, "1e-400" gives 0 and "-1e-400" gives -0, while "1e400" is refused.
        bool negativeExponent = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
        if (!negativeExponent) return std::nullopt;
        return text.front() == '-' ? -T(0) : T(0);
    }
    if (ec != std::errc()) return std::nullopt;
    return value;
}

// Takes the whole trimmed text or nothing: "+5" gives 5, but "5 6", "5.0" and a value too large
// for T give nothing.
template <class T>
std::optional<T> ParseWhole(std::string_view text) {
    text = TrimSpace(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// pugixml may deliver the output in several pieces, so each call appends.
struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

}  // namespace

std::string_view TrimSpace(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

std::string FormatFloat(float value) { return FormatReal(value); }
std::string FormatDouble(double value) { return FormatReal(value); }
std::optional<float> ParseFloat(std::string_view text) { return ParseReal<float>(text); }
std::optional<double> ParseDouble(std::string_view text) { return ParseReal<double>(text); }
std::optional<long long> ParseSigned(std::string_view text) { return ParseWhole<long long>(text); }
std::optional<unsigned long long> ParseUnsigned(std::string_view text) {
    // Refuses any minus sign, so "-0" gives nothing just as "-5" does.
    if (TrimSpace(text).starts_with('-')) return std::nullopt;
    return ParseWhole<unsigned long long>(text);
}

// Case matters: "True" gives nothing.
std::optional<bool> ParseBool(std::string_view text) {
    text = TrimSpace(text);
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

// Joins direct children only, so text inside nested elements is left out. Character data can be
// split over several nodes, for example around a CDATA section: "a<![CDATA[b]]>c" gives "abc".
std::string ElementText(const pugi::xml_node& node) {
    std::string text;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    return text;
}

bool IsNil(const pugi::xml_node& node) {
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        std::string_view name = attribute.name();
        // The first attribute named nil, with any prefix, decides. A value that is not a boolean
        // counts as not nil.
        if (name == "nil" || name.ends_with(":nil")) return ParseBool(attribute.value()).value_or(false);
    }
    return false;
}

// The view points into the node's own name, so it must not outlive the document.
std::string_view LocalName(const pugi::xml_node& node) {
    std::string_view name = node.name();
    if (auto colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
    return name;
}

std::string Save(const pugi::xml_document& document) {
    StringWriter writer;
    document.save(writer, "  ", pugi::format_indent, pugi::encoding_utf8);
    // Drops the line break that the indented layout puts after the root element.
    if (!writer.text.empty() && writer.text.back() == '\n') writer.text.pop_back();
    // A reader turns a raw carriage return into a line feed, so one inside a value is written
    // as a character reference to come back as itself. Layout never holds one.
    std::string text;
    text.reserve(writer.text.size());
    for (char c : writer.text) {
        if (c == '\r') text += "&#13;";
        else text.push_back(c);
    }
    return text;
}

Status Load(std::string_view text, pugi::xml_document& document) {
    // A text that is the only content of an element is kept even when it is all blanks
    // (a name of "  " stays "  "); blanks between elements are layout and are dropped.
    unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_declaration;
    // The encoding is fixed to UTF-8, so a declaration naming utf-16 does not change how the bytes
    // are read. load_buffer parses a copy, so the caller's text need not outlive the call.
    pugi::xml_parse_result result = document.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
    if (!result) return Fail(std::string("malformed XML at offset ") + std::to_string(result.offset) + ": " + result.description());
    // The parser also takes fragments; a document has exactly one root and no loose text.
    int roots = 0;
    // Comments and the declaration are passed over. The document is already filled here, so a
    // failure from these checks leaves its content in place.
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element) ++roots;
        if ((node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) && !TrimSpace(node.value()).empty())
            return Fail("malformed XML: text outside the root element");
    }
    if (roots != 1) return Fail(roots == 0 ? "malformed XML: no root element" : "malformed XML: more than one root element");
    return Ok();
}

}  // namespace engine::data::xml
