/*
 * Reads and writes the account record text. Reading splits the text into fields first and then
 * each field into name and value; writing appends one field at a time to the text built so far.
 * Nothing is escaped, so a value that contains a separator is split there when read.
 */
#include "service/RecordText.h"

namespace learning {

std::vector<std::string> SplitDroppingEmpty(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // With "a,,b" and a comma, start goes 0, 2, 3, 5 and the pieces are "a" and "b". The separator
    // must not be empty, or start would stop moving.
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.emplace_back(text.substr(start, end - start));
        start = end + separator.size();
    }
    return pieces;
}

std::optional<std::vector<RecordField>> ReadRecordText(std::string_view text) {
    std::vector<RecordField> fields;
    for (const auto& piece : SplitDroppingEmpty(text, kFieldsSeparator)) {
        std::size_t split = piece.find(kNameValueSeparator);
        // One bad piece rejects the whole text, including fields already read.
        if (split == std::string::npos) return std::nullopt;
        std::string_view rest = std::string_view(piece).substr(split + kNameValueSeparator.size());
        // Any further parts (type, flags) are the service's own and are not taken back.
        std::size_t more = rest.find(kNameValueSeparator);
        if (more != std::string_view::npos) rest = rest.substr(0, more);
        fields.push_back({piece.substr(0, split), std::string(rest)});
    }
    return fields;
}

void RecordTextWriter::Add(std::string_view name, std::string_view value, std::string_view type, bool unique,
                           bool required) {
    // After the first field the text holds separators even if its name and value were empty, so
    // this test is enough to find the first field.
    if (!text_.empty()) text_ += kFieldsSeparator;
    text_ += name;
    text_ += kNameValueSeparator;
    text_ += value;
    text_ += kNameValueSeparator;
    text_ += type;
    text_ += kNameValueSeparator;
    text_ += unique ? "true" : "false";
    text_ += kNameValueSeparator;
    text_ += required ? "true" : "false";
}

std::string RecordTextWriter::JoinValues(const std::vector<std::string>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Goes by index and not by the text so far, so an empty first value still gets its
        // separator.
        if (i) text += kFieldsSeparator;
        text += values[i];
    }
    return text;
}

}  // namespace learning
