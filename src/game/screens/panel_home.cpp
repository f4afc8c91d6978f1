#include "game/screens/panel_home.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void PanelHome::TapToPlay() {}  // not built yet
void PanelHome::OpenShop() {}  // not built yet
void PanelHome::OpenSelectLevel() {}  // not built yet
void PanelHome::OpenSpin() {}  // not built yet
void PanelHome::Handlers(HandlerTable& t) {}  // not built yet

}  // namespace hs::game
