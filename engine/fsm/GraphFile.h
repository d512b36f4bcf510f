#pragma once
// Graphs stored as JSON files (content/flows/*.json):
//
// {
//   "variables": {
//     "email":   {"type": "text",  "value": "a@b.org"},
//     "points":  {"type": "int",   "value": 3},
//     "scores":  {"type": "array", "element": "float", "value": [1, 0.5, null]},
//     "account": {"type": "object"}
//   },
//   "events": ["LOGIN FAILED"],
//   "start": "Login",
//   "states": [
//     {"name": "Login",
//      "actions": [{"type": "LoginAction", "fields": {"email": "$email", "password": {"var": "pw"}}}],
//      "transitions": {"FINISHED": "Menu", "LOGIN FAILED": "Login"}},
//     {"name": "Menu"}
//   ],
//   "globalTransitions": {"LOG OUT": "Login"}
// }
//
// Variable types: text, int, float, bool, object, sceneObject, array (element: float, text, int,
// bool, object), texture; object, sceneObject and texture variables start empty. Field settings
// are described in Graph.h. Unknown keys are refused, so a misspelt key never goes unnoticed.

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "engine/fsm/Graph.h"

namespace engine::fsm {

class GraphFile {
public:
    // Files whose JSON is nested deeper than this are refused.
    static constexpr int kMaxNesting = 100;

    // Errors name `source` and the faulty element: "flows/login.json: state 'Login': ...".
    static Result<Graph> Parse(std::string_view json, std::string source);
    static Result<Graph> Load(const std::filesystem::path& path);
};

}  // namespace engine::fsm
