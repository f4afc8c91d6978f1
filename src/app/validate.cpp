#include "app/validate.h"

#include <cstdio>
#include <filesystem>

#include "engine/anim/animator_controller.h"
#include "engine/content/content_setup.h"
#include "engine/platform/ad_config.h"
#include "engine/platform/app_info.h"
#include "game/game_setup.h"
#include "game/register.h"

namespace hs::app {

namespace {

// What the game reads besides templates and scenes, and the scenes it cannot start without.
void CheckStartFiles(const std::filesystem::path& dir, std::vector<std::string>& errors) {
    // The app loads the first, the loading screen the second; without either the game never
    // reaches play.
    for (const char* scene : {"Loading", "GameScene"}) {
        std::filesystem::path file = dir / "scenes" / (std::string(scene) + ".json");
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec))
            errors.push_back(file.string() + ": required scene is missing");
    }
    if (auto app = ReadAppInfo(dir / "config" / "app.json"); !app) errors.push_back(app.error());
    std::filesystem::path ads = dir / "config" / "ads.json";
    std::error_code ec;
    if (std::filesystem::exists(ads, ec))  // optional: without it the defaults apply
        if (auto read = ReadAdConfig(ads, AdConfig{}); !read) errors.push_back(read.error());
}

}  // namespace

int RunValidate(const Options& options) {
    std::string dir = options.validateDir.empty() ? options.ContentDir() : options.validateDir;
    auto errors = ValidateContent(
        dir, [dir](Engine& engine) { game::InstallGame(engine, {.contentDir = dir}); },
        game::CheckGameContent);
    if (std::filesystem::is_directory(dir)) CheckStartFiles(dir, errors);
    // Controllers no template names yet are checked too.
    for (auto& e : ValidateAnimatorControllers(dir)) errors.push_back(e);
    for (auto& e : errors) std::printf("%s\n", e.c_str());
    if (errors.empty()) {
        std::printf("content OK: %s\n", dir.c_str());
        return 0;
    }
    std::printf("%zu problem(s) in %s\n", errors.size(), dir.c_str());
    return 1;
}

}  // namespace hs::app
