#include "game/flow/loading_game.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void LoadingGame::Start() {}  // not built yet
void LoadingGame::Fields(FieldVisitor& v) {}  // not built yet

}  // namespace hs::game
