#include "game/flow/ui_manager.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void UiManager::LoadPanel(Ref<Object> _panel) {}  // not built yet
void UiManager::ShowWinLose(bool _isWin) {}  // not built yet
void UiManager::OpenSetting() {}  // not built yet
void UiManager::Awake() {}  // not built yet
void UiManager::Fields(FieldVisitor& v) {}  // not built yet
void UiManager::Handlers(HandlerTable& t) {}  // not built yet

}  // namespace hs::game
