#include "engine/audio/sound_library.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "engine/audio/synthesizer.h"
#include "engine/core/log.h"
#include "engine/core/tasks.h"

namespace hs {
namespace {

// A music recipe's samples as they are made.
class RecipeSource : public SampleSource {
public:
    RecipeSource(std::shared_ptr<const ClipRecipe> recipe, ClipLevel level)
        : stream_(std::move(recipe), level) {}
    void Read(std::span<float> out) override { stream_.Read(out); }

private:
    ClipStream stream_;
};

// Finds a track's level at low priority: it is wanted soon, not at the cost of the frames the
// game is drawing (the play's own worker, which feeds the mixer, keeps its priority).
ClipLevel FindLevelQuietly(const ClipRecipe& recipe) {
    if constexpr (!kThreadsAvailable) {
        return FindClipLevel(recipe);
    } else {
        ClipLevel found;
        std::thread([&] {
            SDL_SetThreadPriority(SDL_THREAD_PRIORITY_LOW);
            found = FindClipLevel(recipe);
        }).join();
        return found;
    }
}

// A track's level, found when it first plays.
struct FoundLevel {
    std::mutex mutex;
    std::optional<ClipLevel> level;
};

}  // namespace

Result<SoundLibrary> SoundLibrary::LoadFolder(const std::filesystem::path& folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        return Fail(folder.string() + ": expected a folder of sound recipes");
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") {
            files.push_back(entry.path());
        }
    }
    if (error) return Fail(folder.string() + ": cannot list the folder: " + error.message());
    // sorted, so errors and rendering come in the same order on every machine
    std::sort(files.begin(), files.end());

    SoundLibrary library;
    std::string errors;
    for (const auto& file : files) {
        if (Status loaded = library.LoadFile(file); !loaded) {
            errors += (errors.empty() ? "" : "\n") + loaded.error();
        }
    }
    if (!errors.empty()) return Fail(errors);
    return library;
}

Status SoundLibrary::LoadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Fail(file.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    Result<ClipRecipe> recipe = ParseClipRecipeText(text.str(), file.string());
    if (!recipe) return Fail(recipe.error());
    std::string name = file.stem().string();
    if (recipe.value().playback.role != ClipRole::Music) {
        // effects are kept as 16-bit values: half the memory, and inaudibly different
        AudioClip clip = RenderClip(recipe.value(), std::move(name));
        const std::vector<float> floats = std::move(clip.samples);  // freed once converted
        clip.kept.reserve(floats.size());
        for (float s : floats) clip.kept.push_back(ToKept(s));
        Add(std::move(clip));
        return {};
    }
    // A minute of music takes a tenth of a second or more to make and 6-7 MB to keep as 16-bit
    // values: it is made as it plays, a piece at a time just ahead of the mixer. Its level is
    // found by hearing it once (in pieces too) when it first plays, and kept.
    AudioClip clip(name);
    clip.playback = recipe.value().playback;
    const size_t frames = ClipFrames(recipe.value());
    if constexpr (!kThreadsAvailable) {
        // Without threads the level would be found on the frame's thread, several passes over
        // the track: one whole render there stalls the game far less.
        clip.deferred = std::make_shared<DeferredSamples>(
            [recipe = std::move(recipe).value(), name] { return RenderClip(recipe, name).samples; },
            frames, musicTurn_);
        Add(std::move(clip));
        return {};
    }
    auto shared = std::make_shared<const ClipRecipe>(std::move(recipe).value());
    auto level = std::make_shared<FoundLevel>();
    clip.streamed = std::make_shared<StreamedSamples>(
        [shared, level, turn = musicTurn_]() -> std::unique_ptr<SampleSource> {
            ClipLevel found;
            {
                std::lock_guard lock(level->mutex);
                if (!level->level) {
                    // one track's level at a time: each takes a few passes over the track
                    std::lock_guard one(*turn);
                    level->level = FindLevelQuietly(*shared);
                }
                found = *level->level;
            }
            return std::make_unique<RecipeSource>(shared, found);
        },
        frames);
    Add(std::move(clip));
    return {};
}

void SoundLibrary::Add(AudioClip clip) {
    std::string name = clip.name;
    clips_[std::move(name)] = std::make_shared<const AudioClip>(std::move(clip));
}

ClipRef SoundLibrary::Find(std::string_view name) const {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second;
    LogOnce(warnedMissing_, name, LogLevel::Warn,
            fmt::format("audio: no clip named \"{}\"; it plays as silence", name));
    return nullptr;
}

bool SoundLibrary::Contains(std::string_view name) const {
    return clips_.contains(name);
}

std::vector<std::string> SoundLibrary::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, clip] : clips_) names.push_back(name);
    return names;
}

}  // namespace hs
