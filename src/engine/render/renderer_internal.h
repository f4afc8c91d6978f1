#pragma once
// GL-side state of the renderer, shared by renderer.cpp (scene passes) and overlay_pass.cpp
// (canvas, labels, blob shadows). Not for use outside src/engine/render.

#include <GLES3/gl3.h>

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
    glm::vec4 emission;  // w = 1 for unlit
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

// Compiles a vertex and fragment body with the dialect's #version line.
Result<Program> BuildProgram(bool gles, const char* name, const char* vertexBody,
                              const char* fragmentBody);

// Shader bodies (without #version).
extern const char* const kSceneVertex;
extern const char* const kSceneFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kOverlayVertex;
extern const char* const kOverlayFragment;

struct Renderer::Impl {
    bool gles = true;
    RendererDesc desc;
    Program scene, depth, overlay;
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

    // Scene passes (renderer.cpp).
    void DrawView(const SceneView& view);
    glm::mat4 ShadowMatrix(const SceneView& view) const;
    void DrawShadowMap(const SceneView& view, const glm::mat4& lightViewProj);
    void DrawInstanced(const std::vector<uint32_t>& order, const SceneView& view, bool sorted,
                       bool depthOnly);
    void BindInstanceAttributes(size_t firstInstance);

    // Overlays (overlay_pass.cpp).
    void DrawBlobShadows(const SceneView& view);
    void DrawLabels(const SceneView& view);
    void DrawCanvasList(const Canvas2D& canvas);
    void UploadOverlay(const std::vector<CanvasVertex>& v, const std::vector<uint32_t>& i);
    void UseOverlay(const glm::mat4& transform);
    void BindCanvasTexture(const CanvasTexture& t, GLenum unit, bool& flipY);
};

}  // namespace hs
