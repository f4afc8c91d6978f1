#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>

namespace hs {

DeferredSamples::DeferredSamples(std::function<std::vector<float>()> render, size_t frames)
    : render_(std::move(render)), frames_(frames) {}

DeferredSamples::~DeferredSamples() {
    Join();
}

void DeferredSamples::Join() {
    if (worker_.joinable()) worker_.join();
}

DeferredSamples::Samples DeferredSamples::TryGet() {
    std::lock_guard lock(mutex_);
    if (Samples ready = cached_.lock()) {
        fresh_.reset();
        return ready;
    }
    if (rendering_) return nullptr;
    // an earlier render has finished: its thread is done, so joining does not wait
    if (worker_.joinable()) worker_.join();
    rendering_ = true;
    worker_ = std::thread([this] {
        auto samples = std::make_shared<const std::vector<float>>(render_());
        std::lock_guard done(mutex_);
        cached_ = samples;
        fresh_ = std::move(samples);
        rendering_ = false;
    });
    return nullptr;
}

DeferredSamples::Samples DeferredSamples::Get() {
    {
        std::lock_guard lock(mutex_);
        if (Samples ready = cached_.lock()) return ready;
    }
    Join();
    std::lock_guard lock(mutex_);
    if (Samples ready = cached_.lock()) return ready;
    auto samples = std::make_shared<const std::vector<float>>(render_());
    cached_ = samples;
    return samples;
}

std::vector<float> AudioClip::AllSamples() const {
    return deferred ? *deferred->Get() : samples;
}

SampleStats MeasureSamples(const std::vector<float>& samples) {
    SampleStats stats;
    if (samples.empty()) return stats;
    double sum = 0.0;
    double squares = 0.0;
    for (float s : samples) {
        stats.peak = std::max(stats.peak, std::fabs(s));
        sum += s;
        squares += static_cast<double>(s) * s;
    }
    const double n = static_cast<double>(samples.size());
    stats.mean = static_cast<float>(sum / n);
    stats.rms = static_cast<float>(std::sqrt(squares / n));
    return stats;
}

}  // namespace hs
