#pragma once
// Where the game keeps what it writes (the store file, logs, analytics lines).
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/result.h"

namespace hs {

/// The user's data dir, existing on return: overrideDir when given (created with its parents if
/// missing, made absolute), else the platform's per-user preference dir for the game. An error
/// names the dir and why it cannot be used.
Result<std::filesystem::path> ResolveDataDir(const std::optional<std::string>& overrideDir);

}  // namespace hs
