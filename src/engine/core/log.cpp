#include "engine/core/log.h"

#include <cstdio>
#include <cstdlib>

namespace hs {
namespace {

LogSink& Sink() {
    static LogSink sink;
    return sink;
}

AssertHandler& Handler() {
    static AssertHandler handler;
    return handler;
}

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warn: return "warn";
        case LogLevel::Error: return "error";
    }
    return "?";
}

}  // namespace

LogSink SetLogSink(LogSink sink) {
    LogSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

void LogLine(LogLevel level, std::string_view text) {
    if (Sink()) {
        Sink()(level, text);
        return;
    }
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), int(text.size()), text.data());
}

AssertHandler SetAssertHandler(AssertHandler handler) {
    AssertHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

void AssertFailed(const char* expr, const char* file, int line) {
    if (Handler()) {
        Handler()(expr, file, line);
        return;
    }
    LogError("assertion failed: {} at {}:{}", expr, file, line);
    std::abort();
}

}  // namespace hs
