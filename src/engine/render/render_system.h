#pragma once
// Draws the scene each frame in the window: the main camera's view of every MeshRenderer,
// TextMesh and blob shadow, then the UI canvas on top. Only the desktop build installs it.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/renderer.h"

namespace hs {

class MeshRenderer;
class TextMesh;
struct Mesh;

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
    /// Draws the UI into the canvas after the scene (installed by the UI integration).
    void SetUiPainter(std::function<void(Canvas2D&)> paint) { paintUi_ = std::move(paint); }
    /// Saves the next frame as a PNG.
    void RequestScreenshot(std::string path) { screenshotPath_ = std::move(path); }
    /// The GPU handle of a mesh asset, uploading it on first use.
    MeshHandle Handle(const Mesh& mesh);
    /// Fills a scene view with what the camera at view/projection sees (also for previews).
    void BuildView(SceneView& view);
    Renderer& GetRenderer() { return renderer_; }
    const RenderStats& LastStats() const { return stats_; }

private:
    Engine& engine_;
    Renderer& renderer_;
    std::vector<MeshRenderer*> renderers_;
    std::vector<Component*> others_;
    std::unordered_map<const Mesh*, MeshHandle> meshes_;
    std::function<void(Canvas2D&)> paintUi_;
    std::string screenshotPath_;
    RenderStats stats_;
};

/// Adds drawing to an engine that has a window and a renderer.
RenderSystem& InstallRenderSystem(Engine& engine, Renderer& renderer);

}  // namespace hs
