#include "app/app_common.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>

#include "engine/core/log.h"
#include "engine/platform/data_dir.h"
#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"

namespace hs::app {

Result<std::filesystem::path> PrepareDataDir(const std::optional<std::string>& overrideDir) {
    auto dir = ResolveDataDir(overrideDir);
    if (!dir) return Error{dir.error()};
    auto log = std::make_shared<std::ofstream>(dir.value() / "hopscape.log", std::ios::app);
    SetLogSink([log](LogLevel level, std::string_view text) {
        const char* name = level == LogLevel::Info   ? "info"
                           : level == LogLevel::Warn ? "warn"
                                                     : "error";
        std::fprintf(stderr, "[%s] %.*s\n", name, int(text.size()), text.data());
        if (*log) {
            *log << '[' << name << "] " << text << '\n';
            log->flush();
        }
    });
    return dir;
}

std::unique_ptr<KeyValueStore> OpenProgressStore(const std::filesystem::path& dataDir) {
    auto store = SqliteStore::Open(dataDir / "progress.db");
    if (store) return std::move(store).value();
    LogError("progress store unavailable ({}); this session keeps progress in memory only",
             store.error());
    return std::make_unique<MemoryStore>();
}

std::string ScreenshotPath(const std::filesystem::path& dataDir) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    std::strftime(name, sizeof name, "screenshot-%Y%m%d-%H%M%S", &local);
    std::filesystem::path p = dataDir / (std::string(name) + ".png");
    for (int i = 1; std::filesystem::exists(p); ++i)
        p = dataDir / (std::string(name) + "-" + std::to_string(i) + ".png");
    return p.string();
}

}  // namespace hs::app
