#pragma once
// The one renderer (OpenGL ES 3.0 and the same shaders on desktop GL 3.3). It knows nothing of
// the scene graph: each frame the integrator fills a SceneView with draw items, labels and blob
// shadows and a Canvas2D with UI, and the renderer draws them:
//   BeginFrame -> DrawScene (shadow map, opaque instanced, blob shadows, sorted pass, labels)
//   -> DrawCanvas -> optional ReadPixels/SaveScreenshot -> Window::SwapBuffers.
// Create it only while a GL context is current; headless runs never create one.

#include <cstdint>
#include <filesystem>
#include <future>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/result.h"
#include "engine/render/canvas2d.h"
#include "engine/render/culling.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/pixel_image.h"
#include "engine/render/surface.h"

namespace hs {

/// Handle of an uploaded mesh; a released mesh's handle tests invalid.
struct MeshHandle {
    uint32_t index = 0;       ///< slot + 1; 0 = none
    uint32_t generation = 0;  ///< slot generation at upload
    /// True when it was ever set (validity is checked by the renderer).
    explicit operator bool() const { return index != 0; }
    bool operator==(const MeshHandle&) const = default;
};

/// Handle of an off-screen colour target.
struct RenderTargetHandle {
    uint32_t index = 0;  ///< slot + 1; 0 = none
    /// True when set.
    explicit operator bool() const { return index != 0; }
};

/// One mesh drawn with a material at a world transform, on an object layer (0..31).
struct DrawItem {
    MeshHandle mesh;        ///< what to draw
    Surface material;       ///< how it looks
    glm::mat4 world{1.0f};  ///< object to world
    int layer = 0;          ///< layer for per-layer cull distances
};

/// Sun light.
struct DirectionalLight {
    glm::vec3 direction{-0.35f, -1.0f, -0.45f};  ///< direction the light travels
    glm::vec3 color{0.82f, 0.78f, 0.70f};        ///< colour times intensity
};

/// Linear distance fog; off when end <= start.
struct FogDesc {
    glm::vec3 color{0.75f, 0.85f, 0.95f};  ///< colour far away
    float start = 0.0f;                    ///< distance where fog begins
    float end = 0.0f;                      ///< distance of full fog
};

/// Directional shadow map around a point of interest (usually the player).
struct ShadowDesc {
    bool enabled = true;     ///< draw the shadow map
    glm::vec3 center{0.0f};  ///< centre of the shadowed region
    float radius = 25.0f;    ///< half size of the shadowed square
    float strength = 0.75f;  ///< 1 = no sun light in shadow, 0 = no visible shadow
};

/// A dark soft disc lying on the ground under a point (cheap shadow, also for dead zones of
/// the shadow map).
struct BlobShadow {
    glm::vec3 position{0.0f};  ///< point on the ground
    float radius = 0.5f;       ///< disc radius
    float opacity = 0.45f;     ///< darkness at the centre
};

/// Text in world space. Lines are `size` world units apart and the block is centred on the
/// label's origin; the text reads correctly from the local +Z side.
struct TextLabel3D {
    std::string text;                     ///< UTF-8, '\n' breaks lines
    glm::mat4 world{1.0f};                ///< placement (scale multiplies size)
    float size = 1.0f;                    ///< line height in world units
    glm::vec4 color{1.0f};                ///< text colour
    bool faceCamera = false;              ///< billboard: always turned to the camera
    FontStyle style = FontStyle::Bold;    ///< face
    TextAlign align = TextAlign::Center;  ///< alignment of lines within the block
    glm::vec4 outlineColor{0.0f};         ///< outline colour
    float outlineWidth = 0.0f;            ///< outline width as a fraction of size
};

/// Everything one camera sees in a frame.
struct SceneView {
    glm::mat4 view{1.0f};                          ///< world to eye
    glm::mat4 projection{1.0f};                    ///< eye to clip (GL convention)
    float farClip = 1000.0f;                       ///< far plane distance, for layers with cull 0
    LayerCullDistances layerCullDistances{};       ///< per-layer draw distance, 0 = far plane
    DirectionalLight light;                        ///< sun
    glm::vec3 ambientSky{0.46f, 0.50f, 0.60f};     ///< ambient from above
    glm::vec3 ambientGround{0.28f, 0.26f, 0.24f};  ///< ambient from below
    FogDesc fog;                                   ///< distance fog
    ShadowDesc shadow;                             ///< shadow map settings
    std::vector<DrawItem> items;                   ///< meshes
    std::vector<TextLabel3D> labels;               ///< 3D texts
    std::vector<BlobShadow> blobShadows;           ///< soft discs on the ground

