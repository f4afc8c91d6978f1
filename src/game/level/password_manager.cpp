#include "game/level/password_manager.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void PasswordManager::ResetDoor() {}  // not built yet
void PasswordManager::EventButton(std::string number, bool isCheck, bool isClear) {}  // not built yet
void PasswordManager::Awake() {}  // not built yet
void PasswordManager::OnEnable() {}  // not built yet
void PasswordManager::Fields(FieldVisitor& v) {}  // not built yet

}  // namespace hs::game
