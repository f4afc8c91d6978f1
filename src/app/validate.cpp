#include "app/validate.h"

#include <cstdio>

#include "engine/anim/animator_controller.h"
#include "engine/content/content_setup.h"
#include "game/game_setup.h"
#include "game/register.h"

namespace hs::app {

int RunValidate(const Options& options) {
    std::string dir = options.validateDir.empty() ? options.ContentDir() : options.validateDir;
    auto errors = ValidateContent(
        dir, [dir](Engine& engine) { game::InstallGame(engine, {.contentDir = dir}); },
        game::CheckGameContent);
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
