#include "engine/audio/master_bus.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/audio/loudness_meter.h"

namespace hs {

float SoftLimit(float sample) {
    constexpr float kRoom = MasterBus::kGuardCeiling - MasterBus::kGuardKnee;
    const float magnitude = std::fabs(sample);
    if (magnitude <= MasterBus::kGuardKnee) return sample;
    // tanh keeps slope 1 at the knee, so the bend has no corner, and it stays under the ceiling
    const float bent =
        MasterBus::kGuardKnee + kRoom * std::tanh((magnitude - MasterBus::kGuardKnee) / kRoom);
    return std::copysign(bent, sample);
}

MasterBus::MasterBus(const MasterBusDesc& desc)
    : desc_(desc),
      lookahead_(std::max<size_t>(
          2, static_cast<size_t>(std::lround(desc.lookaheadMs * kAudioSampleRate / 1000.0)))),
      // peaks between samples run up to about half a decibel over the samples of a limited
      // signal, so the samples are held that much lower
      threshold_(static_cast<float>(DbToGain(desc.ceilingDb - 0.6))),
      release_(1.0 - std::exp(-1000.0 / (desc.releaseMs * kAudioSampleRate))),
      delay_(lookahead_, 0.0f),
      minQueue_(lookahead_ + 1),  // a new gain joins before the oldest leaves
      held_(lookahead_, 1.0f),
      heldSum_(static_cast<double>(lookahead_)) {}

float MasterBus::DeepestReductionDb() const {
    return static_cast<float>(-GainToDb(deepest_));
}

void MasterBus::Process(std::span<float> mono) {
    if (!desc_.limit) {
        for (float& s : mono) s = SoftLimit(s);
        return;
    }
    const size_t n = lookahead_;
    for (float& sample : mono) {
        // the gain this sample needs, and the least gain any sample in the look-ahead needs
        const float magnitude = std::fabs(sample);
        const float required = magnitude > threshold_ ? threshold_ / magnitude : 1.0f;
        // a queue of rising gains: its front is the least gain of the look-ahead
        const size_t room = minQueue_.size();
        while (queueSize_ > 0 && minQueue_[(queueFront_ + queueSize_ - 1) % room].gain >= required)
            --queueSize_;
        minQueue_[(queueFront_ + queueSize_) % room] = {required, frame_};
        ++queueSize_;
        if (minQueue_[queueFront_].frame + n <= frame_) {
            queueFront_ = (queueFront_ + 1) % room;
            --queueSize_;
        }
        ++frame_;
        const float least = minQueue_[queueFront_].gain;
        // hold that, recover slowly afterwards
        released_ = std::min(least, released_ + static_cast<float>((1.0 - released_) * release_));
        // averaging the held gain over the look-ahead ramps it down before the peak arrives,
        // reaching the peak's gain exactly when the peak leaves the delay
        heldSum_ += released_ - held_[at_];
        held_[at_] = released_;
        const auto gain = static_cast<float>(heldSum_ / double(n));
        deepest_ = std::min(deepest_, gain);
        const size_t oldest = (at_ + 1) % n;
        const float delayed = delay_[oldest];
        delay_[at_] = sample;
        at_ = oldest;
        sample = SoftLimit(delayed * std::min(gain, 1.0f));
    }
}

}  // namespace hs
