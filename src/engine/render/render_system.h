#pragma once
// Draws the scene each frame in the window: the main camera's view of every MeshRenderer,
// TextMesh and blob shadow, then the UI canvas on top. Only the desktop build installs it.
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot_writer.h"

namespace hs {

struct Screen;

class MeshRenderer;
class Object;
class TextMesh;
struct Mesh;

/// A preview: an object subtree drawn by a fixed camera into an off-screen picture that a UI
/// Image shows through its renderTexture id (shop skin previews).
struct PreviewDesc {
    Ref<Object> root;                    ///< what is drawn; its own activity does not matter
    glm::ivec2 size{256, 320};           ///< picture size in pixels
    glm::vec3 eye{0.0f, 1.1f, 3.6f};     ///< camera position, in the root's local space
    glm::vec3 target{0.0f, 0.9f, 0.0f};  ///< point looked at, in the root's local space
    float fovDegrees = 35.0f;            ///< vertical field of view
    glm::vec4 clearColor{0.0f};          ///< background (transparent by default)
};

/// One mesh of a preview subtree with its transform relative to the preview root.
struct PreviewPart {
    MeshRenderer* renderer = nullptr;
    glm::mat4 toRoot{1.0f};
};

/// The meshes a preview draws: every MeshRenderer with a mesh under root whose objects, from
/// root (excluded) down, are all active themselves and that is enabled. The root may sit under
/// an inactive parent, so the copy never wakes: it is drawn, never run.
std::vector<PreviewPart> CollectPreviewParts(const Object& root);

/// Turns render components into the renderer's draw lists (a service and a system).
class RenderSystem final : public EngineSystem {
public:
    RenderSystem(Engine& engine, Renderer& renderer);
    ~RenderSystem() override;

    void Render() override;
    void Add(MeshRenderer* r);
    void Remove(MeshRenderer* r);
    /// Labels, blob shadows and lighting join while enabled (no scene walk per frame).
    void Add(Component* c) { others_.push_back(c); }
    void Remove(Component* c) { std::erase(others_, c); }
    /// Fills the frame's canvas, drawn over the scene (installed by the UI integration).
    void SetUiPainter(std::function<void(Canvas2D&)> paint) { paintUi_ = std::move(paint); }
    /// Saves the next frame as a PNG; the file is written behind the following frames.
    void RequestScreenshot(std::string path) { screenshotPath_ = std::move(path); }
    /// Waits until every requested screenshot is on disk.
    void FinishScreenshots() { screenshots_.Finish(); }
    /// The GPU handle of a mesh asset (or one side of it), uploading it on first use.
    MeshHandle Handle(const Mesh& mesh, int side = 0);
    /// Fills a scene view with what the camera at view/projection sees (also for previews).
    void BuildView(SceneView& view);
    Renderer& GetRenderer() { return renderer_; }

    // --- previews: subtrees drawn into pictures before the main view each frame ---------------
    /// Adds a preview; returns its id for Image::renderTexture (never 0). Its root's subtree is
    /// left out of the main view. A preview whose root is destroyed is dropped.
    int AddPreview(PreviewDesc desc);
    /// Stops drawing a preview and frees its id.
    void RemovePreview(int id);
    /// The picture of a preview, or an empty handle for an unknown id (the painter skips it).
    /// Only previews asked for while the UI paints are drawn, in that same frame: a hidden
    /// card's previews cost nothing, and one left unshown a while gives its picture back.
    TextureHandle PreviewTexture(int id);
    /// Number of live previews.
    size_t PreviewCount() const { return previews_.size(); }
    const RenderStats& LastStats() const { return stats_; }
    /// Preview pictures drawn in the last frame.
    int LastPreviewsDrawn() const { return previewsDrawn_; }

    /// A world label's lines take at most this share of the screen's shorter side.
    static constexpr float kLabelMaxLineShare = 0.055f;

private:
    // Caps the labels' on-screen size and keeps them out of what the UI occupies.
    void FitWorldLabels(SceneView& view, const Screen& screen);
    Engine& engine_;
    Renderer& renderer_;
    std::vector<MeshRenderer*> renderers_;
    std::vector<Component*> others_;
    std::map<std::pair<const Mesh*, int>, MeshHandle> meshes_;
    std::function<void(Canvas2D&)> paintUi_;
    std::string screenshotPath_;
    ScreenshotWriter screenshots_;
    RenderStats stats_;
    struct Preview {
        int id = 0;
        PreviewDesc desc;
        RenderTargetHandle target;
        bool shown = false;  // asked for by this frame's UI
        int idleFrames = 0;  // frames since it was last shown
    };
    std::vector<Preview> previews_;
    int nextPreviewId_ = 1;
    int previewsDrawn_ = 0;
    /// Draws the previews this frame's UI shows; returns how many.
    int DrawPreviews();
    bool InPreview(const Object& object) const;
};

}  // namespace hs
