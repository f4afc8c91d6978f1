/*
 * Turns vibration requests into single rumble pulses on the pads behind Input.
 */
#include "engine/platform/vibrator.h"

#include <algorithm>

#include "engine/input/input.h"

namespace hs {

void PadVibrator::Vibrate(int64_t milliseconds) {
    // Capped at ten seconds before the cast, so a huge length cannot overflow the int.
    if (milliseconds > 0) input_.Rumble(0.6f, 0.9f, int(std::min<int64_t>(milliseconds, 10000)));
}

void PadVibrator::Vibrate(const std::vector<int64_t>& pattern, int) {
    int64_t on = 0;
    // Odd entries are the "on" lengths: {100, 50, 200, 80} gives 130.
    for (size_t i = 1; i < pattern.size(); i += 2) on += std::max<int64_t>(pattern[i], 0);
    Vibrate(on);
}

void PadVibrator::Cancel() {
    input_.Rumble(0.0f, 0.0f, 0);
}

}  // namespace hs
