#include "game/screens/panel_spin.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void PanelSpin::EventSpinFree() {}  // not built yet
void PanelSpin::EventSpinVideo() {}  // not built yet
void PanelSpin::EventGetProcess(int _index) {}  // not built yet
void PanelSpin::EventClose() {}  // not built yet
void PanelSpin::EventSpin(std::function<void()> _callBack) {}  // not built yet
void PanelSpin::Start() {}  // not built yet
void PanelSpin::OnEnable() {}  // not built yet
void PanelSpin::OnDisable() {}  // not built yet
void PanelSpin::Fields(FieldVisitor& v) {}  // not built yet
void PanelSpin::Handlers(HandlerTable& t) {}  // not built yet
int PanelSpin::Choose(const std::vector<DataSpin>& probs) { return {}; }  // not built yet
void PanelSpin::UpdateProcess() {}  // not built yet
void PanelSpin::ResetProcess() {}  // not built yet
Routine PanelSpin::CountDownTime() { co_return; }  // not built yet

}  // namespace hs::game
