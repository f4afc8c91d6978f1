#include "game/screens/panel_win.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void PanelWin::EventNext() {}  // not built yet
void PanelWin::EventReward() {}  // not built yet
void PanelWin::EventReplay() {}  // not built yet
void PanelWin::EventHome() {}  // not built yet
void PanelWin::ClaimRewardSkin() {}  // not built yet
void PanelWin::NoThankRewardSkin() {}  // not built yet
void PanelWin::OnEnable() {}  // not built yet
void PanelWin::OnDisable() {}  // not built yet
void PanelWin::Fields(FieldVisitor& v) {}  // not built yet
void PanelWin::Handlers(HandlerTable& t) {}  // not built yet
void PanelWin::NextGame() {}  // not built yet
void PanelWin::EventContinue() {}  // not built yet
void PanelWin::ReplayGame() {}  // not built yet
Routine PanelWin::RunProcess() { co_return; }  // not built yet
int PanelWin::SelectSkinProcess() { return {}; }  // not built yet
int PanelWin::ResetSkinSelectedProcess() { return {}; }  // not built yet

}  // namespace hs::game
