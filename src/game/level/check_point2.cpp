#include "game/level/check_point2.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void CheckPoint2::OnTriggerEnter(const Contact& contact) {}  // not built yet
void CheckPoint2::Update() {}  // not built yet
void CheckPoint2::Fields(FieldVisitor& v) {}  // not built yet

}  // namespace hs::game
