#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::web {

// The fields of a URL-encoded form post, sent in the order they were added.
class Form {
public:
    static constexpr std::string_view ContentType = "application/x-www-form-urlencoded";

    Form& Add(std::string name, std::string value);

    const std::vector<std::pair<std::string, std::string>>& Fields() const { return fields_; }
    bool Empty() const { return fields_.empty(); }

    // name=value pairs joined by "&", each part escaped as Escape() does.
    std::string Encode() const;

    // Form escaping of one name or value: letters, digits and "-._~" stay, a space becomes "+",
    // every other byte becomes "%" and two uppercase hexadecimal digits.
    static std::string Escape(std::string_view text);

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

}  // namespace engine::web
