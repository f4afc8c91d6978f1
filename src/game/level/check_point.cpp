#include "game/level/check_point.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void CheckPoint::Start() {}  // not built yet
void CheckPoint::Update() {}  // not built yet
void CheckPoint::Fields(FieldVisitor& v) {}  // not built yet
Routine CheckPoint::SetLabel() { co_return; }  // not built yet

}  // namespace hs::game
