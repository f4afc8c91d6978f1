#pragma once
// Logging and the replaceable assert handler. Everything goes through one sink so tests can
// capture lines and the desktop build can also write them to a file in the data dir.
#include <fmt/format.h>

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace hs {

/// Severity of a log line.
enum class LogLevel { Info, Warn, Error };

/// Receives every log line, one call at a time from any thread; the default writes to stderr.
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

// Recoverable misuse inside a frame loop would repeat every frame: these log a line once. They
// differ only in who remembers what was said.

/// Logs text the first time the process sees this exact text; returns whether it was written.
bool LogOnce(LogLevel level, std::string_view text);

/// Logs text unless `logged` is set, then sets it: once per owner for one kind of problem.
bool LogOnce(bool& logged, LogLevel level, std::string_view text);

/// Logs text the first time `key` enters `logged`: once per owner for each key.
bool LogOnce(std::set<std::string, std::less<>>& logged, std::string_view key, LogLevel level,
             std::string_view text);

/// Called when an engine assertion fails; the default logs and aborts. Tests replace it.
using AssertHandler = std::function<void(const char* expr, const char* file, int line)>;

/// Replaces the assert handler (nullptr restores the aborting default); returns the previous one.
AssertHandler SetAssertHandler(AssertHandler handler);

/// Reports a failed assertion through the handler.
void AssertFailed(const char* expr, const char* file, int line);

}  // namespace hs

/// Programmer-bug check that stays on in release builds; goes through the replaceable handler.
#define HS_ASSERT(expr) ((expr) ? void(0) : ::hs::AssertFailed(#expr, __FILE__, __LINE__))
