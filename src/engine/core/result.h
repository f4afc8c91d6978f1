#pragma once
// Result of an operation on outside data (content files, stored values, command lines): a value
// or a message that names the file, the place and what was expected.
#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace hs {

/// An error message carried by a failed Result or Status.
struct Error {
    std::string message;  ///< file, place and what was expected
};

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
    /// Same as ok().
    explicit operator bool() const { return ok(); }
    /// The value; only when ok().
    T& value() & { return (assert(ok()), *value_); }
    /// The value; only when ok().
    const T& value() const& { return (assert(ok()), *value_); }
    /// Moves the value out; only when ok().
    T&& value() && { return (assert(ok()), std::move(*value_)); }
    /// The error message; empty when ok().
    const std::string& error() const { return error_; }

private:
    std::optional<T> value_;
    std::string error_;
};

/// Success or an error message, for operations without a value (the Result<void> of this code).
class [[nodiscard]] Status {
public:
    /// Success.
    Status() = default;
    /// Failure with a message.
    Status(Error error) : error_(std::move(error.message)), failed_(true) {}
    /// Success, spelled out.
    static Status Ok() { return {}; }
    /// True on success.
    bool ok() const { return !failed_; }
    /// Same as ok().
    explicit operator bool() const { return ok(); }
    /// The error message; empty on success.
    const std::string& error() const { return error_; }

private:
    std::string error_;
    bool failed_ = false;
};

}  // namespace hs
