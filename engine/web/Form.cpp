#include "engine/web/Form.h"

#include <curl/curl.h>

#include <climits>
#include <memory>

namespace engine::web {

Form& Form::Add(std::string name, std::string value) {
    fields_.emplace_back(std::move(name), std::move(value));
    return *this;
}

std::string Form::Escape(std::string_view text) {
    if (text.empty()) return {};
    // curl escapes a space as %20; the form encoding writes it as "+". Since "%" itself is always
    // escaped, "%20" in curl's output can only come from a space.
    std::string out;
    std::size_t offset = 0;
    while (offset < text.size()) {
        // curl takes the length as an int; escape very long texts in pieces.
        const std::size_t piece = std::min<std::size_t>(text.size() - offset, INT_MAX / 4);
        std::unique_ptr<char, decltype(&curl_free)> escaped(
            curl_easy_escape(nullptr, text.data() + offset, static_cast<int>(piece)), &curl_free);
        if (!escaped) return {};
        std::string_view view(escaped.get());
        out.reserve(out.size() + view.size());
        for (std::size_t i = 0; i < view.size(); ++i) {
            if (view.compare(i, 3, "%20") == 0) {
                out += '+';
                i += 2;
            } else {
                out += view[i];
            }
        }
        offset += piece;
    }
    return out;
}

std::string Form::Encode() const {
    std::string body;
    for (const auto& [name, value] : fields_) {
        if (!body.empty()) body += '&';
        body += Escape(name);
        body += '=';
        body += Escape(value);
    }
    return body;
}

}  // namespace engine::web
