/*
 * Builds an engine with the game installed, loads scenes into it and reports the clips its null
 * audio device has played.
 */
#include "support/game_fixture.h"

namespace hs::test {

GameFixture::GameFixture() : engine(std::make_unique<Engine>(EngineDesc{.seed = 1})) {
    game::InstallGame(*engine, {.synthesizeSounds = false});
}

GameFixture::~GameFixture() = default;

void GameFixture::LoadScene(const std::string& name) {
    Status loaded = engine->LoadSceneNow(name);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
}

std::vector<std::string> GameFixture::PlayedClips() const {
    // Without an audio service or a null device the list is empty.
    auto* audio = engine->GetService<AudioSystem>();
    return audio && audio->NullDevice() ? audio->NullDevice()->PlayedClips()
                                        : std::vector<std::string>{};
}

}  // namespace hs::test
