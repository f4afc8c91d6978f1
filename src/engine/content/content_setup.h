#pragma once
// Wiring the content layer into an engine: the asset registry with the template loader, the
// component registry and the scene loader; and the content check behind `hopscape --validate`.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace hs {

class ComponentRegistry;
class Assets;

/// Installs Assets (rooted at contentRoot), ComponentRegistry and the scene loader; returns the
/// component registry so callers can register their types.
ComponentRegistry& InstallContent(Engine& engine, const std::filesystem::path& contentRoot);

/// Scenes are read from <content>/scenes/<name>.json.
class ContentSceneLoader final : public SceneLoader {
public:
    ContentSceneLoader(Engine& engine, std::filesystem::path contentRoot);
    Result<std::shared_ptr<const void>> Prepare(const std::string& name) const override;
    Status Build(const std::shared_ptr<const void>& prepared, Scene& scene) override;

private:
    Engine& engine_;
    std::filesystem::path root_;
};

/// Extra checks on a fully built content set (the game's own invariants).
using ContentCheck = std::function<void(Engine& engine, std::vector<std::string>& errors)>;

/// Builds every template and scene under contentRoot without running any lifecycle and returns
/// one line per problem. setup installs the asset loaders and component types.
std::vector<std::string> ValidateContent(const std::filesystem::path& contentRoot,
                                         const std::function<void(Engine&)>& setup,
                                         const ContentCheck& extraCheck = nullptr);

}  // namespace hs
