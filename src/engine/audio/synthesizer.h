#pragma once
// Turns sound recipes into clips. Deterministic: the same recipe gives the same samples on every
// run and machine build, noise included (it is seeded from the recipe).

#include <memory>
#include <span>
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
/// What levelling a clip comes to: found once by hearing the whole clip, applied as it plays.
struct ClipLevel {
    /// None: the clip has no loudness target (or is silent); Scale: one gain; Limit: the gain
    /// into the levelling limiter, then the trim after it.
    enum class Kind { None, Scale, Limit } kind = Kind::None;
    /// Gain of the samples (Scale) or into the limiter (Limit).
    float gain = 1.0f;
    /// Gain after the limiter.
    float trim = 1.0f;
};
/// Finds a recipe's level by hearing its samples as they are made, in pieces (several passes;
/// the clip is never held whole).
ClipLevel FindClipLevel(const ClipRecipe& recipe);

/// A recipe's samples made in order, piece by piece, so that a long track is never held whole:
/// the same values RenderClip gives. After the end it starts again from the start.
class ClipStream {
public:
    /// `level` as FindClipLevel finds it for this recipe.
    ClipStream(std::shared_ptr<const ClipRecipe> recipe, ClipLevel level);
    ~ClipStream();
    ClipStream(const ClipStream&) = delete;
    ClipStream& operator=(const ClipStream&) = delete;
    /// Length of the clip in frames.
    size_t Frames() const;
    /// Writes the next out.size() samples.
    void Read(std::span<float> out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// Parses recipe text (JSON with comments) and renders it; errors name `file` and the JSON path.
Result<AudioClip> SynthesizeClip(std::string_view text, std::string name, std::string_view file);

}  // namespace hs
