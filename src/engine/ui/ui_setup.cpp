/*
 * Brings the UI into an engine in one call. The first call creates the system as a service, adds
 * it to the frame order and hands it the canvases that are already enabled; later calls return at
 * the top with the same system.
 */
#include "engine/ui/ui_setup.h"

#include <memory>

#include "engine/content/component_registry.h"
#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "engine/ui/layout_check.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/stack_layout.h"
#include "engine/ui/ui_system.h"

namespace hs {

void RegisterUiComponents(ComponentRegistry& registry) {
    registry.Register<Canvas>();
    registry.Register<RectTransform>();
    registry.Register<SafeArea>();
    registry.Register<LayoutOnTop>();
    registry.Register<Image>();
    registry.Register<Text>();
    registry.Register<Button>();
    registry.Register<PointerHandlers>();
    registry.Register<Slider>();
    registry.Register<Joystick>();
    registry.Register<RectMask>();
    registry.Register<CutoutMask>();
    registry.Register<StackLayout>();
    registry.Register<ScrollView>();
}

UiSystem& InstallUi(Engine& engine) {
    if (auto* existing = engine.GetService<UiSystem>()) return *existing;
    UiSystem& ui = engine.SetService(std::make_unique<UiSystem>(engine));
    engine.AddSystem(&ui, SystemOrder::Ui);
    // Canvases enabled before the system existed register now.
    for (Canvas* c : engine.FindAll<Canvas>())
        if (c->IsActiveAndEnabled()) ui.AddCanvas(c);
    // The content registry has to be a service before the first InstallUi call: a later call
    // returns early and registers no types.
    if (auto* registry = engine.GetService<ComponentRegistry>()) RegisterUiComponents(*registry);
    return ui;
}

}  // namespace hs
