#pragma once
// Logging. Every line goes through one replaceable sink so tests can capture what was said and
// the desktop build can also keep a log file.
#include <fmt/format.h>

#include <functional>
#include <string_view>
#include <utility>

namespace hs {

/// Severity of a log line.
enum class LogLevel { Info, Warn, Error };

/// Receives every log line; the default writes to stderr.
using LogSink = std::function<void(LogLevel, std::string_view)>;

/// Replaces the sink (nullptr restores stderr); returns the previous one.
LogSink SetLogSink(LogSink sink);

/// Writes one line through the current sink.
void LogLine(LogLevel level, std::string_view text);

/// Formats and logs an informational line.
template <class... A>
void LogInfo(fmt::format_string<A...> f, A&&... a) {
    LogLine(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
}
/// Formats and logs a warning: recoverable misuse or bad data with a fallback.
template <class... A>
void LogWarn(fmt::format_string<A...> f, A&&... a) {
    LogLine(LogLevel::Warn, fmt::format(f, std::forward<A>(a)...));
}
/// Formats and logs an error.
template <class... A>
void LogError(fmt::format_string<A...> f, A&&... a) {
    LogLine(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
}

}  // namespace hs
