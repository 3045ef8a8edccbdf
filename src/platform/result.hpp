// Results whose error value is a text: every fallible operation of the program answers one.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace talvane {

// An error carries only its text; no code or kind travels with it.
struct Error {
    std::string text;
};

template <class T>
class [[nodiscard]] Result {
public:
    // Both constructors are implicit, so a function can return a T or make_error(...) directly.
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // std::get throws std::bad_variant_access when this holds an error; check ok() first.
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const std::string& error() const { return std::get<1>(state_).text; }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    // A default-constructed Status is a success, which is why `return {};` reports success.
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_->text; }

private:
    std::optional<Error> error_;
};

using Status = Result<void>;

inline Error make_error(std::string text) {
    return Error{std::move(text)};
}

} // namespace talvane
