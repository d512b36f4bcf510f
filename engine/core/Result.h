#pragma once
// A value or the text of why there is none. Product code reports failures as values,
// never as exceptions, so every fallible call in the engine returns one of these.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace engine {

// The failure half of a Result; made with Fail("why") and converted into any Result<T>.
struct Failure {
    std::string error;
};

[[nodiscard]] inline Failure Fail(std::string why) {
    // A failure always carries a readable reason, so callers can log error() unconditionally.
    if (why.empty()) why = "unknown error";
    return Failure{std::move(why)};
}

namespace detail {
[[noreturn]] inline void ResultMisuse(const std::string& error) {
    // Reading the value of a failed Result is a programming error, not a runtime condition.
    std::fprintf(stderr, "engine::Result: value() of a failed result (%s)\n", error.c_str());
    std::abort();
}
}  // namespace detail

template <class T>
class [[nodiscard]] Result {
    static_assert(!std::is_reference_v<T>, "Result holds values");

public:
    using value_type = T;

    Result(const T& value) : value_(value) {}
    Result(T&& value) : value_(std::move(value)) {}
    template <class U>
        requires(std::is_constructible_v<T, U &&> &&
                 !std::is_same_v<std::remove_cvref_t<U>, T> &&
                 !std::is_same_v<std::remove_cvref_t<U>, Result> &&
                 !std::is_same_v<std::remove_cvref_t<U>, Failure>)
    Result(U&& value) : value_(std::in_place, std::forward<U>(value)) {}
    Result(Failure failure) : error_(std::move(failure.error)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }

    T& value() & { Check(); return *value_; }
    const T& value() const& { Check(); return *value_; }
    T&& value() && { Check(); return std::move(*value_); }

    template <class U>
    T value_or(U&& fallback) const& {
        return ok() ? *value_ : static_cast<T>(std::forward<U>(fallback));
    }
    template <class U>
    T value_or(U&& fallback) && {
        return ok() ? std::move(*value_) : static_cast<T>(std::forward<U>(fallback));
    }

    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // Empty when ok().
    const std::string& error() const { return error_; }
    // The failure, for passing it on as another Result type: `return r.failure();`.
    Failure failure() const { return Failure{error_}; }

private:
    void Check() const {
        if (!value_) detail::ResultMisuse(error_);
    }

    std::optional<T> value_;
    std::string error_;
};

// Success or failure without a value.
template <>
class [[nodiscard]] Result<void> {
public:
    using value_type = void;

    Result() = default;
    Result(Failure failure) : failed_(true), error_(std::move(failure.error)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }
    Failure failure() const { return Failure{error_}; }

private:
    bool failed_ = false;
    std::string error_;
};

using Status = Result<void>;

[[nodiscard]] inline Status Ok() { return {}; }

}  // namespace engine
