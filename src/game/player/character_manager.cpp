#include "game/player/character_manager.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void CharacterManager::SetStateCharacter(StateCharacter state) {}  // not built yet
void CharacterManager::ResetCharacter(bool isResetCheckPoint, bool isResetMap, bool isResetWhenNextMap) {}  // not built yet
void CharacterManager::CharacterWin(bool isWinMap) {}  // not built yet
void CharacterManager::EventAniDie(bool isDie) {}  // not built yet
void CharacterManager::SaveLifeCharacter() {}  // not built yet
void CharacterManager::CheckWhenCharacterDie() {}  // not built yet
void CharacterManager::DelayResetControl() {}  // not built yet
void CharacterManager::Awake() {}  // not built yet
void CharacterManager::OnTriggerEnter(const Contact& contact) {}  // not built yet
void CharacterManager::OnTriggerStay(const Contact& contact) {}  // not built yet
void CharacterManager::OnTriggerExit(const Contact& contact) {}  // not built yet
void CharacterManager::Fields(FieldVisitor& v) {}  // not built yet
Routine CharacterManager::DieByMonster() { co_return; }  // not built yet
Routine CharacterManager::WinPanel(bool isWinMap) { co_return; }  // not built yet

}  // namespace hs::game
