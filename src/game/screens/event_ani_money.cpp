#include "game/screens/event_ani_money.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void EventAniMoney::RunAniMoney(glm::vec3 posStart, std::function<void(bool)> callback) {}  // not built yet
void EventAniMoney::DelayCallBack() {}  // not built yet
void EventAniMoney::Start() {}  // not built yet
void EventAniMoney::Fields(FieldVisitor& v) {}  // not built yet

}  // namespace hs::game
