#include "engine/audio/sound_library.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/audio/synthesizer.h"
#include "engine/core/log.h"

namespace hs {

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
        Add(RenderClip(recipe.value(), std::move(name)));
        return {};
    }
    // A minute of music takes a tenth of a second or more to make and a dozen megabytes to keep:
    // it is made when it first plays, and only the track that plays is kept.
    AudioClip clip(name);
    clip.playback = recipe.value().playback;
    const size_t frames = ClipFrames(recipe.value());
    clip.deferred = std::make_shared<DeferredSamples>(
        [recipe = std::move(recipe).value(), name] { return RenderClip(recipe, name).samples; },
        frames, musicTurn_);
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
