#include "engine/audio/sdl_audio_device.h"

#include <SDL.h>

#include <span>

namespace hs {

Result<std::unique_ptr<SdlAudioDevice>> SdlAudioDevice::Open(const SdlAudioDeviceDesc& desc) {
    if (desc.channels != 1 && desc.channels != 2) {
        return Fail("audio: channels must be 1 or 2, got " + std::to_string(desc.channels));
    }
    if (desc.bufferFrames < 64 || desc.bufferFrames > 16384) {
        return Fail("audio: buffer frames must be 64 to 16384, got " +
                    std::to_string(desc.bufferFrames));
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return Fail(std::string("audio: cannot start SDL audio: ") + SDL_GetError());
    }
    std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice());
    device->channels_ = desc.channels;

    SDL_AudioSpec want{};
    want.freq = kAudioSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(desc.channels);
    want.samples = static_cast<Uint16>(desc.bufferFrames);
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = device.get();
    SDL_AudioSpec have{};
    // no allowed changes: SDL converts rate, format and channels for us, so the mixer always
    // sees 48 kHz float in the layout it asked for
    const char* name = desc.deviceName.empty() ? nullptr : desc.deviceName.c_str();
    device->deviceId_ = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    if (device->deviceId_ == 0) {
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return Fail("audio: cannot open output device" +
                    (desc.deviceName.empty() ? std::string() : " \"" + desc.deviceName + "\"") +
                    ": " + reason);
    }
    SDL_PauseAudioDevice(device->deviceId_, 0);
    return device;
}

SdlAudioDevice::~SdlAudioDevice() {
    if (deviceId_ == 0) return;
    SDL_CloseAudioDevice(deviceId_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string SdlAudioDevice::DriverName() const {
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver ? driver : "";
}

void SdlAudioDevice::Lock() {
    SDL_LockAudioDevice(deviceId_);
}

void SdlAudioDevice::Unlock() {
    SDL_UnlockAudioDevice(deviceId_);
}

void SdlAudioDevice::Callback(void* self, uint8_t* stream, int bytes) {
    auto* device = static_cast<SdlAudioDevice*>(self);
    // SDL holds the device lock here, so the mixer is ours for the duration of the call
    std::span<float> out(reinterpret_cast<float*>(stream),
                         static_cast<size_t>(bytes) / sizeof(float));
    device->mixer_.Mix(out, device->channels_);
}

}  // namespace hs
