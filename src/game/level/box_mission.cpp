#include "game/level/box_mission.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void BoxMission::OnTriggerEnter(const Contact& contact) {}  // not built yet
void BoxMission::Fields(FieldVisitor& v) {}  // not built yet

}  // namespace hs::game
