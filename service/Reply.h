#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace learning {

// Decoded query and form values by name (the same shape the HTTP layer uses).
using Params = std::multimap<std::string, std::string>;

// First value of `key`, or empty text.
inline std::string Param(const Params& params, const std::string& key) {
    auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
}
inline bool HasParam(const Params& params, const std::string& key) { return params.count(key) != 0; }

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    // The account whose sign-in this reply completes (0: none); the HTTP layer starts its
    // session and sends the cookie.
    std::int64_t signedIn = 0;
    std::string setCookie;  // a Set-Cookie header value, when not empty

    static Reply Text(std::string body, int status = 200) { return Make(status, std::move(body), "text/plain; charset=utf-8"); }
    static Reply Json(std::string body, int status = 200) {
        return Make(status, std::move(body), "application/json; charset=utf-8");
    }
    static Reply Html(std::string body, int status = 200) { return Make(status, std::move(body), "text/html; charset=utf-8"); }

private:
    static Reply Make(int status, std::string body, const char* type) {
        Reply r;
        r.status = status;
        r.body = std::move(body);
        r.contentType = type;
        return r;
    }
};

}  // namespace learning
