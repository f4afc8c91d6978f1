#pragma once
// The hardware output: an SDL audio device whose callback pulls from the mixer. SDL holds the
// device lock while it runs the callback, and MixerAccess takes the same lock, so the game thread
// and the audio thread never touch the mixer at once.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/audio_device.h"
#include "engine/core/result.h"

namespace hs {

/// Creation settings of the SDL device.
struct SdlAudioDeviceDesc {
    /// Output channels wanted (1 or 2); SDL converts if the hardware has more.
    int channels = 2;
    /// Frames per callback; smaller means lower latency and more callbacks.
    int bufferFrames = 1024;
    /// Output device by name; empty for the system default.
    std::string deviceName;
};

/// Plays the mix on the sound card through SDL.
class SdlAudioDevice final : public AudioDevice {
public:
    /// Initialises SDL audio if needed, opens the device and starts it; fails with SDL's reason.
    static Result<std::unique_ptr<SdlAudioDevice>> Open(const SdlAudioDeviceDesc& desc = {});
    /// Closes the device and releases SDL audio.
    ~SdlAudioDevice() override;

    /// Output channels.
    int Channels() const override { return channels_; }
    /// Name of the SDL audio driver in use (e.g. "pulseaudio", "dummy").
    std::string DriverName() const;

protected:
    void Lock() override;
    void Unlock() override;

private:
    SdlAudioDevice() = default;
    static void Callback(void* self, uint8_t* stream, int bytes);

    uint32_t deviceId_ = 0;
    int channels_ = 2;
};

}  // namespace hs
