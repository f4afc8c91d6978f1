#pragma once
// The engine's seeded random source; headless runs pass a seed so they are reproducible.
#include <cstdint>
#include <random>

namespace hs {

/// Uniform random numbers from a seed.
class Random {
public:
    explicit Random(uint64_t seed = 1) : engine_(seed) {}
    /// Restarts the sequence.
    void Seed(uint64_t seed) { engine_.seed(seed); }
    /// A value in [0, 1], both ends included.
    float Value();
    /// An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    /// A float in [min, max], both ends included.
    float Range(float min, float max);

private:
    std::mt19937_64 engine_;
};

}  // namespace hs
