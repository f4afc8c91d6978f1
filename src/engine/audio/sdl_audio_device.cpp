#include "engine/audio/sdl_audio_device.h"

#include <SDL.h>

#include <span>

#include "engine/core/log.h"

namespace hs {

Status SdlAudioDevice::CheckDesc(const SdlAudioDeviceDesc& desc) {
    if (desc.channels != 1 && desc.channels != 2) {
        return Fail("audio: channels must be 1 or 2, got " + std::to_string(desc.channels));
    }
    if (desc.bufferFrames < 64 || desc.bufferFrames > 16384) {
        return Fail("audio: buffer frames must be 64 to 16384, got " +
                    std::to_string(desc.bufferFrames));
    }
    return {};
}

Result<std::unique_ptr<SdlAudioDevice>> SdlAudioDevice::Open(const SdlAudioDeviceDesc& desc) {
    if (Status ok = CheckDesc(desc); !ok) return Fail(ok.error());
    std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(desc));
    device->OpenNow();
    if (device->State() == AudioDeviceState::Failed) {
        device->failureReported_ = true;  // the caller gets the reason instead of the log
        return Fail(device->failure_);
    }
    return device;
}

Result<std::unique_ptr<SdlAudioDevice>> SdlAudioDevice::OpenInBackground(
    const SdlAudioDeviceDesc& desc) {
    if (Status ok = CheckDesc(desc); !ok) return Fail(ok.error());
    std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(desc));
    // An SDL thread, not a std::thread: SDL frees its per-thread error text only on its own.
    auto run = [](void* self) {
        static_cast<SdlAudioDevice*>(self)->OpenNow();
        return 0;
    };
    device->opener_ = SDL_CreateThread(run, "audio-open", device.get());
    if (device->opener_ == nullptr) device->OpenNow();  // no thread to be had: open here
    return device;
}

void SdlAudioDevice::OpenNow() {
    auto fail = [this](std::string reason) {
        failure_ = std::move(reason);
        state_.store(AudioDeviceState::Failed, std::memory_order_release);
    };
    // Only the audio subsystem starts here; video stays on the game thread.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return fail(std::string("audio: cannot start SDL audio: ") + SDL_GetError());
    }
    SDL_AudioSpec want{};
    want.freq = kAudioSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(desc_.channels);
    want.samples = static_cast<Uint16>(desc_.bufferFrames);
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // no allowed changes: SDL converts rate, format and channels for us, so the mixer always
    // sees 48 kHz float in the layout it asked for
    const char* name = desc_.deviceName.empty() ? nullptr : desc_.deviceName.c_str();
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    if (id == 0) {
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail("audio: cannot open output device" +
                    (desc_.deviceName.empty() ? std::string() : " \"" + desc_.deviceName + "\"") +
                    ": " + reason);
    }
    deviceId_ = id;
    state_.store(AudioDeviceState::Open, std::memory_order_release);
    SDL_PauseAudioDevice(id, 0);
}

void SdlAudioDevice::JoinOpener() {
    if (opener_ == nullptr) return;
    SDL_WaitThread(static_cast<SDL_Thread*>(opener_), nullptr);
    opener_ = nullptr;
}

SdlAudioDevice::~SdlAudioDevice() {
    JoinOpener();
    ReportFailure();  // a run too short to see it in Update still leaves the reason in the log
    if (deviceId_ == 0) return;
    SDL_CloseAudioDevice(deviceId_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioDeviceState SdlAudioDevice::WaitUntilOpened() {
    JoinOpener();
    return State();
}

std::string SdlAudioDevice::FailureReason() const {
    return State() == AudioDeviceState::Failed ? failure_ : std::string();
}

void SdlAudioDevice::ReportFailure() {
    if (State() != AudioDeviceState::Failed) return;
    LogOnce(failureReported_, LogLevel::Warn,
            fmt::format("no sound device ({}); playing silently", failure_));
}

void SdlAudioDevice::Update(double seconds) {
    if (State() != AudioDeviceState::Failed) return;
    ReportFailure();
    // No audio thread pulls from the mixer: move the voices on so one-shots still end.
    SkipSeconds(seconds);
}

std::string SdlAudioDevice::DriverName() const {
    if (State() != AudioDeviceState::Open) return "";
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver ? driver : "";
}

void SdlAudioDevice::Callback(void* self, uint8_t* stream, int bytes) {
    auto* device = static_cast<SdlAudioDevice*>(self);
    std::lock_guard lock(device->mixerMutex_);
    std::span<float> out(reinterpret_cast<float*>(stream),
                         static_cast<size_t>(bytes) / sizeof(float));
    device->mixer_.Mix(out, device->channels_);
}

}  // namespace hs
