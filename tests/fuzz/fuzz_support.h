#pragma once
// Shared by the fuzz targets: the shipped content folder, a scratch folder of this process, and
// a silent log (content errors are expected by the thousand and only slow the run down).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace hs::fuzz {

/// The game's own content folder in the source tree.
std::filesystem::path ShippedContent();
/// A folder only this process writes, created on first use.
const std::filesystem::path& ScratchDir();
/// Writes text to ScratchDir() / relative, creating folders; returns the path.
std::filesystem::path WriteScratch(const std::string& relative, std::string_view text);
/// Sends the engine's log nowhere (once per process).
void SilenceLog();
/// The input as text.
inline std::string_view AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace hs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
