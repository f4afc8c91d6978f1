#pragma once
// Start-up steps shared by the desktop and headless runs: the data dir, the log file and the
// progress store.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/result.h"
#include "engine/store/key_value_store.h"

namespace hs::app {

/// Resolves the data dir and starts writing the log there as well as to stderr.
Result<std::filesystem::path> PrepareDataDir(const std::optional<std::string>& overrideDir);

/// Opens the progress store in the data dir; an unusable store falls back to memory (logged),
/// so the game still runs, and nothing on disk is overwritten.
std::unique_ptr<KeyValueStore> OpenProgressStore(const std::filesystem::path& dataDir);

/// A store of its own for the autoplay, whose frontier is `stage` of `map`: it never touches the
/// saves.
std::unique_ptr<KeyValueStore> AutoplayStore(int map, int stage);

/// A new screenshot file name in the data dir.
std::string ScreenshotPath(const std::filesystem::path& dataDir);

}  // namespace hs::app
