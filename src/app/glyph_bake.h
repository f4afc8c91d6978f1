#pragma once
// The glyph atlases baked when the program is built, so that a first run need not bake them.
#include <filesystem>

namespace hs::app {

/// Where the build puts its baked atlases: `glyphs` beside the program.
std::filesystem::path ShippedGlyphDir();

/// Bakes the game's faces into `dir` (made when missing) and returns the process exit code.
int RunBakeGlyphs(const std::filesystem::path& dir);

}  // namespace hs::app
