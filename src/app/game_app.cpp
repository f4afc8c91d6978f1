#include "app/game_app.h"

#include <cstdio>

#include "app/app_common.h"
#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/window.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "game/game_setup.h"

namespace hs::app {

int RunDesktop(const Options& options) {
    auto dataDir = PrepareDataDir(options.dataDir);
    if (!dataDir) {
        std::fprintf(stderr, "hopscape: %s\n", dataDir.error().c_str());
        return 1;
    }
    auto window = Window::Create({.width = options.width, .height = options.height, .fullscreen = options.fullscreen});
    if (!window) {
        LogError("cannot open the window: {}", window.error());
        return 1;
    }
    auto renderer = Renderer::Create();
    if (!renderer) {
        LogError("cannot start the renderer: {}", renderer.error());
        return 1;
    }
    Engine engine({.seed = options.seed});
    game::InstallGame(engine, {.contentDir = options.ContentDir(),
                               .store = OpenProgressStore(dataDir.value()),
                               .realAudio = true});
    Input& input = engine.SetService(std::make_unique<Input>());
    InstallRenderSystem(engine, *renderer.value());
    Window& win = *window.value();
    auto* cameras = engine.GetService<CameraSystem>();

    if (Status loaded = engine.LoadSceneNow("Loading"); !loaded) {
        LogError("cannot start: {}", loaded.error());
        return 1;
    }
    FrameLimiter limiter(60.0);
    double playTime = 0.0;
    bool shotTaken = false;
    while (!engine.QuitRequested()) {
        float dt = float(limiter.WaitForNextFrame());
        input.BeginFrame();
        const WindowEvents& events = win.PumpEvents(input);
        if (events.quitRequested) break;
        if (win.IsMinimized()) continue;  // the clock stands still while minimized
        glm::ivec2 drawable = win.DrawableSize();
        cameras->screen = {drawable.x, drawable.y};
        if (input.KeyDown("f12")) engine.GetService<RenderSystem>()->RequestScreenshot(ScreenshotPath(dataDir.value()));
        playTime += dt;
        if (shotTaken) break;  // the shot was drawn in the last frame
        if (!options.shotFile.empty() && playTime >= options.shotAfter) {
            engine.GetService<RenderSystem>()->RequestScreenshot(options.shotFile);
            shotTaken = true;
        }
        engine.Frame(dt);
        win.SwapBuffers();
    }
    return 0;
}

}  // namespace hs::app
