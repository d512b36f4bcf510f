#pragma once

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

    static Reply Text(std::string body, int status = 200) { return {status, std::move(body)}; }
    static Reply Json(std::string body, int status = 200) {
        return {status, std::move(body), "application/json; charset=utf-8"};
    }
    static Reply Html(std::string body, int status = 200) { return {status, std::move(body), "text/html; charset=utf-8"}; }
};

}  // namespace learning
