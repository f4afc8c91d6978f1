#include "game/player/controler_player.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void ControlerPlayer::EventJump() {}  // not built yet
void ControlerPlayer::EventDownUpDownSwim(bool isUp) {}  // not built yet
void ControlerPlayer::EventUpUpDownSwim() {}  // not built yet
void ControlerPlayer::EvaluateSubmergence() {}  // not built yet
void ControlerPlayer::ActiveSwim(bool isSwim) {}  // not built yet
void ControlerPlayer::ResetVelocity() {}  // not built yet
void ControlerPlayer::EventControlPlayer() {}  // not built yet
void ControlerPlayer::EventSelectPassword() {}  // not built yet
void ControlerPlayer::Awake() {}  // not built yet
void ControlerPlayer::Update() {}  // not built yet
void ControlerPlayer::Fields(FieldVisitor& v) {}  // not built yet
void ControlerPlayer::Handlers(HandlerTable& t) {}  // not built yet
Routine ControlerPlayer::RunUpDownSwim(bool isUp) { co_return; }  // not built yet

}  // namespace hs::game
