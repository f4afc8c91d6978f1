#pragma once
// Text measuring with the renderer's fonts for the layout checker: no GL context needed, so
// the headless console and tests measure exactly as the window draws.
#include "engine/core/result.h"
#include "engine/render/renderer.h"
#include "engine/ui/layout_check.h"

namespace hs {

/// Loads the regular and bold fonts the renderer would use and measures with them.
Result<TextMeasure> LoadTextMeasure(const RendererDesc& desc = {});

}  // namespace hs
