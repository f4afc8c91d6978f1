#pragma once
// The hardware output: an SDL audio device whose callback pulls from the mixer. The callback and
// MixerAccess take the same mutex, so the game thread and the audio thread never touch the mixer
// at once.
//
// Opening a device can take a tenth of a second (ALSA probes its cards), so the game opens it in
// the background: the mixer takes requests at once and its voices wait until the device runs.
// A device that never opens reports why on the game thread and then plays silently, moving its
// voices on with the game's frames as the null device does.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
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

/// How far a device opened in the background has got.
enum class AudioDeviceState { Opening, Open, Failed };

/// Plays the mix on the sound card through SDL.
class SdlAudioDevice final : public AudioDevice {
public:
    /// Initialises SDL audio if needed, opens the device and starts it; fails with SDL's reason.
    static Result<std::unique_ptr<SdlAudioDevice>> Open(const SdlAudioDeviceDesc& desc = {});
    /// Checks the settings and returns at once while a worker thread opens the device; fails
    /// only on bad settings. SDL video is never touched from the worker.
    static Result<std::unique_ptr<SdlAudioDevice>> OpenInBackground(
        const SdlAudioDeviceDesc& desc = {});
    /// Waits for a background opening, then closes the device and releases SDL audio.
    ~SdlAudioDevice() override;

    /// Output channels.
    int Channels() const override { return channels_; }
    /// Where the opening stands.
    AudioDeviceState State() const { return state_.load(std::memory_order_acquire); }
    /// Waits until the opening has succeeded or failed.
    AudioDeviceState WaitUntilOpened();
    /// SDL's reason once the opening failed, else empty.
    std::string FailureReason() const;
    /// Reports a failed opening once; after it, moves the voices on silently.
    void Update(double seconds) override;
    /// Name of the SDL audio driver in use (e.g. "pulseaudio", "dummy"); empty until open.
    std::string DriverName() const;

protected:
    void Lock() override { mixerMutex_.lock(); }
    void Unlock() override { mixerMutex_.unlock(); }

private:
    explicit SdlAudioDevice(const SdlAudioDeviceDesc& desc)
        : desc_(desc), channels_(desc.channels) {}
    static Status CheckDesc(const SdlAudioDeviceDesc& desc);
    // Runs on whichever thread opens the device; publishes the outcome through state_.
    void OpenNow();
    static void Callback(void* self, uint8_t* stream, int bytes);
    // Waits for the opening thread, if one runs.
    void JoinOpener();
    // Logs a failed opening once, on the game thread.
    void ReportFailure();

    SdlAudioDeviceDesc desc_;
    int channels_ = 2;
    std::mutex mixerMutex_;
    void* opener_ = nullptr;  // the SDL thread opening the device, until joined
    std::atomic<AudioDeviceState> state_{AudioDeviceState::Opening};
    // written by the opener before state_ leaves Opening, read only after
    uint32_t deviceId_ = 0;
    std::string failure_;
    bool failureReported_ = false;
};

}  // namespace hs
