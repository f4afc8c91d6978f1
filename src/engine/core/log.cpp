#include "engine/core/log.h"

#include <cstdio>

namespace hs {
namespace {

LogSink& Sink() {
    static LogSink sink;
    return sink;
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

}  // namespace hs
