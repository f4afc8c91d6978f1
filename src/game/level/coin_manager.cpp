#include "game/level/coin_manager.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void CoinManager::OnTriggerEnter(const Contact& contact) {}  // not built yet

}  // namespace hs::game
