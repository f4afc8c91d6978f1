#include "game/screens/select_level.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void SelectLevel::EventClose() {}  // not built yet
void SelectLevel::Awake() {}  // not built yet
void SelectLevel::Start() {}  // not built yet
void SelectLevel::Fields(FieldVisitor& v) {}  // not built yet
void SelectLevel::Handlers(HandlerTable& t) {}  // not built yet

}  // namespace hs::game
