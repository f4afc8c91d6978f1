/*
 * The functions meet in one folder: PrepareDataDir returns its path, and the progress store and
 * screenshot names are placed under it. PrepareDataDir also replaces the log sink, so it has to
 * run before OpenProgressStore for that function's fallback errors to reach hopscape.log.
 * AutoplayStore stands apart, seeding a memory store without touching the disk.
 */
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
#include "game/flow/info_player.h"

namespace hs::app {

Result<std::filesystem::path> PrepareDataDir(const std::optional<std::string>& overrideDir) {
    auto dir = ResolveDataDir(overrideDir);
    if (!dir) return Error{dir.error()};
    // The sink outlives this call, so it shares ownership of the stream. Append mode keeps the
    // lines of earlier runs.
    auto log = std::make_shared<std::ofstream>(dir.value() / "hopscape.log", std::ios::app);
    SetLogSink([log](LogLevel level, std::string_view text) {
        const char* name = level == LogLevel::Info   ? "info"
                           : level == LogLevel::Warn ? "warn"
                                                     : "error";
        // A string_view need not end in a null, so the precision bounds what is printed.
        std::fprintf(stderr, "[%s] %.*s\n", name, int(text.size()), text.data());
        // A stream that failed to open or write tests false, which leaves stderr as the only
        // output.
        if (*log) {
            *log << '[' << name << "] " << text << '\n';
            // Flushing each message keeps it out of the stream's buffer, where a crash would lose
            // it.
            log->flush();
        }
    });
    return dir;
}

std::unique_ptr<KeyValueStore> OpenProgressStore(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / "progress.db";
    auto store = SqliteStore::Open(file);
    if (store) return std::move(store).value();
    // A read-only folder or a full disk: play on with what the save holds, said once.
    auto memory = std::make_unique<MemoryStore>();
    auto saved = SqliteStore::ReadAll(file);
    if (saved) {
        // The held type picks the setter, so an integer is not turned into a float or text on the
        // way.
        for (auto& [key, value] : saved.value()) {
            if (auto* i = std::get_if<std::int32_t>(&value))
                memory->SetInt(key, *i);
            else if (auto* f = std::get_if<float>(&value))
                memory->SetFloat(key, *f);
            else
                memory->SetString(key, std::get<std::string>(value));
        }
        LogError(
            "progress store cannot be written ({}); playing on with the {} saved value(s) read from"
            " it, but progress made in this session cannot be saved",
            store.error(), saved.value().size());
    } else {
        LogError("progress store unavailable ({}); this session keeps progress in memory only",
                 store.error());
    }
    return memory;
}

std::string ScreenshotPath(const std::filesystem::path& dataDir) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    std::strftime(name, sizeof name, "screenshot-%Y%m%d-%H%M%S", &local);
    std::filesystem::path p = dataDir / (std::string(name) + ".png");
    // Names resolve to one second: a second shot within it gets "-1", a third "-2", provided the
    // earlier files are already written.
    for (int i = 1; std::filesystem::exists(p); ++i)
        p = dataDir / (std::string(name) + "-" + std::to_string(i) + ".png");
    return p.string();
}

std::unique_ptr<KeyValueStore> AutoplayStore(int map, int stage) {
    auto store = std::make_unique<MemoryStore>();
    store->SetInt(game::PlayerKeys::MapPlayer, map);
    store->SetInt(game::PlayerKeys::CheckPointPlayer, stage);
    return store;
}

}  // namespace hs::app