    /// Adds a 3D text label.
    void DrawText3D(std::string text, const glm::mat4& world, float size, glm::vec4 color,
                    bool faceCamera);
};

/// Counters of the work done since BeginFrame.
struct RenderStats {
    int drawCalls = 0;      ///< GL draw calls (all passes)
    int64_t triangles = 0;  ///< triangles submitted (all passes)
    int instances = 0;      ///< scene items drawn in the camera passes
    int culled = 0;         ///< scene items skipped by frustum or distance
    float uiCoverage = 0;   ///< pixels the canvas painted over the screen's (1 = one layer)
};

/// Creation settings.
struct RendererDesc {
    std::string regularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";    ///< path
    std::string boldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";  ///< path
    float fontBaseSize = 36.0f;  ///< atlas bake size
    /// Where baked glyph atlases are kept between runs; empty bakes them every time.
    std::filesystem::path glyphCacheDir;
    /// Atlases baked when the program was built (`hopscape --bake-glyphs`), so that even a first
    /// run need not bake; read when the cache has none, never written.
    std::filesystem::path glyphShippedDir;
    int shadowMapSize = 2048;          ///< shadow map side in texels
    int softwareShadowMapSize = 1024;  ///< the side used instead on a CPU rasterizer
    /// Shadow maps on a CPU rasterizer cost a third of the frame there; without them the game's
    /// blob shadows still show where a jump lands.
    bool softwareShadows = false;
};

/// Glyph atlases baking on worker threads. Baking needs no GL, so the game starts it before the
/// window opens and hands it to Renderer::Create.
struct FontBake {
    std::future<Result<Font>> regular;  ///< the regular face
    std::future<Result<Font>> bold;     ///< the bold face
};

/// Starts baking the desc's faces at its base size.
FontBake StartFontBake(const RendererDesc& desc = {});

/// The renderer.
class Renderer {
public:
    /// Compiles shaders, takes the glyph atlases from `fonts` (baking whatever face it lacks)
    /// and bakes the icon atlas. Needs a current GL context.
    /// A missing font is logged and text is then skipped; GL failures fail the call.
    static Result<std::unique_ptr<Renderer>> Create(const RendererDesc& desc = {},
                                                    FontBake fonts = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Uploads a mesh once; an invalid MeshData gives an empty handle (logged).
    MeshHandle UploadMesh(const MeshData& mesh);
    /// Frees a mesh; its handle and copies become invalid.
    void ReleaseMesh(MeshHandle mesh);
    /// True for a live mesh.
    bool IsValid(MeshHandle mesh) const;
    /// Object-space bounds of a live mesh (empty box otherwise).
    Aabb MeshBounds(MeshHandle mesh) const;

    /// Uploads an RGBA image as a texture.
    TextureHandle UploadTexture(const PixelImage& image);
    /// Off-screen target of the given size (for shop previews).
    RenderTargetHandle CreateRenderTarget(int width, int height);
    /// Frees a target and its colour texture; its handles then name nothing (a later target
    /// may take the slot under a new handle).
    void ReleaseRenderTarget(RenderTargetHandle target);
    /// Live off-screen targets.
    size_t RenderTargetCount() const;
    /// Colour texture of a target, usable in a canvas image.
    TextureHandle TargetTexture(RenderTargetHandle target) const;
    /// Draws a view into the target, clearing it first. Call between BeginFrame and DrawScene
    /// or after; the screen viewport is restored afterwards.
    void DrawSceneToTarget(RenderTargetHandle target, const SceneView& view, glm::vec4 clearColor);

    /// Starts a frame on the window: viewport in drawable pixels, cleared to the sky colour
    /// before the first thing drawn on it (DrawScene, DrawCanvas or ReadPixels).
    void BeginFrame(glm::ivec2 viewport, glm::vec4 clearColor);
    /// What this frame's canvas hides of the scene (from Canvas2D::TakeBackdrop); the next
    /// DrawScene on the screen is tinted, limited and skipped accordingly. BeginFrame resets it.
    void SetBackdrop(CanvasBackdrop backdrop);
    /// Draws a camera's view into the current viewport.
    void DrawScene(const SceneView& view);
    /// Draws the 2D list over everything, in drawable pixels.
    void DrawCanvas(const Canvas2D& canvas);

    /// Fonts for canvas layout.
    FontSet Fonts() const;
    /// Counters since the last BeginFrame.
    const RenderStats& Stats() const;
    /// True on an OpenGL ES context, false on desktop GL.
    bool IsGles() const;

    /// Reads the frame drawn so far (call before SwapBuffers).
    Result<PixelImage> ReadPixels() const;
    /// Reads the frame as a screenshot: opaque, top row first.
    Result<PixelImage> ReadScreenshot() const;
    /// Reads the frame and writes it as a PNG.
    Status SaveScreenshot(const std::string& path) const;

    struct Impl;  ///< GL state; defined in renderer_internal.h

private:
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

/// Items sorted into the opaque batches and the back-to-front pass; CPU only, for tests.
struct DrawPlan {
    std::vector<uint32_t> opaque;  ///< item indices: batches nearest first, each near to far
    std::vector<uint32_t> sorted;  ///< item indices, by queue then farther first
    int culled = 0;                ///< items not drawn
};

/// Culls and orders a view's items given each item's world bounds.
DrawPlan PlanDraws(const SceneView& view, const std::vector<Aabb>& worldBounds);

}  // namespace hs
