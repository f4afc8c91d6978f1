#include "game/level/random_next_map.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void RandomNextMap::Start() {}  // not built yet
void RandomNextMap::Fields(FieldVisitor& v) {}  // not built yet

}  // namespace hs::game
