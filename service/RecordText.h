#pragma once
// The account record text on the wire: fields joined by the fields separator, each field's
// parts joined by the name/value separator. The client sends two parts (name, value); the
// service answers with five (name, value, type text, unique flag, required flag).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace learning {

inline constexpr std::string_view kFieldsSeparator = "$#@(_fields_separator_*&%^";
inline constexpr std::string_view kNameValueSeparator = "$#@(_field_name_value_separator_*&%^";

struct RecordField {
    std::string name, value;
};

// Reads name and value of every field; empty pieces between fields separators are
// skipped. Nothing when a piece has no name/value separator (the text is no record).
std::optional<std::vector<RecordField>> ReadRecordText(std::string_view text);

// Splits at every occurrence of `separator`, dropping empty pieces.
std::vector<std::string> SplitDroppingEmpty(std::string_view text, std::string_view separator);

class RecordTextWriter {
public:
    void Add(std::string_view name, std::string_view value, std::string_view type, bool unique, bool required);
    // Plain values joined by the fields separator (the similar-accounts reply).
    static std::string JoinValues(const std::vector<std::string>& values);
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

}  // namespace learning
