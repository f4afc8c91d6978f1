/*
 * Turns an optional path into a directory that exists and has no trailing slash. An override is
 * made absolute against the current directory; without one, SDL's per-user path is used. Both
 * routes end in EnsureDir, and file-system failures come back as an Error value.
 */
#include "engine/platform/data_dir.h"

#include <SDL.h>
#include <fmt/format.h>

namespace hs {
namespace fs = std::filesystem;
namespace {

constexpr const char* kOrganisation = "Hopscape";
constexpr const char* kApplication = "hopscape";

Result<fs::path> EnsureDir(fs::path dir) {
    // Normalising first turns "a/./b/../c/" into "a/c/", which the next step trims to "a/c". A
    // bare root such as "/" has no relative part and stays as it is.
    dir = dir.lexically_normal();
    // "a/b/" and "a/b" are the same dir; callers append file names.
    if (!dir.has_filename() && dir.has_relative_path()) dir = dir.parent_path();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return Error{fmt::format("data dir {}: cannot create: {}", dir.string(), ec.message())};
    if (!fs::is_directory(dir, ec)) {
        return Error{fmt::format("data dir {}: exists but is not a directory", dir.string())};
    }
    return dir;
}

}  // namespace

Result<fs::path> ResolveDataDir(const std::optional<std::string>& overrideDir) {
    if (overrideDir) {
        if (overrideDir->empty()) return Error{"data dir: the given path is empty"};
        std::error_code ec;
        fs::path absolute = fs::absolute(*overrideDir, ec);
        if (ec) return Error{fmt::format("data dir {}: {}", *overrideDir, ec.message())};
        return EnsureDir(absolute);
    }
    // SDL creates the dir; it may be called before SDL_Init.
    char* pref = SDL_GetPrefPath(kOrganisation, kApplication);
    if (!pref) return Error{fmt::format("data dir: no per-user dir available: {}", SDL_GetError())};
    fs::path dir(pref);
    // The path holds its own copy by now, and SDL's buffer has to be released with SDL_free.
    SDL_free(pref);
    return EnsureDir(dir);
}

}  // namespace hs
