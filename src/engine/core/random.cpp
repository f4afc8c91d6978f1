#include "engine/core/random.h"

namespace hs {

float Random::Value() {
    // 2^24 + 1 equally likely steps, so both 0 and 1 can come out exactly.
    constexpr uint32_t kSteps = 1u << 24;
    std::uniform_int_distribution<uint32_t> dist(0, kSteps);
    return float(dist(engine_)) / float(kSteps);
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int> dist(minInclusive, maxExclusive - 1);
    return dist(engine_);
}

float Random::Range(float min, float max) {
    return min + (max - min) * Value();
}

}  // namespace hs
