#include "game/level/mask_object.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void MaskObject::Start() {}  // not built yet
void MaskObject::Fields(FieldVisitor& v) {}  // not built yet

}  // namespace hs::game
