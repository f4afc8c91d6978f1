/*
 * Sends log lines to a replaceable sink, or to stderr when none is set, and failed assertions to a
 * replaceable handler. The LogOnce overloads decide whether a line is new and then pass it to
 * LogLine, which holds the sink lock while it writes.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

namespace hs {
namespace {

LogSink& Sink() {
    // A static inside a function is built on first use, so logging also works while other globals
    // are still being initialised.
    static LogSink sink;
    return sink;
}

// Workers (sound synthesis, audio opening, screenshots, scene preparation) log too: lines are
// written one at a time. Recursive, so a sink that itself logs does not lock up.
std::recursive_mutex& SinkLock() {
    static std::recursive_mutex lock;
    return lock;
}

AssertHandler& Handler() {
    static AssertHandler handler;
    return handler;
}

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warn:
            return "warn";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

}  // namespace

LogSink SetLogSink(LogSink sink) {
    // Waits for a line being written, so the sink is not swapped in the middle of a call.
    std::lock_guard guard(SinkLock());
    LogSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

void LogLine(LogLevel level, std::string_view text) {
    std::lock_guard guard(SinkLock());
    if (Sink()) {
        Sink()(level, text);
        return;
    }
    // A string_view need not end in a null character, so the length is passed along.
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), int(text.size()), text.data());
}

bool LogOnce(LogLevel level, std::string_view text) {
    static std::set<std::string, std::less<>> seen;
    static std::mutex lock;
    {
        // This lock covers only the set and is released before LogLine, so a sink that calls
        // LogOnce itself does not deadlock on it.
        std::lock_guard guard(lock);
        if (!seen.emplace(text).second) return false;
    }
    LogLine(level, text);
    return true;
}

bool LogOnce(bool& logged, LogLevel level, std::string_view text) {
    if (logged) return false;
    // Set before the line is written, so a sink that comes back here with the same flag does not
    // repeat it.
    logged = true;
    LogLine(level, text);
    return true;
}

bool LogOnce(std::set<std::string, std::less<>>& logged, std::string_view key, LogLevel level,
             std::string_view text) {
    // The key alone decides: a different text under a known key is not written.
    if (!logged.emplace(key).second) return false;
    LogLine(level, text);
    return true;
}

AssertHandler SetAssertHandler(AssertHandler handler) {
    AssertHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

void AssertFailed(const char* expr, const char* file, int line) {
    if (Handler()) {
        // If the handler returns, execution goes on after the failed assertion; the default path
        // below ends the process.
        Handler()(expr, file, line);
        return;
    }
    LogError("assertion failed: {} at {}:{}", expr, file, line);
    std::abort();
}

}  // namespace hs
