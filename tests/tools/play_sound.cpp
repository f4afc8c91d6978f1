// Plays a named clip through the sound card so that a person can listen to a recipe, or writes
// clips to WAV files for inspection with other audio tools.
//
//   play_sound audioClipCoin                 play a clip of content/sounds
//   play_sound path/to/recipe.json           play one recipe file
//   play_sound --loop 10 music               play looping for 10 seconds
//   play_sound --wav coin.wav audioClipCoin  write a 32-bit float mono WAV instead of playing
//   play_sound --wav-dir /tmp/sounds         write every clip of the folder as NAME.wav
//   play_sound --list                        list the clips with length and peak
//   play_sound --loudness                    list the clips' loudness, true peak and what a
//                                            400 Hz high-pass (a phone speaker) takes away
//   play_sound --scene death --wav death.wav mix a scene of the game through the master bus
//                                            (death, all, win, coins, minute) and measure it

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/loudness_meter.h"
#include "engine/audio/sdl_audio_device.h"
#include "engine/audio/sound_library.h"

namespace {

struct Options {
    std::string folder = HOPSCAPE_SOURCE_DIR "/content/sounds";
    std::string clip;
    std::string wav;
    std::string wavDir;
    double loopSeconds = 0.0;
    bool list = false;
    bool loudness = false;
    std::string scene;
};

// Loudness as a phone speaker plays it: two 400 Hz high-pass sections, 24 dB per octave.
std::vector<float> PhoneSpeaker(const std::vector<float>& samples) {
    hs::Biquad a = hs::Biquad::HighPass(400.0), b = hs::Biquad::HighPass(400.0);
    std::vector<float> out;
    for (float s : samples) out.push_back(static_cast<float>(b.Run(a.Run(s))));
    return out;
}

void PrintLoudness(const hs::AudioClip& clip) {
    const bool loop = clip.name == "music" || clip.name.starts_with("music_") ||
                      clip.name == "audioClipRun" || clip.name == "audioClipSwim" ||
                      clip.name == "audioClipClimb";
    const hs::LoudnessFigures f = hs::MeasureLoudness(clip.AllSamples(), loop);
    const hs::LoudnessFigures phone = hs::MeasureLoudness(PhoneSpeaker(clip.AllSamples()), loop);
    const double level = loop ? f.integrated : f.momentaryMax;
    const double phoneLevel = loop ? phone.integrated : phone.momentaryMax;
    std::printf("%-26s %6.2f s  M max %6.1f  I %6.1f LUFS  TP %5.1f dBTP  phone loss %5.1f dB\n",
                clip.name.c_str(), clip.Length(), f.momentaryMax, f.integrated, f.truePeak,
                level - phoneLevel);
}

template <class T>
void Put(std::ofstream& out, T value) {
    out.write(reinterpret_cast<const char*>(&value), sizeof(value));
}

bool WriteWav(const hs::AudioClip& clip, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    const std::vector<float> samples = clip.AllSamples();
    const auto bytes = static_cast<uint32_t>(samples.size() * sizeof(float));
    out.write("RIFF", 4);
    Put<uint32_t>(out, 38 + bytes);
    out.write("WAVEfmt ", 8);
    Put<uint32_t>(out, 18);  // float data wants the extended format chunk, here with no extension
    Put<uint16_t>(out, 3);   // IEEE float
    Put<uint16_t>(out, 1);
    Put<uint32_t>(out, hs::kAudioSampleRate);
    Put<uint32_t>(out, hs::kAudioSampleRate * sizeof(float));
    Put<uint16_t>(out, sizeof(float));
    Put<uint16_t>(out, 32);
    Put<uint16_t>(out, 0);
    out.write("data", 4);
    Put<uint32_t>(out, bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
    return static_cast<bool>(out);
}

// A scene of the game: sources at the game's volumes, mixed to mono through the master bus.
class Scene {
public:
    explicit Scene(const hs::SoundLibrary& library) : library_(library) {}
    hs::VoiceId Source(const char* clip, float volume, bool loop = false) {
        const hs::ClipRef found = library_.Find(clip);
        if (found && found->deferred) held_.push_back(found->deferred->Get());
        return mixer().CreateVoice({.clip = found, .loop = loop, .volume = volume});
    }
    void Play(hs::VoiceId voice) { mixer().Play(voice); }
    void Run(double seconds) {
        const auto frames = static_cast<size_t>(seconds * hs::kAudioSampleRate);
        for (size_t done = 0; done < frames; done += 1024) {
            const std::vector<float> block = device_.Render(std::min<size_t>(1024, frames - done));
            out.insert(out.end(), block.begin(), block.end());
        }
    }
    hs::AudioMixer& mixer() { return *device_.Access(); }
    std::vector<float> out;

private:
    const hs::SoundLibrary& library_;
    hs::NullAudioDevice device_{{.channels = 1}};
    std::vector<hs::DeferredSamples::Samples> held_;
};

bool RenderScene(const hs::SoundLibrary& library, const std::string& name, Scene& scene) {
    const hs::VoiceId music =
        scene.Source(name == "minute" ? "music_map0" : "music_map1", 1.0f, true);
    scene.Play(music);
    scene.Run(1.0);
    if (name == "death") {  // three parts land at once, two and two more a third of a second on
        scene.Play(scene.Source("audioClipDie", 0.5f));
        std::vector<hs::VoiceId> parts;
        for (int i = 0; i < 7; ++i) parts.push_back(scene.Source("audioClipPartImpact", 0.6f));
        for (int i = 0; i < 3; ++i) scene.Play(parts[i]);
        scene.Run(0.317);
        for (int i = 3; i < 5; ++i) scene.Play(parts[i]);
        scene.Run(0.016);
        for (int i = 5; i < 7; ++i) scene.Play(parts[i]);
        scene.Run(2.0);
    } else if (name == "all") {
        scene.Play(scene.Source("audioClipRun", 0.5f, true));
        for (const char* clip : {"audioClipBayGau", "audioClipWin", "audioClipSlideDoor"})
            scene.Play(scene.Source(clip, 1.0f));
        scene.Play(scene.Source("audioClipPartImpact", 0.6f));
        scene.Run(3.0);
    } else if (name == "win") {  // the box completes the stage: collect and win in one frame
        hs::AudioMixer& mixer = scene.mixer();
        const hs::VoiceId game = scene.Source("audioClipCollectMission", 1.0f);
        scene.Play(game);
        mixer.SetClip(game, library.Find("audioClipWin"));
        scene.Play(game);
        scene.Run(2.5);
        mixer.SetClip(game, library.Find("audioClipPopupWin"));
        scene.Play(game);
        scene.Run(4.0);
    } else if (name == "coins") {  // a row of coins picked up 60 ms apart
        const hs::VoiceId game = scene.Source("audioClipCoin", 1.0f);
        for (int i = 0; i < 8; ++i) {
            scene.Play(game);
            scene.Run(0.06);
        }
        scene.Run(1.0);
    } else if (name == "minute") {  // footsteps, a pick-up or a jump every two seconds
        scene.Play(scene.Source("audioClipRun", 0.5f, true));
        const hs::VoiceId game = scene.Source("audioClipCoin", 1.0f);
        const hs::VoiceId character = scene.Source("audioClipJump", 0.5f);
        for (int i = 0; i < 30; ++i) {
            scene.Play(i % 2 ? character : game);
            scene.Run(2.0);
        }
    } else {
        return false;
    }
    return true;
}

int Play(const hs::ClipRef& clip, double loopSeconds) {
    auto opened = hs::SdlAudioDevice::Open();
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().c_str());
        return 1;
    }
    hs::SdlAudioDevice& device = *opened.value();
    const hs::VoiceId voice =
        device.Access()->CreateVoice({.name = "play_sound", .clip = clip, .loop = loopSeconds > 0});
    device.Access()->Play(voice);
    std::printf("playing %s (%.2f s) on %s\n", clip->name.c_str(), clip->Length(),
                device.DriverName().c_str());
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::duration<double>(loopSeconds);
    while (loopSeconds > 0 ? Clock::now() < until : device.Access()->IsPlaying(voice)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // let the last buffer reach the speakers
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return 0;
}

bool ParseArgs(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--folder" && hasValue) {
            options.folder = argv[++i];
        } else if (arg == "--wav" && hasValue) {
            options.wav = argv[++i];
        } else if (arg == "--wav-dir" && hasValue) {
            options.wavDir = argv[++i];
        } else if (arg == "--loop" && hasValue) {
            options.loopSeconds = std::atof(argv[++i]);
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg == "--scene" && hasValue) {
            options.scene = argv[++i];
        } else if (arg == "--loudness") {
            options.loudness = true;
        } else if (arg.starts_with("--") || !options.clip.empty()) {
            return false;
        } else {
            options.clip = arg;
        }
    }
    return options.list || options.loudness || !options.scene.empty() || !options.wavDir.empty() ||
           !options.clip.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseArgs(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: play_sound [--folder DIR] [--loop SECONDS] [--wav FILE] CLIP|RECIPE.json\n"
            "       play_sound [--folder DIR] --list | --loudness | --wav-dir DIR\n");
        return 2;
    }
    hs::SoundLibrary library;
    if (options.clip.ends_with(".json")) {
        if (auto loaded = library.LoadFile(options.clip); !loaded) {
            std::fprintf(stderr, "%s\n", loaded.error().c_str());
            return 1;
        }
        options.clip = std::filesystem::path(options.clip).stem().string();
    } else {
        auto loaded = hs::SoundLibrary::LoadFolder(options.folder);
        if (!loaded) {
            std::fprintf(stderr, "%s\n", loaded.error().c_str());
            return 1;
        }
        library = std::move(loaded).value();
    }
    if (!options.scene.empty()) {
        Scene scene(library);
        if (!RenderScene(library, options.scene, scene)) {
            std::fprintf(stderr, "no scene \"%s\" (death, all, win, coins, minute)\n",
                         options.scene.c_str());
            return 2;
        }
        const hs::LoudnessFigures f = hs::MeasureLoudness(scene.out);
        std::printf("%-8s M max %6.1f  I %6.1f LUFS  TP %5.1f dBTP  limiter down %.1f dB at most\n",
                    options.scene.c_str(), f.momentaryMax, f.integrated, f.truePeak,
                    scene.mixer().Bus().DeepestReductionDb());
        if (options.wav.empty()) return 0;
        return WriteWav(hs::AudioClip(options.scene, scene.out), options.wav) ? 0 : 1;
    }
    if (options.loudness) {
        for (const std::string& name : library.Names()) PrintLoudness(*library.Find(name));
        return 0;
    }
    if (options.list || !options.wavDir.empty()) {
        for (const std::string& name : library.Names()) {
            const hs::ClipRef clip = library.Find(name);
            const hs::SampleStats stats = hs::MeasureSamples(clip->AllSamples());
            std::printf("%-26s %6.2f s  peak %.3f  rms %.3f  dc %+.5f\n", name.c_str(),
                        clip->Length(), stats.peak, stats.rms, stats.mean);
            if (!options.wavDir.empty() && !WriteWav(*clip, options.wavDir + "/" + name + ".wav")) {
                std::fprintf(stderr, "cannot write %s/%s.wav\n", options.wavDir.c_str(),
                             name.c_str());
                return 1;
            }
        }
        return 0;
    }
    if (!library.Contains(options.clip)) {
        std::fprintf(stderr, "no clip \"%s\" in %s (--list shows the names)\n",
                     options.clip.c_str(), options.folder.c_str());
        return 1;
    }
    const hs::ClipRef clip = library.Find(options.clip);
    if (!options.wav.empty()) return WriteWav(*clip, options.wav) ? 0 : 1;
    return Play(clip, options.loopSeconds);
}
