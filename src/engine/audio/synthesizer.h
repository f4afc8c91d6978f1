#pragma once
// Turns sound recipes into clips. Deterministic: the same recipe gives the same samples on every
// run and machine build, noise included (it is seeded from the recipe).

#include <string>
#include <string_view>

#include "engine/audio/audio_clip.h"
#include "engine/audio/sound_recipe.h"
#include "engine/core/result.h"

namespace hs {

/// Length in frames of the clip a parsed recipe renders to (without rendering it).
size_t ClipFrames(const ClipRecipe& recipe);
/// Renders a parsed recipe to a clip called `name`; a parsed recipe always renders.
AudioClip RenderClip(const ClipRecipe& recipe, std::string name);
/// Parses recipe text (JSON with comments) and renders it; errors name `file` and the JSON path.
Result<AudioClip> SynthesizeClip(std::string_view text, std::string name, std::string_view file);

}  // namespace hs
