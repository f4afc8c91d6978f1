#include "game/screens/panel_end_game.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void PanelEndGame::EventReplay() {}  // not built yet
void PanelEndGame::OnEnable() {}  // not built yet
void PanelEndGame::Fields(FieldVisitor& v) {}  // not built yet
void PanelEndGame::Handlers(HandlerTable& t) {}  // not built yet

}  // namespace hs::game
