#pragma once
// The last stage of the mix: a look-ahead peak limiter that turns the sum down smoothly before a
// peak arrives (and lets it back up over tens of milliseconds), then a soft curve as a last
// guard that only a pathological sum ever reaches.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace hs {

/// Settings of the master bus.
struct MasterBusDesc {
    /// Highest output level the limiter lets through, in dBTP.
    float ceilingDb = -1.0f;
    /// How far ahead the limiter sees a peak coming, in milliseconds (the bus's latency).
    float lookaheadMs = 1.5f;
    /// Time for the gain to recover by 63 % once a peak has passed, in milliseconds.
    float releaseMs = 80.0f;
    /// False passes the sum through unchanged, without latency (raw checks of the voices).
    bool limit = true;
};

/// A mono look-ahead limiter with a soft guard behind it.
class MasterBus {
public:
    /// Output level above which the guard curve starts bending the signal towards 1.
    static constexpr float kGuardKnee = 0.9f;
    /// Level the guard curve approaches but never passes, just under full scale.
    static constexpr float kGuardCeiling = 0.99f;

    explicit MasterBus(const MasterBusDesc& desc = {});
    /// Limits the samples in place; they come out Latency() frames later.
    void Process(std::span<float> mono);
    /// Frames by which the output lags the input.
    size_t Latency() const { return desc_.limit ? lookahead_ - 1 : 0; }
    /// The deepest gain reduction so far, in dB (0 while nothing was limited).
    float DeepestReductionDb() const;
    /// The settings.
    const MasterBusDesc& Desc() const { return desc_; }

private:
    MasterBusDesc desc_;
    size_t lookahead_;
    float threshold_;
    double release_;
    std::vector<float> delay_;  // input samples waiting for their gain
    struct Need {
        float gain = 1.0f;  // what a sample of the look-ahead needs
        size_t frame = 0;   // when it came in
    };
    std::vector<Need> minQueue_;  // ring buffer; gains rise from front to back
    size_t queueFront_ = 0;
    size_t queueSize_ = 0;
    size_t frame_ = 0;
    std::vector<float> held_;  // the held-and-released gain, averaged into a smooth ramp
    double heldSum_ = 0.0;
    float released_ = 1.0f;
    float deepest_ = 1.0f;
    size_t at_ = 0;
};

/// The guard curve: identity up to kGuardKnee, then a smooth bend towards kGuardCeiling.
float SoftLimit(float sample);

}  // namespace hs
