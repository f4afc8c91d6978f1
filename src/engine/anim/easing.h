#pragma once
// Easing curves for tweens: t in [0, 1] maps to a progress that starts at 0 and ends at 1 (back
// and elastic overshoot on the way). Out-quad is the default of every tween.
#include <optional>
#include <string_view>

namespace hs {

/// The easing families, each with in, out and in-out forms.
// clang-format off
enum class Ease {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};
// clang-format on

/// The ease every tween uses unless told otherwise.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

/// Eased progress at t (t is clamped to [0, 1]; the result may leave [0, 1] for back and elastic).
float Evaluate(Ease ease, float t);

/// The content name of an ease ("outQuad", "linear", "inOutBack").
std::string_view EaseName(Ease ease);
/// Parses a content name; empty when unknown.
std::optional<Ease> EaseFromName(std::string_view name);

}  // namespace hs
