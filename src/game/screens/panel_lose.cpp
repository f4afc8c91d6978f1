#include "game/screens/panel_lose.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void PanelLose::EventReplay() {}  // not built yet
void PanelLose::EventSkip() {}  // not built yet
void PanelLose::EventContinue() {}  // not built yet
void PanelLose::EventHome() {}  // not built yet
void PanelLose::OnEnable() {}  // not built yet
void PanelLose::OnDisable() {}  // not built yet
void PanelLose::Fields(FieldVisitor& v) {}  // not built yet
void PanelLose::Handlers(HandlerTable& t) {}  // not built yet

}  // namespace hs::game
