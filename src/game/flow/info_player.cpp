#include "game/flow/info_player.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void InfoPlayer::Load(KeyValueStore& store) {}  // not built yet
void InfoPlayer::Awake() {}  // not built yet

}  // namespace hs::game
