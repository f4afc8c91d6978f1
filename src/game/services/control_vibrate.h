#pragma once
// Vibration pulses through the platform's vibrator (game-pad rumble on desktop). Callers check
// the vibration setting themselves.
#include <cstdint>
#include <vector>

namespace hs::game {

/// Static access to the device vibrator.
class ControlVibrate {
public:
    ControlVibrate() = delete;

    /// One pulse of the given length.
    static void Vibrate(int64_t milliseconds);
    /// A pattern of off/on lengths, repeated from index repeat (-1: once).
    static void Vibrate(const std::vector<int64_t>& pattern, int repeat);
    /// Stops any vibration.
    static void Cancel();
    /// Always true.
    static bool HasVibrator() { return true; }
};

}  // namespace hs::game
