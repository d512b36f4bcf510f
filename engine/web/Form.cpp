/*
 * Builds the body of a form post from name and value pairs, passing both through the shared
 * form-field encoding.
 */
#include "engine/web/Form.h"

#include "engine/web/PercentEncoding.h"

namespace engine::web {

Form& Form::Add(std::string name, std::string value) {
    fields_.emplace_back(std::move(name), std::move(value));
    return *this;
}

std::string Form::Escape(std::string_view text) { return PercentEncoding::FormField().Encode(text); }

std::string Form::Encode() const {
    std::string body;
    for (const auto& [name, value] : fields_) {
        // A field with an empty name still writes "=", so the body is empty only before the first
        // field.
        if (!body.empty()) body += '&';
        PercentEncoding::FormField().AppendTo(body, name);
        body += '=';
        PercentEncoding::FormField().AppendTo(body, value);
    }
    return body;
}

}  // namespace engine::web
