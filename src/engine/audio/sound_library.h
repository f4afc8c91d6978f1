#pragma once
// The game's clips by name, synthesized from a folder of recipes at start-up.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/result.h"

namespace hs {

/// Named, shared clips.
class SoundLibrary {
public:
    /// Synthesizes every *.json recipe in `folder`; the clip name is the file name without its
    /// extension. Fails with one line per bad recipe (file, JSON path, what was expected).
    static Result<SoundLibrary> LoadFolder(const std::filesystem::path& folder);

    /// Synthesizes one recipe file and adds it under its file name; fails on a bad recipe.
    Status LoadFile(const std::filesystem::path& file);
    /// Adds or replaces a clip under its own name.
    void Add(AudioClip clip);

    /// The clip of that name, or none (logged once per missing name, since content named it).
    ClipRef Find(std::string_view name) const;
    /// True when a clip of that name exists.
    bool Contains(std::string_view name) const;
    /// All clip names, sorted.
    std::vector<std::string> Names() const;
    /// Number of clips.
    size_t Size() const { return clips_.size(); }

private:
    std::map<std::string, ClipRef, std::less<>> clips_;
    // The library's music tracks find their levels one at a time.
    std::shared_ptr<std::mutex> musicTurn_ = std::make_shared<std::mutex>();
    mutable std::set<std::string, std::less<>> warnedMissing_;
};

}  // namespace hs
