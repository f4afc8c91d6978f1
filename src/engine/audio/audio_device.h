#pragma once
// The seam between the mixer and the outside world. The game talks to an AudioDevice; the desktop
// build opens an SdlAudioDevice (sdl_audio_device.h), tests and headless runs a NullAudioDevice,
// which records every request so that a test can assert the sounds by clip name.

#include <string>
#include <vector>

#include "engine/audio/audio_mixer.h"

namespace hs {

class AudioDevice;

/// Scoped, locked access to a device's mixer: the audio thread cannot mix while it lives.
/// Typical use is one call per statement: `device.Access()->Play(voice);`.
class [[nodiscard]] MixerAccess {
public:
    /// Locks the device.
    explicit MixerAccess(AudioDevice& device);
    /// Unlocks the device.
    ~MixerAccess();
    MixerAccess(const MixerAccess&) = delete;
    MixerAccess& operator=(const MixerAccess&) = delete;

    /// The mixer, for the lifetime of this access.
    AudioMixer* operator->() const { return mixer_; }
    /// The mixer, for the lifetime of this access.
    AudioMixer& operator*() const { return *mixer_; }

private:
    AudioDevice& device_;
    AudioMixer* mixer_;
};

/// An output that pulls its samples from an owned mixer.
class AudioDevice {
public:
    /// A device whose mixer ends in the given master bus; `seed` starts its jitter sequence.
    explicit AudioDevice(const MasterBusDesc& bus = {}, uint32_t seed = 1) : mixer_(bus, seed) {}
    virtual ~AudioDevice() = default;
    // the mixer's callbacks point back at the device, so a copy would talk to the original
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    /// Locked access to the mixer; every change from the game thread goes through it.
    MixerAccess Access() { return MixerAccess(*this); }
    /// Output channels (1 or 2).
    virtual int Channels() const = 0;
    /// Called once a game frame on the game thread with the frame's unscaled time; a device
    /// that nobody hears moves its voices on here.
    virtual void Update(double /*seconds*/) {}

protected:
    friend class MixerAccess;
    /// Keeps the audio thread out of the mixer.
    virtual void Lock() = 0;
    /// Lets the audio thread back in.
    virtual void Unlock() = 0;

    /// Mixes and drops `seconds` of audio; fractions of a frame carry over to the next call.
    void SkipSeconds(double seconds);

    /// The mixer this device plays; touched only under Lock or from the device's own callback.
    AudioMixer mixer_;

private:
    double carryFrames_ = 0.0;
};

/// Creation settings of the null device.
struct NullAudioDeviceDesc {
    /// Channels of rendered output (1 or 2).
    int channels = 2;
    /// The mixer's master bus.
    MasterBusDesc bus;
    /// Start of the mixer's jitter sequence.
    uint32_t jitterSeed = 1;
};

/// Plays to nowhere, records the requests and renders on demand through the same mixing path.
/// A headless game plays for as long as it is fed, so only recent requests are kept: at least
/// the last kKeptEvents.
class NullAudioDevice final : public AudioDevice {
public:
    static constexpr size_t kKeptEvents = 1024;
    /// Starts recording at once.
    explicit NullAudioDevice(const NullAudioDeviceDesc& desc = {});

    /// Output channels.
    int Channels() const override { return channels_; }

    /// Mixes `frames` frames and returns them (interleaved by Channels()).
    std::vector<float> Render(size_t frames);
    /// Mixes and drops `seconds` of audio, so that voices advance as on real hardware; fractions
    /// of a frame carry over, so 60 steps of 1/60 s advance exactly one second.
    void Advance(double seconds) { SkipSeconds(seconds); }
    /// Same as Advance: the null device keeps its voices in step with game frames.
    void Update(double seconds) override { Advance(seconds); }

    /// The kept requests, in order (every one while fewer than kKeptEvents were made).
    const std::vector<AudioEvent>& Events() const { return events_; }
    /// Clip names of the kept Play requests, in order.
    std::vector<std::string> PlayedClips() const;
    /// Forgets the recorded requests.
    void ClearEvents() { events_.clear(); }

protected:
    void Lock() override {}
    void Unlock() override {}

private:
    int channels_;
    std::vector<AudioEvent> events_;
    std::vector<float> discard_;
};

}  // namespace hs
