/*
 * Builds the game and runs it in fixed-length frames with no window, fed by console lines from a
 * stream. A line goes to the console, frames are stepped while the console is busy, and then its
 * answers are collected; Command and RunLines both work this way. RunHeadless turns the options
 * into one such game, or hands over to the autoplay before any game is built here. Insets are
 * overridden before Start loads the first scene, and Start must succeed before a line is read.
 */
#include "app/headless_app.h"

#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/app_common.h"
#include "app/autoplay.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "game/game_setup.h"

namespace hs::app {

// The engine comes first because the driver and the console keep working on it. The members are
// declared in the same order, so they are destroyed in reverse: console, then driver, then engine.
HeadlessGame::HeadlessGame(HeadlessDesc desc)
    : engine_(std::make_unique<Engine>(EngineDesc{.seed = desc.seed})),
      firstScene_(std::move(desc.firstScene)) {
    // Silent clips of the real names: nothing is heard, and synthesis time is saved.
    game::InstallGame(*engine_, {.contentDir = desc.contentDir,
                                 .store = std::move(desc.store),
                                 .realAudio = false,
                                 .synthesizeSounds = false,
                                 .dataDir = std::move(desc.dataDir)});
    driver_ = std::make_unique<FrameDriver>(*engine_);
    driver_->SetScreen(desc.screen);
    console_ = std::make_unique<Console>(*engine_, *driver_,
                                         ConsoleHost{.adsCommand = AdsCommandFor(*engine_)});
}

// An empty scene name counts as success and loads nothing.
Status HeadlessGame::Start() {
    if (firstScene_.empty()) return Status::Ok();
    return engine_->LoadSceneNow(firstScene_);
}

void HeadlessGame::Step() {
    // Input opens its new frame before the console acts, so what the console feeds in belongs to
    // the frame run next.
    driver_->GetInput().BeginFrame();
    console_->BeforeFrame();
    driver_->Frame(kFrameSeconds);
    console_->AfterFrame();
}

// When a line gives several answers only the last is returned; the earlier ones are taken from the
// console and dropped.
std::string HeadlessGame::Command(std::string_view line) {
    console_->Submit(line);
    while (console_->Busy()) Step();
    auto answers = console_->TakeAnswers();
    return answers.empty() ? std::string() : answers.back();
}

void HeadlessGame::RunLines(std::istream& in, std::ostream& out) {
    // Quit is tested before getline, so no further line is consumed from the stream once a command
    // has asked to quit.
    for (std::string line; !console_->QuitRequested() && std::getline(in, line);) {
        console_->Submit(line);
        while (console_->Busy()) Step();
        for (const std::string& answer : console_->TakeAnswers()) out << answer << '\n';
        // Flushed after each line, so a program on the other end of a pipe can read the answer
        // before it sends its next command.
        out.flush();
    }
}

// Headless runs use kHeadlessScreen unless --width / --height name one.
glm::ivec2 HeadlessScreen(const Options& options) {
    return options.sizeGiven ? glm::ivec2(options.width, options.height) : kHeadlessScreen;
}

int RunHeadless(const Options& options) {
    // Both stay empty without a data dir, and the null store then means progress held in memory.
    std::unique_ptr<KeyValueStore> store;
    std::string dataDirPath;
    if (options.dataDir) {
        auto dataDir = PrepareDataDir(options.dataDir);
        if (!dataDir) {
            std::fprintf(stderr, "hopscape: %s\n", dataDir.error().c_str());
            return 1;
        }
        // With a data dir the game uses it as the window does: saves, log, analytics, ads.json.
        if (!options.autoplay) store = OpenProgressStore(dataDir.value());
        dataDirPath = dataDir.value().string();
    }
    // The autoplay starts every game from a fresh in-memory store at the stage it plays, so it
    // never touches the saves.
    if (options.autoplay)
        return RunAutoplay({.contentDir = options.ContentDir(),
                            .seed = options.seed,
                            .map = options.map,
                            .rounds = options.rounds,
                            .jitter = options.jitter,
                            .screen = HeadlessScreen(options)},
                           std::cout);
    HeadlessGame game({.contentDir = options.ContentDir(),
                       .store = std::move(store),
                       .dataDir = std::move(dataDirPath),
                       .seed = options.seed,
                       .screen = HeadlessScreen(options)});
    // SafeInsets returns nullopt both for an absent option and for a malformed one; only the error
    // text tells them apart.
    std::string insetsError;
    if (auto insets = options.SafeInsets(insetsError))
        game.Driver().OverrideInsets(
            glm::vec4((*insets)[0], (*insets)[1], (*insets)[2], (*insets)[3]));
    else if (!insetsError.empty()) {
        LogError("{}", insetsError);
        return 1;
    }
    if (Status started = game.Start(); !started) {
        LogError("cannot start: {}", started.error());
        return 1;
    }
    if (options.script.empty()) {
        game.RunLines(std::cin, std::cout);
        return 0;
    }
    std::ifstream script(options.script);
    if (!script) {
        std::fprintf(stderr, "hopscape: cannot read the script '%s'\n", options.script.c_str());
        return 1;
    }
    // The exit code is 0 once the lines have run, whatever the answers said.
    game.RunLines(script, std::cout);
    return 0;
}

}  // namespace hs::app
