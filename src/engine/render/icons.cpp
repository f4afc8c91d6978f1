/*
 * Describes each icon as a signed distance function, negative inside, in a y-up space of about -1
 * to 1, and rasterises them into a square grid of cells. Small primitives are joined with min and
 * cut with Subtract; IconDistance picks the shape for an icon. BuildIconAtlas evaluates it at each
 * texel centre and encodes the result with the font atlas's distance scale, 128 on the outline.
 * The numeric value of Icon selects both the name and the grid cell, so names, cells and lookups
 * must keep one order.
 */
#include "engine/render/icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/render/font.h"

namespace hs {
namespace {

// Pixels left free on each side of a cell: at kDistanceScale the value drops from 128 to 0 over
// exactly 6 pixels.
constexpr int kPadding = 6;
// Indexed by the enum's value in both directions, so a new icon needs its name at the matching
// position.
constexpr std::array<std::string_view, size_t(Icon::Count)> kNames = {
    "circle", "roundedrect", "ring", "triangle", "arrow", "star", "coin",  "lock",  "check",
    "gear",   "home",        "cart", "play",     "video", "plus", "cross", "replay"};

float Circle(glm::vec2 p, float r) {
    return glm::length(p) - r;
}

// The first term is the distance outside the box, the second the negative depth inside. At the
// centre of a box with half sides 0.8 and 0.18, q is (-0.8, -0.18) and the result is -0.18.
float Box(glm::vec2 p, glm::vec2 half) {
    glm::vec2 q = glm::abs(p) - half;
    return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, q.y), 0.0f);
}

// Shrinking the box by r and growing the distance back keeps the outer size at `half`; r must not
// exceed the smaller half side.
float RoundBox(glm::vec2 p, glm::vec2 half, float r) {
    return Box(p, half - r) - r;
}

// A line with round caps, where `width` is half the stroke's thickness. The ends must differ, or
// the projection divides by zero.
float Segment(glm::vec2 p, glm::vec2 a, glm::vec2 b, float width) {
    glm::vec2 pa = p - a, ba = b - a;
    float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - width;
}

