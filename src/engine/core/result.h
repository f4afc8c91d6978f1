#pragma once
// Result of an operation on outside data (content files, stored values, command lines): a value
// or a message that names the file, the place and what was expected.
#include <optional>
#include <string>
#include <utility>

namespace hs {

/// An error message carried by a failed Result.
struct Error {
    std::string message;  ///< file, place and what was expected
};

/// Builds an Error from a message, so `return Fail("...")` converts to any Result or Status.
inline Error Fail(std::string message) {
    return Error{std::move(message)};
}

/// A value or an error message.
template <class T>
class [[nodiscard]] Result {
public:
    /// A successful result.
    Result(T value) : value_(std::move(value)) {}
    /// A failed result.
    Result(Error error) : error_(std::move(error.message)) {}

    /// True when the value is present.
    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    /// The value; only when ok().
    T& value() & { return *value_; }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    /// The error message; empty when ok().
    const std::string& error() const { return error_; }

private:
    std::optional<T> value_;
    std::string error_;
};

/// Success or an error message, for operations without a value.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error.message)), failed_(true) {}
    static Status Ok() { return {}; }
    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }

private:
    std::string error_;
    bool failed_ = false;
};

}  // namespace hs
