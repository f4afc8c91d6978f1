#include "game/game_setup.h"

#include <filesystem>

#include "engine/anim/anim_setup.h"
#include "engine/audio/audio_setup.h"
#include "engine/camera/camera_setup.h"
#include "engine/content/component_registry.h"
#include "engine/content/content_setup.h"
#include "engine/core/engine.h"
#include "engine/physics/physics_setup.h"
#include "engine/platform/app_info.h"
#include "engine/platform/pause.h"
#include "engine/platform/platform_setup.h"
#include "engine/platform/vibrator.h"
#include "engine/render/render_setup.h"
#include "engine/store/memory_store.h"
#include "engine/ui/ui_setup.h"
#include "game/course/course_templates.h"
#include "game/flow/data_game.h"
#include "game/register.h"
#include "game/services/control_vibrate.h"

namespace hs::game {

std::string DefaultContentDir() {
    namespace fs = std::filesystem;
    // With an error code the call reports a failed link read instead of throwing, so a system
    // without /proc falls through to the source tree.
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && fs::is_directory(exe.parent_path() / "content"))
        return (exe.parent_path() / "content").string();
    return std::string(HOPSCAPE_SOURCE_DIR) + "/content";
}

void InstallGame(Engine& engine, GameSetup setup) {
    std::string content = setup.contentDir.empty() ? DefaultContentDir() : setup.contentDir;
    // The registry belongs to the installed content; the reference is kept because the game's own
    // types are added further down.
    ComponentRegistry& registry = InstallContent(engine, content);
    InstallCourseTemplates(engine, content);
    // Each engine module registers its own component types as it installs.
    InstallAnim(engine);
    InstallRenderAssets(engine);
    InstallPhysics(engine);
    InstallCameras(engine);
    InstallPause(engine);
    InstallUi(engine);
    InstallAudio(engine, {.useSdlDevice = setup.realAudio,
                          .soundFolder = content + "/sounds",
                          .synthesize = setup.synthesizeSounds});
    // An empty dataDir becomes nullopt, so no path is built from an empty string.
    InstallLocalSdks(
        engine,
        {.contentDir = content,
         .dataDir = setup.dataDir.empty() ? std::nullopt
                                          : std::optional<std::filesystem::path>(setup.dataDir)});
    RegisterGameComponents(registry);
    if (!setup.store) setup.store = std::make_unique<MemoryStore>();
    // The move empties setup.store, so later steps must reach the store through the engine.
    engine.SetService<KeyValueStore>(std::move(setup.store));
    InstallDataGame(engine);
    // No motor until the input module hands over a game-pad rumble.
    engine.SetService<Vibrator>(std::make_unique<NullVibrator>());
    ControlVibrate::Attach(engine);
    engine.SetService(std::make_unique<AppInfo>(LoadAppInfo(content)));
    if (!setup.urlOpener) setup.urlOpener = std::make_unique<RecordingUrlOpener>();
    engine.SetService<UrlOpener>(std::move(setup.urlOpener));
}

}  // namespace hs::game
