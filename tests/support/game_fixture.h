#pragma once
// A headless game for scenario tests: every engine module and game component, an in-memory
// store, the recording audio device, fixed 1/60 s frames. Tests build a scene from content or
// from objects of their own and drive frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/store/memory_store.h"
#include "game/game_setup.h"

namespace hs::test {

/// Headless engine with the whole game installed.
class GameFixture : public ::testing::Test {
protected:
    GameFixture();
    ~GameFixture() override;

    /// Loads a scene of the content now (e.g. "GameScene").
    void LoadScene(const std::string& name);
    /// Runs frames of 1/60 s for a span of game seconds.
    void Run(float seconds) { engine->Simulate(seconds); }
    /// Runs n frames of 1/60 s.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(1.0f / 60.0f);
    }
    /// Clip names played so far through the recording device.
    std::vector<std::string> PlayedClips() const;
    KeyValueStore& Store() { return *engine->GetService<KeyValueStore>(); }

    std::unique_ptr<Engine> engine;
};

}  // namespace hs::test
