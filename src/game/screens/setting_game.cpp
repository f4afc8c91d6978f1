#include "game/screens/setting_game.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void SettingGame::SettingMusic() {}  // not built yet
void SettingGame::SettingSound() {}  // not built yet
void SettingGame::SettingRung() {}  // not built yet
void SettingGame::CloseSetting() {}  // not built yet
void SettingGame::EventRateGame() {}  // not built yet
void SettingGame::OnEnable() {}  // not built yet
void SettingGame::OnDisable() {}  // not built yet
void SettingGame::Fields(FieldVisitor& v) {}  // not built yet
void SettingGame::Handlers(HandlerTable& t) {}  // not built yet
void SettingGame::UpdateSetting() {}  // not built yet

}  // namespace hs::game
