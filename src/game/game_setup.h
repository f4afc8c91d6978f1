#pragma once
// Builds a complete game engine: every engine module, the game's component types and the
// services the game reaches (store, audio, physics, cameras...). The desktop app, the headless
// console and the scenario tests all start here, so they run the same game.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/platform/url_opener.h"
#include "engine/store/key_value_store.h"

namespace hs {
class Engine;
}  // namespace hs

namespace hs::game {

/// What differs between the desktop game, headless runs and tests.
struct GameSetup {
    std::string contentDir;                ///< the game's content folder
    std::unique_ptr<KeyValueStore> store;  ///< progress store; nullptr: an in-memory store
    bool realAudio = false;                ///< open the sound card (else the recording device)
    bool synthesizeSounds = true;          ///< build the clips from recipes; false: silent clips
                                           ///< of the same names (tests assert sounds by name)
    std::string dataDir;                   ///< the user's data dir (ads.json override, analytics
                                           ///< lines); empty: analytics kept in memory
    std::unique_ptr<UrlOpener> urlOpener;  ///< nullptr: a recording opener that opens nothing
};

/// Installs everything into a fresh engine.
void InstallGame(Engine& engine, GameSetup setup);

/// The content folder next to the program or in the source tree.
std::string DefaultContentDir();

}  // namespace hs::game
