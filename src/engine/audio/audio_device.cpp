#include "engine/audio/audio_device.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace hs {

MixerAccess::MixerAccess(AudioDevice& device) : device_(device), mixer_(&device.mixer_) {
    device_.Lock();
}

MixerAccess::~MixerAccess() {
    device_.Unlock();
}

NullAudioDevice::NullAudioDevice(const NullAudioDeviceDesc& desc)
    : AudioDevice(desc.bus, desc.jitterSeed), channels_(desc.channels) {
    assert((channels_ == 1 || channels_ == 2) && "the null device renders mono or stereo");
    mixer_.SetEventListener([this](const AudioEvent& event) {
        // Dropping the older half at once keeps the cost per request constant.
        if (events_.size() >= 2 * kKeptEvents)
            events_.erase(events_.begin(), events_.begin() + long(kKeptEvents));
        events_.push_back(event);
    });
}

std::vector<float> NullAudioDevice::Render(size_t frames) {
    std::vector<float> out(frames * static_cast<size_t>(channels_));
    mixer_.Mix(out, channels_);
    return out;
}

void AudioDevice::SkipSeconds(double seconds) {
    if (!(seconds > 0.0)) return;
    carryFrames_ += seconds * kAudioSampleRate;
    // the small epsilon keeps 1/60 s steps from losing a frame to rounding
    const double whole = std::floor(carryFrames_ + 1e-6);
    carryFrames_ -= whole;
    // Nobody hears these samples: voices move on without being summed.
    mixer_.Skip(static_cast<size_t>(whole));
}

std::vector<std::string> NullAudioDevice::PlayedClips() const {
    std::vector<std::string> clips;
    for (const AudioEvent& event : events_) {
        if (event.kind == AudioEventKind::Play) clips.push_back(event.clipName);
    }
    return clips;
}

}  // namespace hs
