/*
 * Maps a clamped time to eased progress and converts eases to and from their content names.
 * Evaluate splits the enum value into a curve family and an in, out or in-out form, takes the
 * family's in curve from InCurve and mirrors or halves it for the other forms. Back and elastic
 * in-out have functions of their own. The arithmetic and the name table both depend on the order
 * of the Ease enum, so the three must change together.
 */
#include "engine/anim/easing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace hs {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;  // the customary 10% overshoot

// Each family is written once as its "in" curve; out and in-out are derived from it.
float InCurve(int family, float t) {
    switch (family) {
        case 0:
            return t;
        case 1:
            return t * t;
        case 2:
            return t * t * t;
        case 3:
            return t * t * t * t;
        case 4:
            return t * t * t * t * t;
        case 5:
            return 1.0f - std::cos(t * kPi * 0.5f);
        case 6:
            // 2^-10 is about 0.001, not 0, so the start is pinned to make the curve begin exactly
            // at 0.
            return t <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * t - 10.0f);
        case 7:
            return 1.0f - std::sqrt(std::max(0.0f, 1.0f - t * t));
        case 8:
            return (kBack + 1.0f) * t * t * t - kBack * t * t;
        case 9:
            if (t <= 0.0f || t >= 1.0f) return t;
            return -std::pow(2.0f, 10.0f * t - 10.0f) *
                   std::sin((t * 10.0f - 10.75f) * (2.0f * kPi / 3.0f));
        case 10: {
            // Bounce is naturally an "out" curve; in is its mirror.
            float u = 1.0f - t, out;
            // Four parabolas meet at 1/d, 2/d and 2.5/d. At t = 0, u is 1 and the last one gives
            // 1, so the in curve starts at 0.
            constexpr float n = 7.5625f, d = 2.75f;
            if (u < 1.0f / d)
                out = n * u * u;
            else if (u < 2.0f / d)
                u -= 1.5f / d, out = n * u * u + 0.75f;
            else if (u < 2.5f / d)
                u -= 2.25f / d, out = n * u * u + 0.9375f;
            else
                u -= 2.625f / d, out = n * u * u + 0.984375f;
            return 1.0f - out;
        }
    }
    return t;
}

// clang-format off
constexpr std::array<std::string_view, 31> kNames = {
    "linear",
    "inQuad", "outQuad", "inOutQuad",
    "inCubic", "outCubic", "inOutCubic",
    "inQuart", "outQuart", "inOutQuart",
    "inQuint", "outQuint", "inOutQuint",
    "inSine", "outSine", "inOutSine",
    "inExpo", "outExpo", "inOutExpo",
    "inCirc", "outCirc", "inOutCirc",
    "inBack", "outBack", "inOutBack",
    "inElastic", "outElastic", "inOutElastic",
    "inBounce", "outBounce", "inOutBounce",
};
// clang-format on

// In-out back and elastic are customarily drawn with their own constants, not as halves of
// the in curve.
float InOutBack(float t) {
    constexpr float s = kBack * 1.525f;
    float u = 2.0f * t;
    if (t < 0.5f) return 0.5f * u * u * ((s + 1.0f) * u - s);
    // Shifts the second half to u in [-1, 0]; t = 0.5 gives 0.5 * (-1 + 2) = 0.5, where the first
    // half ends.
    u -= 2.0f;
    return 0.5f * (u * u * ((s + 1.0f) * u + s) + 2.0f);
}

float InOutElastic(float t) {
    if (t <= 0.0f || t >= 1.0f) return t;
    constexpr float c = 2.0f * kPi / 4.5f;
    float s = std::sin((20.0f * t - 11.125f) * c);
    if (t < 0.5f) return -0.5f * std::pow(2.0f, 20.0f * t - 10.0f) * s;
    return 0.5f * std::pow(2.0f, -20.0f * t + 10.0f) * s + 1.0f;
}

}  // namespace

float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    if (ease == Ease::Linear) return t;
    if (ease == Ease::InOutBack) return InOutBack(t);
    if (ease == Ease::InOutElastic) return InOutElastic(t);
    // Linear stands alone at 0 and groups of three follow: InOutCubic is 6, so index 5 gives
    // family 2 and the in-out form.
    int index = int(ease) - 1;
    int family = index / 3 + 1;
    switch (index % 3) {
        case 0:
            return InCurve(family, t);
        case 1:
            // The in curve run backward and flipped: outQuad at 0.25 gives 1 - 0.75^2 = 0.4375.
            return 1.0f - InCurve(family, 1.0f - t);
        default:
            return t < 0.5f ? 0.5f * InCurve(family, 2.0f * t)
                            : 1.0f - 0.5f * InCurve(family, 2.0f - 2.0f * t);
    }
}

std::string_view EaseName(Ease ease) {
    return kNames[size_t(ease)];
}

// Exact, case-sensitive match; the position in the table is the enum value.
std::optional<Ease> EaseFromName(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return Ease(i);
    return std::nullopt;
}

}  // namespace hs
