#pragma once
// Surface description of a draw item. Plain data: the renderer batches items whose materials
// agree on mesh, texture and pass, and passes colour and emission per instance.

#include <cstdint>
#include <glm/glm.hpp>

namespace hs {

/// Render queues: below kQueueTransparentStart draws opaque and batched, from it on sorted.
constexpr int kQueueGeometry = 2000;
/// First queue of the sorted (transparent) pass.
constexpr int kQueueTransparentStart = 2500;
/// The usual queue of alpha-blended surfaces.
constexpr int kQueueTransparent = 3000;

/// Handle of a texture owned by the renderer; id 0 means none.
struct TextureHandle {
    uint32_t id = 0;  ///< index + 1 into the renderer's table
    /// True when it names a texture.
    explicit operator bool() const { return id != 0; }
    bool operator==(const TextureHandle&) const = default;
};

/// How a surface looks.
struct Surface {
    glm::vec4 color{1.0f};             ///< base colour, alpha used when blend is on
    glm::vec3 emission{0.0f};          ///< added after lighting, not affected by shadow or fog
    bool blend = false;                ///< alpha blending (goes to the sorted pass)
    int renderQueue = kQueueGeometry;  ///< draw order class, see kQueue*
    bool unlit = false;                ///< colour as is, no light or shadow
    bool trim = false;                 ///< light rims on face borders, a faint metre grid on tops
    bool castShadow = true;            ///< drawn into the shadow map
    TextureHandle texture;             ///< optional base texture multiplied with colour
};

/// The queue the renderer files the material under: a blended material below the transparent
/// range is treated as kQueueTransparent, since drawing it unsorted would show the wrong things
/// through it.
inline int EffectiveQueue(const Surface& m) {
    return m.blend && m.renderQueue < kQueueTransparentStart ? kQueueTransparent : m.renderQueue;
}

/// True when the material is drawn in the sorted back-to-front pass.
inline bool IsSortedPass(const Surface& m) {
    return EffectiveQueue(m) >= kQueueTransparentStart;
}

}  // namespace hs
