#pragma once
// Vibration pulses through the platform's vibrator (game-pad rumble on desktop). Vibrate and
// Cancel do not look at the vibration setting; VibrateIfEnabled does, for the death pulse.
#include <cstdint>
#include <vector>

namespace hs {
class Engine;
}  // namespace hs

namespace hs::game {

/// Static access to the device vibrator.
class ControlVibrate {
public:
    ControlVibrate() = delete;

    /// Binds the static calls to an engine's Vibrator service until that engine is destroyed.
    static void Attach(Engine& engine);

    /// One pulse of the given length.
    static void Vibrate(int64_t milliseconds);
    /// A pattern of off/on lengths, repeated from index repeat (-1: once).
    static void Vibrate(const std::vector<int64_t>& pattern, int repeat);
    /// Stops any vibration.
    static void Cancel();
    /// Always true.
    static bool HasVibrator() { return true; }
    /// One pulse, only while the vibration setting (SettingRung) is on.
    static void VibrateIfEnabled(int64_t milliseconds);
};

}  // namespace hs::game
