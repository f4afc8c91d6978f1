#include "game/screens/reward_process.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void RewardProcess::Fields(FieldVisitor& v) {}  // not built yet

}  // namespace hs::game
