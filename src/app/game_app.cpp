#include "app/game_app.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "app/app_common.h"
#include "app/autoplay.h"
#include "app/console.h"
#include "app/frame_driver.h"
#include "app/glyph_bake.h"
#include "app/headless_app.h"
#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/frame_time_log.h"
#include "engine/core/log.h"
#include "engine/core/memory_release.h"
#include "engine/core/tasks.h"
#include "engine/input/input.h"
#include "engine/platform/frame_loop.h"
#include "engine/platform/pause.h"
#include "engine/platform/social_sdk.h"
#include "engine/platform/url_opener.h"
#include "engine/platform/vibrator.h"
#include "engine/platform/window.h"
#include "engine/render/render_setup.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/ui_canvas_painter.h"
#include "engine/ui/ui_system.h"
#include "game/flow/game_manager.h"
#include "game/flow/screen_name.h"
#include "game/game_setup.h"
#include "game/level/map_manager.h"

namespace hs::app {

namespace {

// Frame work per screen into the log, and into a file when asked for.
void ReportFrameTimes(const FrameTimeLog& frames, double wallSeconds, const std::string& file) {
    for (const FrameTimeLog::Summary& s : frames.Summaries())
        LogInfo(
            "frame work {}: {} frames, p50 {:.1f} ms, p95 {:.1f} ms, p99 {:.1f} ms, max {:.1f} ms",
            s.screen, s.frames, s.p50Ms, s.p95Ms, s.p99Ms, s.maxMs);
    if (file.empty()) return;
    std::ofstream out(file);
    out << frames.ToJson(wallSeconds);
    if (!out) LogError("cannot write the frame log '{}'", file);
}

// Everything a windowed run keeps between frames. It lives on the heap, owned by the frame
// function: in the browser the function that set it up has returned by the first frame.
struct WindowRun {
    Options options;
    std::chrono::steady_clock::time_point started;
    std::filesystem::path dataDir;
    // Destroyed in reverse: the game before the renderer, the renderer before the window.
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<FrameDriver> driver;
    std::ifstream script;
    std::unique_ptr<Console> console;
    std::unique_ptr<AutoplayDriver> attract;
    // The browser paces frames itself; the limiter then only measures them.
    bool paced = PlatformPacesFrames();
    FrameLimiter limiter{paced ? 0.0 : 60.0};
    FrameTimeLog frameTimes;
    std::chrono::steady_clock::time_point loopStart;
    double playTime = 0.0;
    bool firstFrameLogged = false;
    bool shotTaken = false;
    // The map last seen, and the hand-back of what the one before it freed.
    const void* mapSeen = nullptr;
    std::future<void> memoryReturn;

    /// One frame; false ends the run.
    bool Frame();
    /// After the last frame.
    void Finish() {
        ReportFrameTimes(
            frameTimes,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - loopStart).count(),
            options.frameLog);
    }
};

bool WindowRun::Frame() {
    Window& win = *window;
    Input& input = driver->GetInput();
    if (engine->QuitRequested()) return false;
    // The game may ask for another rate (the player controller asks for 60).
    if (int fps = engine->GetClock().TargetFrameRate(); fps > 0 && !paced)
        limiter.SetTargetFps(fps);
    float dt = float(limiter.WaitForNextFrame());
    // The autoplay steps the headless run's fixed frames, so its routes play the same at any
    // frame rate (a slow software renderer only slows the show down).
    if (attract) dt = HeadlessGame::kFrameSeconds;
    // Work is what follows the wait, up to the picture handed over.
    const auto workStart = std::chrono::steady_clock::now();
    input.BeginFrame();
    const WindowEvents& events = win.PumpEvents(input);
    if (events.quitRequested) return false;
    // The social SDK's hide callback pauses the game while the window is away.
    if (auto* social = dynamic_cast<LocalSocialSdk*>(engine->GetService<SocialSdk>())) {
        if (events.focusLost || events.minimized) social->NotifyFocus(false);
        if (events.focusGained || events.restored) social->NotifyFocus(!win.IsMinimized());
    }
    // Losing the window pauses the game as Esc does; the player resumes it on the card.
    if (events.focusLost || events.minimized)
        if (auto* pause = engine->GetService<PauseService>()) pause->Pause();
    if (win.IsMinimized()) return true;  // the clock stands still while minimized
    driver->SetScreen(win.DrawableSize());
    driver->SetPlatformInsets(win.SafeInsets());
    // Fingers beyond the pointer's hold the joystick or press a second button.
    for (const TouchChange& t : events.touches)
        driver->SetTouch(t.id,
                         t.down ? std::optional(t.position * win.PixelScale()) : std::nullopt);
    if (input.KeyDownUngated(Input::ScancodeFromName("f12").value_or(-1)))
        engine->GetService<RenderSystem>()->RequestScreenshot(ScreenshotPath(dataDir));
    playTime += dt;
    if (shotTaken) return false;  // the shot was drawn in the last frame
    if (!options.shotFile.empty() && playTime >= options.shotAfter) {
        engine->GetService<RenderSystem>()->RequestScreenshot(options.shotFile);
        shotTaken = true;
    }
    if (console) {
        for (std::string line;
             !console->Busy() && !console->QuitRequested() && std::getline(script, line);)
            console->Submit(line);
        console->BeforeFrame();
    }
    if (attract) attract->BeforeFrame();
    // The UI works in drawable pixels; the pointer comes in window pixels.
    const std::string screen = game::CurrentScreenName();
    driver->Frame(dt, win.PixelScale());
    win.SwapBuffers();
    // A new map: the old one's objects went at the end of that frame. The heap keeps their
    // memory among blocks still in use, so each map played left the process larger; the free
    // pages go back to the system on a worker, behind the wipe that covers the switch.
    if (const game::GameManager* gm = game::GameManager::instance.Get();
        gm && gm->mapNow.Get() != mapSeen) {
        mapSeen = gm->mapNow.Get();
        if (!memoryReturn.valid() ||
            memoryReturn.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            memoryReturn = RunAsync([] { ReturnFreedMemory(); });
    }
    frameTimes.Add(
        screen,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - workStart).count());
    frameTimes.AddUiCoverage(screen, engine->GetService<RenderSystem>()->LastStats().uiCoverage);
    if (!firstFrameLogged) {
        firstFrameLogged = true;
        LogInfo(
            "first frame shown {:.0f} ms after start",
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count());
    }
    if (console) {
        console->AfterFrame();
        for (const std::string& answer : console->TakeAnswers()) std::cout << answer << std::endl;
        if (console->QuitRequested()) return false;
    }
    if (attract) {
        for (const StageOutcome& o : attract->TakeOutcomes()) std::cout << o.Line() << std::endl;
        if (options.quitAtEnd && attract->Finished()) return false;
    }
    return true;
}

}  // namespace

