/*
 * Splits a form body at "&" and at each piece's first "=" before any escape is decoded, so an
 * escaped "%26" or "%3D" stays inside its name or value.
 */
#include "service/FormText.h"

#include <microhttpd.h>

#include <string>

namespace learning {
std::string DecodeFormValue(std::string_view piece) {
    std::string text(piece);
    // Pluses go first: "%2B" becomes a real "+" only in the unescaping below and must not turn
    // into a space.
    for (char& c : text)
        if (c == '+') c = ' ';
    // The HTTP library's own unescaping, the one its query strings go through.
    text.resize(MHD_http_unescape(text.data()));
    return text;
}

void ParseFormText(std::string_view text, Params& out) {
    while (!text.empty()) {
        const std::size_t end = text.find('&');
        std::string_view piece = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // A doubled or leading "&" adds no empty name.
        if (piece.empty()) continue;
        const std::size_t equals = piece.find('=');
        if (equals == std::string_view::npos) {
            out.emplace(DecodeFormValue(piece), std::string());
        } else {
            out.emplace(DecodeFormValue(piece.substr(0, equals)), DecodeFormValue(piece.substr(equals + 1)));
        }
    }
}

}  // namespace learning
