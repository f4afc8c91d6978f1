#pragma once
// A value or an error message, for everything that reads outside data (content files, stored
// values, command lines). The message is meant for a person: it names the file, the place and what
// was expected.

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace hs {

/// Tag that carries an error message into a Result of any type.
struct Error {
    /// What went wrong, for a person to read.
    std::string message;
};

/// Builds an Error from a message (lets `return Fail("...")` convert to any Result<T>).
inline Error Fail(std::string message) {
    return Error{std::move(message)};
}

/// Holds either a T or an error message; check Ok() before taking the value.
template <class T>
class [[nodiscard]] Result {
public:
    /// A successful result.
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    /// A failed result.
    Result(Error error) : state_(std::in_place_index<1>, std::move(error.message)) {}

    /// True when a value is held.
    bool Ok() const { return state_.index() == 0; }
    /// True when a value is held.
    explicit operator bool() const { return Ok(); }

    /// The value; calling it on an error is a programmer bug.
    T& Value() & {
        assert(Ok() && "Result::Value() on an error");
        return std::get<0>(state_);
    }
    /// The value; calling it on an error is a programmer bug.
    const T& Value() const& {
        assert(Ok() && "Result::Value() on an error");
        return std::get<0>(state_);
    }
    /// Moves the value out; calling it on an error is a programmer bug.
    T&& Value() && {
        assert(Ok() && "Result::Value() on an error");
        return std::get<0>(std::move(state_));
    }
    /// The error message; empty when a value is held.
    const std::string& ErrorMessage() const {
        static const std::string kNone;
        return Ok() ? kNone : std::get<1>(state_);
    }

private:
    std::variant<T, std::string> state_;
};

/// Result of an operation that yields nothing but can fail.
template <>
class [[nodiscard]] Result<void> {
public:
    /// A successful result.
    Result() = default;
    /// A failed result.
    Result(Error error) : error_(std::move(error.message)) {}

    /// True when no error is held.
    bool Ok() const { return !error_.has_value(); }
    /// True when no error is held.
    explicit operator bool() const { return Ok(); }
    /// The error message; empty on success.
    const std::string& ErrorMessage() const {
        static const std::string kNone;
        return error_ ? *error_ : kNone;
    }

private:
    std::optional<std::string> error_;
};

}  // namespace hs
