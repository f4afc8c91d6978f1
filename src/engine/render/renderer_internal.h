#pragma once
// GL-side state of the renderer, shared by renderer.cpp (scene passes) and overlay_pass.cpp
// (canvas, labels, blob shadows). Not for use outside src/engine/render.

#include <GLES3/gl3.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/font.h"
#include "engine/render/icons.h"
#include "engine/render/renderer.h"

namespace hs {

// Interleaved mesh vertex as uploaded.
struct GpuVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    glm::vec4 color;
};

// Per-instance data of the scene shaders.
struct GpuInstance {
    glm::mat4 world;
    glm::vec4 color;
    glm::vec4 emission;  // w unused
};

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei indexCount = 0;
    Aabb bounds;
    uint32_t generation = 0;
    bool alive = false;
};

struct GpuTexture {
    GLuint id = 0;
    glm::ivec2 size{0};
    bool flipY = false;  // render targets store their bottom row first
};

struct GpuTarget {
    GLuint fbo = 0, depth = 0;
    TextureHandle color;
    glm::ivec2 size{0};
};

// A linked program with the uniform locations the passes use.
struct Program {
    GLuint id = 0;
    GLint Uniform(const char* name) const { return glGetUniformLocation(id, name); }
};

// Compiles a vertex and fragment body with the dialect's #version line and the given #define
// lines.
Result<Program> BuildProgram(bool gles, const char* name, const char* vertexBody,
                             const char* fragmentBody, const std::string& defines = {});

// Feature bits of the scene shader's variants: the view's (shadows, fog) and the batch's
// (texture, shading).
enum SceneFeature : int {
    kSceneShadows = 1,
    kSceneFog = 2,
    kSceneTextured = 4,
    kSceneUnlit = 8,
    kSceneTrim = 16,
    kSceneVariants = 32,
    // Built at start-up and the fallback of a variant that fails: every feature, lit with trim.
    kSceneFullVariant = kSceneShadows | kSceneFog | kSceneTextured | kSceneTrim
};

// Feature bits of the canvas shader's variants: the item kinds a batch holds (bit 1 << kind)
// and whether any item is partly filled.
enum CanvasFeature : int {
    kCanvasShapes = 1,
    kCanvasImages = 2,
    kCanvasGlyphs = 4,
    kCanvasFills = 8,
    kCanvasVariants = 16,
    kCanvasAll = kCanvasVariants - 1
};
std::string CanvasDefines(int features);

// The shading bits a surface draws with: unlit wins over trim.
inline int SceneShading(const Surface& m) {
    return m.unlit ? kSceneUnlit : m.trim ? kSceneTrim : 0;
}

// The view-wide values of the scene shader, set on each variant as it is bound.
struct SceneUniforms {
    glm::mat4 viewProj{1.0f}, lightViewProj{1.0f};
    glm::vec3 lightDir{0.0f}, lightColor{0.0f}, ambientSky{0.0f}, ambientGround{0.0f};
    glm::vec3 fogColor{0.0f}, cameraPos{0.0f};
    glm::vec2 fogRange{0.0f};  // start, and one over the range's length
    float shadowStrength = 0.0f, shadowTexel = 0.0f;
    glm::vec4 tint{0.0f, 0.0f, 0.0f, 1.0f};  // the canvas's dims folded in (CanvasBackdrop)
    int features = 0;                        // shadows and fog of this view; texturing is per batch
};

// Shader bodies (without #version).
extern const char* const kSceneVertex;
extern const char* const kSceneFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kOverlayVertex;
extern const char* const kOverlayFragment;
extern const char* const kFlatFragment;

struct Renderer::Impl {
    bool gles = true;
    RendererDesc desc;
    bool shadowsAllowed = true;  // false on a CPU rasterizer unless asked for
    Program depth, overlay;
    Program flat;  // one colour, no discard: the canvas's occluders; built on first use
    // Canvas batches' variants, built on first use; the full one is `overlay`.
    std::array<Program, kCanvasVariants> canvasVariants;
    std::array<Program, kSceneVariants> sceneVariants;  // built on first use; the full one at start
    SceneUniforms sceneUniforms;
    int boundScene = -1;  // variant whose view uniforms are current
    std::vector<GpuMesh> meshes;
    std::vector<GpuTexture> textures;
    std::vector<GpuTarget> targets;
    GLuint instanceBuffer = 0;
    GLuint overlayVao = 0, overlayVbo = 0, overlayEbo = 0;
    GLuint shadowFbo = 0, shadowTexture = 0;
    GLuint whiteTexture = 0;
    std::optional<Font> regular, bold;
    TextureHandle regularAtlas, boldAtlas, iconAtlas;
    glm::ivec2 viewport{0};
    std::optional<glm::vec4> pendingClear;  // BeginFrame's clear, not yet applied
    CanvasBackdrop backdrop;                // what this frame's canvas hides of the scene
    RenderStats stats;

    // Scratch buffers kept between frames to avoid reallocating.
    std::vector<GpuInstance> instances;
    std::vector<Aabb> worldBounds;
    std::vector<CanvasVertex> overlayVertices;
    std::vector<uint32_t> overlayIndices;

    const GpuMesh* Mesh(MeshHandle h) const;
    const GpuTexture* Texture(TextureHandle h) const;
    TextureHandle AddTexture(GLuint id, glm::ivec2 size, bool flipY);
    GLuint CreateTexture2D(glm::ivec2 size, GLenum internalFormat, GLenum format, const void* data,
                           bool linear);

    // Applies BeginFrame's clear to the bound screen framebuffer if it is still pending.
    void ClearScreenIfPending();

    // Scene passes (renderer.cpp).
    void DrawView(const SceneView& view);
    glm::mat4 ShadowMatrix(const SceneView& view) const;
    void DrawShadowMap(const SceneView& view, const glm::mat4& lightViewProj);
    void DrawInstanced(const std::vector<uint32_t>& order, const SceneView& view, bool sorted,
                       bool depthOnly);
    void BindInstanceAttributes(size_t firstInstance);
    // Binds the scene variant for this view's features plus `extra`, uploading the view's
    // uniforms when it changes.
    void UseScene(int extra);

    // Overlays (overlay_pass.cpp).
    void DrawBlobShadows(const SceneView& view);
    void DrawLabels(const SceneView& view);
    void DrawCanvasList(const Canvas2D& canvas);
    void UploadOverlay(const std::vector<CanvasVertex>& v, const std::vector<uint32_t>& i);
    void UseOverlay(const glm::mat4& transform, glm::vec4 tint = {0.0f, 0.0f, 0.0f, 1.0f});
    // Before the scene on the screen: limits it to what the canvas leaves visible and fills
    // the depth buffer under the canvas's opaque parts, so the scene is not shaded there.
    void BeginBackdrop();
    void EndBackdrop();
    const Program& Flat();
    const Program& CanvasProgram(int variant);
    void BindCanvasTexture(const CanvasTexture& t, GLenum unit, bool& flipY);
};

}  // namespace hs