int RunDesktop(const Options& options) {
    auto run = std::make_shared<WindowRun>();
    run->options = options;
    run->started = std::chrono::steady_clock::now();
    auto dataDir = PrepareDataDir(options.dataDir);
    if (!dataDir) {
        std::fprintf(stderr, "hopscape: %s\n", dataDir.error().c_str());
        return 1;
    }
    run->dataDir = dataDir.value();
    // The glyph atlases need no GL: they bake while the window and its context come up, or
    // come from the data folder where an earlier run stored them, or from the build's bake.
    FontBake fonts = StartFontBake(
        {.glyphCacheDir = run->dataDir / "glyphs", .glyphShippedDir = ShippedGlyphDir()});
    auto window = Window::Create(
        {.width = options.width, .height = options.height, .fullscreen = options.fullscreen});
    if (!window) {
        LogError("cannot open the window: {}", window.error());
        return 1;
    }
    run->window = std::move(window).value();
    auto renderer = Renderer::Create({}, std::move(fonts));
    if (!renderer) {
        LogError("cannot start the renderer: {}", renderer.error());
        return 1;
    }
    run->renderer = std::move(renderer).value();
    run->engine = std::make_unique<Engine>(EngineDesc{.seed = options.seed});
    Engine& engine = *run->engine;
    // The attract mode of one map starts at that map's first stage in a store of its own: the
    // player's saves would start it wherever they stand, and would be moved on by its wins.
    game::InstallGame(
        engine, {.contentDir = options.ContentDir(),
                 .store = options.autoplay && options.map >= 0 ? AutoplayStore(options.map, 0)
                                                               : OpenProgressStore(run->dataDir),
                 .realAudio = true,
                 .dataDir = run->dataDir.string(),
                 .urlOpener = std::make_unique<SdlUrlOpener>()});
    RenderSystem& render = InstallRenderSystem(engine, *run->renderer);
    CameraSystem* cameras = engine.GetService<CameraSystem>();
    UiSystem* ui = engine.GetService<UiSystem>();
    run->driver = std::make_unique<FrameDriver>(engine);
    FrameDriver& driver = *run->driver;
    std::string insetsError;
    if (auto insets = options.SafeInsets(insetsError))
        driver.OverrideInsets(glm::vec4((*insets)[0], (*insets)[1], (*insets)[2], (*insets)[3]));
    else if (!insetsError.empty()) {
        LogError("{}", insetsError);
        return 1;
    }
    engine.SetService<Vibrator>(std::make_unique<PadVibrator>(driver.GetInput()));
    render.SetUiPainter([&render, cameras, ui](Canvas2D& canvas) {
        UiCanvasPainter painter(canvas, [&render](int id) { return render.PreviewTexture(id); });
        ui->Paint(painter, cameras->screen.width, cameras->screen.height);
    });

    if (Status loaded = engine.LoadSceneNow("Loading"); !loaded) {
        LogError("cannot start: {}", loaded.error());
        return 1;
    }
    // --script drives the visible game with console commands; --autoplay is the attract mode.
    if (!options.script.empty()) {
        run->script.open(options.script);
        if (!run->script) {
            LogError("cannot read the script '{}'", options.script);
            return 1;
        }
        run->console = std::make_unique<Console>(
            engine, driver,
            ConsoleHost{.requestScreenshot =
                            [&render](const std::string& file) { render.RequestScreenshot(file); },
                        .finishScreenshots = [&render] { render.FinishScreenshots(); },
                        .adsCommand = AdsCommandFor(engine),
                        .renderStats =
                            [&render] {
                                const RenderStats& s = render.LastStats();
                                return nlohmann::json{{"drawCalls", s.drawCalls},
                                                      {"triangles", s.triangles},
                                                      {"instances", s.instances},
                                                      {"culled", s.culled},
                                                      {"previews", render.LastPreviewsDrawn()},
                                                      {"previewsKept", render.PreviewCount()}};
                            },
                        .pointerScale = run->window->PixelScale()});
    }
    if (options.autoplay)
        run->attract = std::make_unique<AutoplayDriver>(engine, driver, options.map);
    run->loopStart = std::chrono::steady_clock::now();
    // On the desktop a loop calls the frame, in the browser the page does.
    RunFrames([run] {
        if (run->Frame()) return true;
        run->Finish();
        return false;
    });
    return 0;
}

}  // namespace hs::app
