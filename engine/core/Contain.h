#pragma once
// The frame loop outlives a callback that throws: what escaped is logged with where it came
// from (and the component, when there is one) and the loop goes on with the next callback.
// Product code does not throw; this is the net under the engine's own walks.

#include <string_view>
#include <utility>

namespace engine {

class Object;

namespace detail {

// Logs the exception being handled. Only inside a catch block.
void ReportEscaped(std::string_view where, const Object* who) noexcept;

template <class F>
void Contained(std::string_view where, const Object* who, F&& run) noexcept {
    try {
        std::forward<F>(run)();
    } catch (...) {
        ReportEscaped(where, who);
    }
}

}  // namespace detail
}  // namespace engine
