#include "engine/core/clock.h"

#include <algorithm>

namespace hs {

float Clock::BeginFrame(float realSeconds) {
    float capped = std::clamp(realSeconds, 0.0f, kMaxFrameTime);
    unscaledDeltaTime_ = capped;
    unscaledTime_ += capped;
    deltaTime_ = paused_ ? 0.0f : capped * timeScale_;
    time_ += deltaTime_;
    fixedAccumulator_ += deltaTime_;
    ++frameCount_;
    return deltaTime_;
}

bool Clock::ConsumeFixedStep() {
    // A tiny tolerance keeps 0.02 s frames from skipping a step through rounding.
    if (fixedAccumulator_ + 1e-7 < kFixedStep) return false;
    fixedAccumulator_ -= kFixedStep;
    fixedTime_ += kFixedStep;
    return true;
}

}  // namespace hs
