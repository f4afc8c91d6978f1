#pragma once
// Wiring the render module into an engine: the mesh, material and sprite loaders and the render
// component types (headless too, for content checks), and the render system of a window.
namespace hs {

class ComponentRegistry;
class Engine;
class RenderSystem;
class Renderer;

/// Registers MeshRenderer, TextMesh, BlobShadowCaster and SceneLighting.
void RegisterRenderComponents(ComponentRegistry& registry);

/// Registers the mesh, material and sprite loaders and the render component types; needs the
/// content layer (does nothing without it).
void InstallRenderAssets(Engine& engine);

/// Adds drawing to an engine that has a window and a renderer.
RenderSystem& InstallRenderSystem(Engine& engine, Renderer& renderer);

}  // namespace hs
