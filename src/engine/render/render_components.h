#pragma once
// The scene side of rendering: mesh and material assets, and the components that draw
// (MeshRenderer, TextMesh, BlobShadowCaster, SceneLighting). They are plain data headless; the
// RenderSystem (render_system.h) turns them into the renderer's draw lists in the window.
#include <string>

#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/surface.h"

namespace hs {

class Engine;

/// A mesh asset: procedural ("box", "sphere", ...) or composed in content/meshes/<name>.json.
struct Mesh : Asset {
    MeshData data;
};

/// A material asset from content/materials/<name>.json, or "#rrggbb[aa]" for a plain colour.
struct Material : Asset {
    Surface surface;
};

/// A picture for the UI: an icon or panel shape name drawn by the canvas.
struct Sprite : Asset {};

/// Draws a mesh with a material at its object's transform.
class MeshRenderer final : public Component {
    HS_COMPONENT(MeshRenderer)
public:
    AssetRef<Mesh> mesh;
    AssetRef<Material> material;
    bool castShadows = true;
    int side = 0;  ///< -1: only the mesh's left half (x < 0), 1: only its right half, 0: all

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    /// The surface this renderer draws with: its own copy once code changed it, else the asset's.
    const Surface& DrawSurface() const;
    /// A copy of the material owned by this renderer, for changes at run time.
    Surface& MaterialInstance();
    /// Replaces the material (drops any instance copy).
    void SetMaterial(AssetRef<Material> m);

private:
    bool hasInstance_ = false;
    Surface instance_;
};

/// Text in the world, e.g. a checkpoint's "STAGE" label or a keypad display.
class TextMesh final : public Component {
    HS_COMPONENT(TextMesh)
public:
    void OnEnable() override;
    void OnDisable() override;
    std::string text;
    float fontSize = 1.0f;  ///< line height in world units
    glm::vec4 color{1.0f};
    bool faceCamera = false;  ///< turn toward the camera (else readable from local +Z)
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 0.0f};
    float outlineWidth = 0.0f;  ///< fraction of the line height
    void Fields(FieldVisitor& v) override;
};

/// A soft dark disc on the ground under the object (cheap contact shadow for jumps).
class BlobShadowCaster final : public Component {
    HS_COMPONENT(BlobShadowCaster)
public:
    void OnEnable() override;
    void OnDisable() override;
    float radius = 0.5f;
    float opacity = 0.45f;
    float maxHeight = 12.0f;  ///< no disc when the ground is further below
    void Fields(FieldVisitor& v) override;
};

/// Sun, ambient, fog and shadow settings of a scene (the first active one counts).
class SceneLighting final : public Component {
    HS_COMPONENT(SceneLighting)
public:
    void OnEnable() override;
    void OnDisable() override;
    glm::vec3 sunDirection{0.35f, -1.0f, 0.55f};  // from behind a camera looking along +Z
    glm::vec3 sunColor{0.9f, 0.86f, 0.78f};
    glm::vec3 ambientSky{0.46f, 0.50f, 0.60f};
    glm::vec3 ambientGround{0.28f, 0.26f, 0.24f};
    glm::vec3 fogColor{0.75f, 0.85f, 0.95f};
    float fogStart = 60.0f;
    float fogEnd = 160.0f;
    /// Background behind the scene; alpha 0 (the default) leaves the camera's clear colour.
    glm::vec4 skyColor{0.0f};
    bool shadows = true;
    float shadowRadius = 25.0f;
    void Fields(FieldVisitor& v) override;
    /// The colour the frame is cleared to: the sky colour when set, else the camera's.
    glm::vec4 ClearColor(glm::vec4 cameraClear) const {
        return skyColor.a > 0.0f ? skyColor : cameraClear;
    }
};

}  // namespace hs
