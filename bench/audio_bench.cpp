// Cost of the audio layer: one device callback's worth of mixing, and synthesizing the shipped
// sounds at start-up.

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "engine/audio/audio_device.h"
#include "engine/audio/sound_library.h"
#include "engine/audio/synthesizer.h"

namespace {

constexpr const char* kSounds = HOPSCAPE_SOURCE_DIR "/content/sounds";

// The game's five sources all busy, looping, into a 1024-frame stereo buffer.
void BM_MixFiveVoices(benchmark::State& state) {
    hs::NullAudioDevice device{{.channels = 2}};
    hs::AudioMixer& mixer = *device.Access();
    auto clip = std::make_shared<const hs::AudioClip>(
        hs::AudioClip("noise", std::vector<float>(48000, 0.1f)));
    for (int i = 0; i < 5; ++i) mixer.Play(mixer.CreateVoice({.clip = clip, .loop = true}));
    std::vector<float> out(2 * 1024);
    for (auto _ : state) {
        mixer.Mix(out, 2);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_MixFiveVoices);

// A map's track, made on a worker when it first plays; the music waits silently that long.
void BM_SynthesizeMusic(benchmark::State& state) {
    std::ifstream in(std::string(kSounds) + "/music_map0.json");
    std::stringstream text;
    text << in.rdbuf();
    for (auto _ : state) {
        auto clip = hs::SynthesizeClip(text.str(), "music_map0", "music_map0.json");
        benchmark::DoNotOptimize(clip);
    }
}
BENCHMARK(BM_SynthesizeMusic)->Unit(benchmark::kMillisecond);

void BM_LoadAllSounds(benchmark::State& state) {
    for (auto _ : state) {
        auto library = hs::SoundLibrary::LoadFolder(kSounds);
        benchmark::DoNotOptimize(library);
    }
}
BENCHMARK(BM_LoadAllSounds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
