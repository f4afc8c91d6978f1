/*
 * Creates the RenderSystem, hands its ownership to the engine as a service, and schedules it at
 * the Render stage.
 */
#include "engine/render/render_setup.h"

#include <memory>

#include "engine/core/engine.h"
#include "engine/render/render_components.h"
#include "engine/render/render_system.h"

namespace hs {

RenderSystem& InstallRenderSystem(Engine& engine, Renderer& renderer) {
    auto& system = engine.SetService(std::make_unique<RenderSystem>(engine, renderer));
    engine.AddSystem(&system, SystemOrder::Render);
    // Renderers enabled before the system existed join now.
    for (MeshRenderer* r : engine.FindAll<MeshRenderer>())
        if (r->IsActiveAndEnabled()) system.Add(r);
    // A MeshRenderer matches none of these types, so only the loop above adds it and no component
    // is passed twice.
    for (Component* c : engine.FindAll<Component>())
        if (c->IsActiveAndEnabled() &&
            (dynamic_cast<TextMesh*>(c) || dynamic_cast<BlobShadowCaster*>(c) ||
             dynamic_cast<SceneLighting*>(c)))
            system.Add(c);
    return system;
}

}  // namespace hs
