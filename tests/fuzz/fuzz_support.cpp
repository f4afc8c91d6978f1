/*
 * Gives fuzz targets their files and a quiet log. The shipped folder is fixed at build time, while
 * scratch files go to a temporary folder named after the process id. Writing the same relative
 * path again replaces the earlier input.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <fstream>

#include "engine/core/log.h"

namespace hs::fuzz {

std::filesystem::path ShippedContent() {
    return std::filesystem::path(HOPSCAPE_SOURCE_DIR) / "content";
}

const std::filesystem::path& ScratchDir() {
    static const std::filesystem::path dir = [] {
        auto d =
            std::filesystem::temp_directory_path() / ("hopscape-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

std::filesystem::path WriteScratch(const std::string& relative, std::string_view text) {
    auto file = ScratchDir() / relative;
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary, so the file is closed before its path reaches a reader.
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), text.size());
    return file;
}

void SilenceLog() {
    static const bool done = [] {
        SetLogSink([](LogLevel, std::string_view) {});
        return true;
    }();
    (void)done;
}

}  // namespace hs::fuzz
