#pragma once
// A value or a message saying why there is none, for operations fed by outside data
// (files, drivers, command lines). The message names the place and what was expected.

#include <optional>
#include <string>
#include <utility>

namespace hs {

/// Result of an operation that can fail for reasons outside the program: a value or an error.
template <class T>
class [[nodiscard]] Outcome {
public:
    /// Success carrying a value.
    static Outcome Ok(T value) { return Outcome(std::move(value), {}); }
    /// Failure carrying a message for the user or the log.
    static Outcome Fail(std::string message) { return Outcome(std::nullopt, std::move(message)); }

    /// True when a value is present.
    bool ok() const { return value_.has_value(); }
    /// Same as ok().
    explicit operator bool() const { return ok(); }
    /// The value; only valid when ok().
    T& value() { return *value_; }
    /// The value; only valid when ok().
    const T& value() const { return *value_; }
    /// Why it failed; empty on success.
    const std::string& error() const { return error_; }

private:
    Outcome(std::optional<T> value, std::string error)
        : value_(std::move(value)), error_(std::move(error)) {}
    std::optional<T> value_;
    std::string error_;
};

/// Result of an operation without a value: success or a message.
template <>
class [[nodiscard]] Outcome<void> {
public:
    /// Success.
    static Outcome Ok() { return Outcome(true, {}); }
    /// Failure carrying a message.
    static Outcome Fail(std::string message) { return Outcome(false, std::move(message)); }
    /// True on success.
    bool ok() const { return ok_; }
    /// Same as ok().
    explicit operator bool() const { return ok_; }
    /// Why it failed; empty on success.
    const std::string& error() const { return error_; }

private:
    Outcome(bool ok, std::string error) : ok_(ok), error_(std::move(error)) {}
    bool ok_;
    std::string error_;
};

}  // namespace hs
