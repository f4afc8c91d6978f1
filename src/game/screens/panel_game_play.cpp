#include "game/screens/panel_game_play.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void PanelGamePlay::LoadUiMission() {}  // not built yet
void PanelGamePlay::UpdateMission(int _idBox) {}  // not built yet
bool PanelGamePlay::CheckMission() { return {}; }  // not built yet
void PanelGamePlay::ShowNotiCheck() {}  // not built yet
void PanelGamePlay::RunTextCheckPoint() {}  // not built yet
void PanelGamePlay::EventHome() {}  // not built yet
void PanelGamePlay::EventChangeCamera() {}  // not built yet
void PanelGamePlay::Awake() {}  // not built yet
void PanelGamePlay::OnEnable() {}  // not built yet
void PanelGamePlay::Fields(FieldVisitor& v) {}  // not built yet
void PanelGamePlay::Handlers(HandlerTable& t) {}  // not built yet
void PanelGamePlay::LogFirstVisit() {}  // not built yet
Routine PanelGamePlay::ShowTutorial() { co_return; }  // not built yet
Routine PanelGamePlay::ShowNoti() { co_return; }  // not built yet
void PanelGamePlay::DrawMissions() {}  // not built yet

}  // namespace hs::game
