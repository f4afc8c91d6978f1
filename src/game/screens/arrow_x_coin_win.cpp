#include "game/screens/arrow_x_coin_win.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void ArrowXCoinWin::SetXCoin(int _xCoin) {}  // not built yet
void ArrowXCoinWin::Fields(FieldVisitor& v) {}  // not built yet
void ArrowXCoinWin::Handlers(HandlerTable& t) {}  // not built yet

}  // namespace hs::game
