#pragma once
// Procedural UI icons: each is a signed-distance shape baked on the CPU into one small atlas that
// the canvas samples like font glyphs (sharp at any size, outline for free).

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <string_view>
#include <vector>

namespace hs {

/// The built-in icons.
enum class Icon : uint8_t {
    Circle,
    RoundedRect,
    Ring,
    Triangle,
    Arrow,
    Star,
    Coin,
    Lock,
    Check,
    Gear,
    Home,
    Cart,
    Play,
    Video,
    Plus,
    Cross,
    Replay,  // a circular arrow: play again
    Count
};

/// Lower-case name of an icon ("coin", "lock"...).
std::string_view IconName(Icon icon);
/// Icon with that name, if any.
std::optional<Icon> IconFromName(std::string_view name);

/// Signed distance of the icon's shape at p in [-1,1]^2 (y up): negative inside.
float IconDistance(Icon icon, glm::vec2 p);

/// Baked icons in a grid of square cells, one byte per pixel encoded like font atlases
/// (128 on the outline, higher inside).
struct IconAtlas {
    std::vector<uint8_t> pixels;  ///< row-major, top row first
    int size = 0;                 ///< atlas width and height in pixels
    int cellSize = 0;             ///< cell width and height in pixels

    /// Atlas coordinates (u0, v0, u1, v1) of the icon's cell; v0 is the top.
    glm::vec4 UvRect(Icon icon) const;
    /// Atlas value at a point of the icon in [-1,1]^2, for tests and picking.
    uint8_t Sample(Icon icon, glm::vec2 p) const;
};

/// The grid of an atlas with this cell size (no pixels): where each icon sits.
IconAtlas IconAtlasLayout(int cellSize);
/// Bakes every icon at the given cell size.
IconAtlas BuildIconAtlas(int cellSize = 64);

}  // namespace hs
