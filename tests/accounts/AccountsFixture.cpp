/*
 * Splits a form body at '&' and at the first '=' before decoding, so escaped separators inside a
 * value survive.
 */
#include "AccountsFixture.h"

#include <httplib.h>

namespace accounts_test {

std::vector<std::pair<std::string, std::string>> DecodeForm(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> fields;
    size_t start = 0;
    // With `<=`, a trailing '&' yields one last empty pair; an empty body yields no pairs.
    while (start <= body.size() && !body.empty()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        const size_t equals = pair.find('=');
        fields.emplace_back(httplib::detail::decode_url(pair.substr(0, equals), true),
                            equals == std::string::npos ? std::string()
                                                        : httplib::detail::decode_url(pair.substr(equals + 1), true));
        start = end + 1;
    }
    return fields;
}

}  // namespace accounts_test