// Exact distance to a closed polygon; the sign flips on each edge crossing (even-odd rule).
template <size_t N>
float Polygon(glm::vec2 p, const std::array<glm::vec2, N>& v) {
    // Distances stay squared until the return, which saves a square root per edge.
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = N - 1; i < N; j = i, ++i) {
        glm::vec2 e = v[j] - v[i], w = p - v[i];
        glm::vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        // The sign flips when the edge spans p's height, in either direction, and crosses on one
        // fixed side of p. One end compares with >= and the other with <, so a vertex at p's
        // height is not counted twice.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// Cuts b out of a. The sign is exact, but near the cut's corners the value can be smaller than the
// true distance.
float Subtract(float a, float b) {
    return std::max(a, -b);
}

// Turns the point by -angle, which makes a shape evaluated at the result appear turned by +angle.
glm::vec2 Rotate(glm::vec2 p, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return {c * p.x + s * p.y, -s * p.x + c * p.y};
}

float Plus(glm::vec2 p) {
    return std::min(Box(p, {0.8f, 0.18f}), Box(p, {0.18f, 0.8f}));
}

float Star(glm::vec2 p) {
    std::array<glm::vec2, 10> v;
    // Corners lie 36 degrees apart starting at the top, with even ones on the outer radius and odd
    // ones on the inner.
    for (size_t i = 0; i < v.size(); ++i) {
        float a = glm::half_pi<float>() + glm::pi<float>() * float(i) / 5.0f;
        float r = i % 2 == 0 ? 0.95f : 0.42f;
        v[i] = {r * std::cos(a), r * std::sin(a) - 0.05f};
    }
    return Polygon(p, v);
}

float Gear(glm::vec2 p) {
    constexpr int kTeeth = 8;
    float sector = glm::two_pi<float>() / kTeeth;
    float angle = std::atan2(p.y, p.x);
    // Folds the point onto the nearest tooth, so a single tooth on the x axis stands for all
    // eight: a point at 50 degrees rounds to sector 1 and turns back 45, to 5 degrees.
    glm::vec2 q = Rotate(p, std::round(angle / sector) * sector);
    float body =
        std::min(Circle(p, 0.62f), RoundBox(q - glm::vec2(0.78f, 0.0f), {0.2f, 0.16f}, 0.04f));
    return Subtract(body, Circle(p, 0.26f));
}

float Lock(glm::vec2 p) {
    float body = RoundBox(p - glm::vec2(0.0f, -0.3f), {0.68f, 0.52f}, 0.12f);
    float arc = std::abs(Circle(p - glm::vec2(0.0f, 0.3f), 0.4f)) - 0.11f;
    // Keeps just the ring's half above y = 0.3; the legs continue it at the same thickness down to
    // y = 0, inside the body, whose top is at 0.22.
    float shackle = std::max(arc, -(p.y - 0.3f));
    float legs = std::min(Segment(p, {-0.4f, 0.3f}, {-0.4f, 0.0f}, 0.11f),
                          Segment(p, {0.4f, 0.3f}, {0.4f, 0.0f}, 0.11f));
    float keyhole = std::min(Circle(p - glm::vec2(0.0f, -0.22f), 0.13f),
                             Box(p - glm::vec2(0.0f, -0.42f), {0.05f, 0.18f}));
    return Subtract(std::min(body, std::min(shackle, legs)), keyhole);
}

float Home(glm::vec2 p) {
    float roof =
        Polygon(p, std::array<glm::vec2, 3>{{{-0.95f, 0.05f}, {0.0f, 0.9f}, {0.95f, 0.05f}}});
    // The walls reach up to 0.1, past the roof's base at 0.05, so no seam shows; the door reaches
    // to -0.92, below the walls' end at -0.9, so it cuts through the bottom edge.
    float walls = Box(p - glm::vec2(0.0f, -0.4f), {0.62f, 0.5f});
    float door = Box(p - glm::vec2(0.0f, -0.6f), {0.17f, 0.32f});
    return Subtract(std::min(roof, walls), door);
}

float Cart(glm::vec2 p) {
    float basket =
        Polygon(p, std::array<glm::vec2, 4>{
                       {{-0.62f, 0.45f}, {0.85f, 0.45f}, {0.62f, -0.2f}, {-0.45f, -0.2f}}});
    float handle = Segment(p, {-0.95f, 0.72f}, {-0.62f, 0.45f}, 0.08f);
    float wheels = std::min(Circle(p - glm::vec2(-0.3f, -0.6f), 0.17f),
                            Circle(p - glm::vec2(0.45f, -0.6f), 0.17f));
    return std::min(std::min(basket, handle), wheels);
}

// A circular arrow, open at the top right, its head pointing into the gap: "again".
float Replay(glm::vec2 p) {
    constexpr float kRadius = 0.6f, kWidth = 0.14f;
    const float gapFrom = glm::radians(15.0f), gapTo = glm::radians(85.0f);
    glm::vec2 head(std::cos(gapFrom), std::sin(gapFrom)), tail(std::cos(gapTo), std::sin(gapTo));
    float a = std::atan2(p.y, p.x);
    // Within the gap the nearest part of the stroke is one of its two ends, which gives round
    // caps; elsewhere the plain ring distance holds.
    float arc =
        a > gapFrom && a < gapTo
            ? std::min(glm::length(p - head * kRadius), glm::length(p - tail * kRadius)) - kWidth
            : std::abs(Circle(p, kRadius)) - kWidth;
    // `along` is the counter-clockwise tangent at 15 degrees, so the arrowhead points into the gap
    // towards 85.
    glm::vec2 end = head * kRadius, along(-head.y, head.x);
    float tip = Polygon(
        p, std::array<glm::vec2, 3>{{end + head * 0.34f - along * 0.06f, end + along * 0.42f,
                                     end - head * 0.34f - along * 0.06f}});
    return std::min(arc, tip);
}

}  // namespace

std::string_view IconName(Icon icon) {
    return icon < Icon::Count ? kNames[size_t(icon)] : std::string_view("?");
}

std::optional<Icon> IconFromName(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return Icon(i);
    return std::nullopt;
}

