#pragma once
// The seam to the device's vibration motor. The desktop build rumbles a connected game-pad;
// without one (and headless) the null vibrator does nothing. Installed as the engine service
// `Vibrator`; whoever owns the pads replaces it.
#include <cstdint>
#include <vector>

namespace hs {

/// Drives a vibration motor.
class Vibrator {
public:
    virtual ~Vibrator() = default;
    /// One pulse of the given length.
    virtual void Vibrate(int64_t milliseconds) = 0;
    /// Alternating off/on lengths in milliseconds, repeated from index repeat (-1: played once).
    virtual void Vibrate(const std::vector<int64_t>& pattern, int repeat) = 0;
    /// Stops any running vibration.
    virtual void Cancel() = 0;
};

/// A device without a motor: every call does nothing.
class NullVibrator final : public Vibrator {
public:
    void Vibrate(int64_t) override {}
    void Vibrate(const std::vector<int64_t>&, int) override {}
    void Cancel() override {}
};

}  // namespace hs

namespace hs {

class Input;

/// Vibration as a rumble of the first connected game-pad (nothing without one).
class PadVibrator final : public Vibrator {
public:
    explicit PadVibrator(Input& input) : input_(input) {}
    void Vibrate(int64_t milliseconds) override;
    /// Patterns rumble for the sum of their "on" lengths (pads take one pulse at a time).
    void Vibrate(const std::vector<int64_t>& pattern, int repeat) override;
    void Cancel() override;

private:
    Input& input_;
};

}  // namespace hs
