#include "app/glyph_bake.h"

#include <cstdio>
#include <system_error>

#include "engine/render/font.h"
#include "engine/render/renderer.h"

namespace hs::app {

std::filesystem::path ShippedGlyphDir() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : exe.parent_path() / "glyphs";
}

int RunBakeGlyphs(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "hopscape: cannot make %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    const RendererDesc desc;
    for (const std::string& face : {desc.regularFont, desc.boldFont}) {
        // A face baked before (by an earlier build) is read back and kept as it is.
        auto font = Font::Load(face, desc.fontBaseSize, dir);
        if (!font) {
            std::fprintf(stderr, "hopscape: %s\n", font.error().c_str());
            return 1;
        }
    }
    // Load only warns when it cannot store a bake; here the stored files are the product.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        files += entry.is_regular_file() ? 1 : 0;
    if (files < 2) {
        std::fprintf(stderr, "hopscape: the baked glyphs could not be stored in %s\n", dir.c_str());
        return 1;
    }
    return 0;
}

}  // namespace hs::app