float IconDistance(Icon icon, glm::vec2 p) {
    switch (icon) {
        case Icon::Circle:
            return Circle(p, 0.9f);
        case Icon::RoundedRect:
            return RoundBox(p, {0.9f, 0.7f}, 0.25f);
        case Icon::Ring:
            return std::abs(Circle(p, 0.72f)) - 0.16f;
        case Icon::Triangle:
            return Polygon(
                p, std::array<glm::vec2, 3>{{{-0.9f, -0.75f}, {0.9f, -0.75f}, {0.0f, 0.85f}}});
        case Icon::Arrow:
            return std::min(
                Box(p - glm::vec2(-0.3f, 0.0f), {0.55f, 0.17f}),
                Polygon(p, std::array<glm::vec2, 3>{{{0.1f, 0.6f}, {0.9f, 0.0f}, {0.1f, -0.6f}}}));
        case Icon::Star:
            return Star(p);
        case Icon::Coin:
            // Two cuts: a groove between radii 0.60 and 0.72, and an upright bar in the middle.
            return Subtract(Subtract(Circle(p, 0.9f), std::abs(Circle(p, 0.66f)) - 0.06f),
                            Box(p, {0.09f, 0.34f}));
        case Icon::Lock:
            return Lock(p);
        case Icon::Check:
            return std::min(Segment(p, {-0.62f, 0.02f}, {-0.18f, -0.45f}, 0.15f),
                            Segment(p, {-0.18f, -0.45f}, {0.68f, 0.52f}, 0.15f));
        case Icon::Gear:
            return Gear(p);
        case Icon::Home:
            return Home(p);
        case Icon::Cart:
            return Cart(p);
        case Icon::Play:
            // Subtracting 0.04 pushes the outline outwards and rounds the corners.
            return Polygon(
                       p,
                       std::array<glm::vec2, 3>{{{-0.5f, 0.78f}, {0.85f, 0.0f}, {-0.5f, -0.78f}}}) -
                   0.04f;
        case Icon::Video:
            return std::min(RoundBox(p - glm::vec2(-0.22f, 0.0f), {0.62f, 0.46f}, 0.12f),
                            Polygon(p, std::array<glm::vec2, 3>{
                                           {{0.3f, 0.0f}, {0.95f, 0.45f}, {0.95f, -0.45f}}}));
        case Icon::Plus:
            return Plus(p);
        case Icon::Cross:
            return Plus(Rotate(p, glm::quarter_pi<float>()));
        case Icon::Replay:
            return Replay(p);
        case Icon::Count:
            break;
    }
    // Count or an unknown value is outside at every point.
    return 1.0f;
}

// Needs only size and cellSize, so it works on a bare IconAtlasLayout. With 5 cells per row, index
// 7 is column 2, row 1, giving (0.4, 0.2, 0.6, 0.4).
glm::vec4 IconAtlas::UvRect(Icon icon) const {
    int perRow = size / cellSize;
    int index = int(icon);
    glm::vec2 cell(float(index % perRow), float(index / perRow));
    float c = float(cellSize) / float(size);
    return {cell.x * c, cell.y * c, (cell.x + 1.0f) * c, (cell.y + 1.0f) * c};
}

uint8_t IconAtlas::Sample(Icon icon, glm::vec2 p) const {
    glm::vec4 uv = UvRect(icon);
    // Here -1 and 1 are the cell's edges, padding included, unlike in IconDistance, where they lie
    // kPadding pixels further in. The y factor flips because atlas rows run downwards.
    glm::vec2 t = (glm::clamp(p, -1.0f, 1.0f) * glm::vec2(1.0f, -1.0f) + 1.0f) * 0.5f;
    int x = std::clamp(int((uv.x + t.x * (uv.z - uv.x)) * float(size)), 0, size - 1);
    int y = std::clamp(int((uv.y + t.y * (uv.w - uv.y)) * float(size)), 0, size - 1);
    return pixels[size_t(y) * size_t(size) + size_t(x)];
}

IconAtlas IconAtlasLayout(int cellSize) {
    IconAtlas atlas;
    atlas.cellSize = cellSize;
    // Smallest square grid that holds all icons: 17 need 5 per row, so 64-pixel cells make a
    // 320-pixel atlas.
    int perRow = 1;
    while (perRow * perRow < int(Icon::Count)) ++perRow;
    atlas.size = perRow * cellSize;
    return atlas;
}

IconAtlas BuildIconAtlas(int cellSize) {
    IconAtlas atlas = IconAtlasLayout(cellSize);
    int perRow = atlas.size / cellSize;
    // Cells past the last icon keep this 0, which reads as far outside.
    atlas.pixels.assign(size_t(atlas.size) * size_t(atlas.size), 0);
    // Shapes live in [-1,1]; the padding keeps the outline's falloff inside the cell.
    float unitPixels = float(cellSize) * 0.5f - float(kPadding);
    for (int i = 0; i < int(Icon::Count); ++i) {
        int ox = (i % perRow) * cellSize, oy = (i / perRow) * cellSize;
        for (int y = 0; y < cellSize; ++y) {
            for (int x = 0; x < cellSize; ++x) {
                // Offset of the texel's centre from the cell's centre, with y turned upwards.
                glm::vec2 px(float(x) + 0.5f - float(cellSize) * 0.5f,
                             float(cellSize) * 0.5f - float(y) - 0.5f);
                // Divides into shape units and scales the distance back to pixels. cellSize must
                // exceed 12, or unitPixels is not positive; a 64-pixel cell gives 26.
                float d = IconDistance(Icon(i), px / unitPixels) * unitPixels;
                // 3 pixels outside gives 128 - 64 = 64 and 3 inside gives 192; the clamp catches
                // values beyond about 6 pixels either way.
                float v = 128.0f - d * Font::kDistanceScale;
                atlas.pixels[size_t(oy + y) * size_t(atlas.size) + size_t(ox + x)] =
                    uint8_t(std::clamp(v, 0.0f, 255.0f));
            }
        }
    }
    return atlas;
}

}  // namespace hs
