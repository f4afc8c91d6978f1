#pragma once
// Named assets: each asset type has a loader (meshes, materials, clips, templates...); loaded
// assets are cached and shared. Names are what content writes, e.g. "level/coin".
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "engine/core/asset.h"
#include "engine/core/result.h"

namespace hs {

/// Loads and caches assets by type and name.
class Assets {
public:
    using Loader = std::function<Result<std::shared_ptr<const Asset>>(const std::string& name)>;

    explicit Assets(std::filesystem::path contentRoot) : root_(std::move(contentRoot)) {}

    /// The content folder every asset path is relative to.
    const std::filesystem::path& Root() const { return root_; }

    /// Installs the loader of an asset type, with a label for messages ("mesh", "template").
    template <class T>
    void SetLoader(std::string label, std::function<Result<AssetRef<T>>(const std::string&)> load) {
        loaders_[typeid(T)] = {
            std::move(label), [load](const std::string& n) -> Result<std::shared_ptr<const Asset>> {
                auto r = load(n);
                if (!r) return Error{r.error()};
                return std::shared_ptr<const Asset>(r.value());
            }};
    }
    /// Adds an asset directly (built-ins and tests).
    template <class T>
    void Add(std::string name, std::shared_ptr<T> asset) {
        asset->name = name;
        cache_[typeid(T)][std::move(name)] = std::move(asset);
    }
    /// True for a name that stays inside the content folder: relative, without ".." steps.
    static bool IsSafeName(std::string_view name);
    /// Finds or loads an asset; an error names what was missing. Names that could reach outside
    /// the content folder are refused before any loader sees them.
    Result<std::shared_ptr<const Asset>> Find(std::type_index type, const std::string& name);
    template <class T>
    Result<AssetRef<T>> Find(const std::string& name) {
        auto r = Find(typeid(T), name);
        if (!r) return Error{r.error()};
        auto typed = std::dynamic_pointer_cast<const T>(r.value());
        if (!typed) return Error{"asset '" + name + "' has another type"};
        return typed;
    }
    /// Finds or loads; nullptr (with one log line) when it fails.
    template <class T>
    AssetRef<T> Get(const std::string& name) {
        auto r = Find<T>(name);
        return r ? r.value() : nullptr;
    }
    /// The label of an asset type's loader, or "asset".
    std::string Label(std::type_index type) const;

private:
    struct Entry {
        std::string label;
        Loader load;
    };
    std::filesystem::path root_;
    std::unordered_map<std::type_index, Entry> loaders_;
    // Hashed by name without copying it: building a map looks up thousands of names.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Named =
        std::unordered_map<std::string, std::shared_ptr<const Asset>, NameHash, std::equal_to<>>;
    std::unordered_map<std::type_index, Named> cache_;
};

}  // namespace hs
