#include "game/flow/game_manager.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void GameManager::UpdateCoin(bool _isPlus, int _coin) {}  // not built yet
void GameManager::LoadMap(int _indexMap, int _indexCheckPoint) {}  // not built yet
void GameManager::ChangeScene(std::function<void()> callback, std::function<void()> callback2) {}  // not built yet
void GameManager::CheckWin() {}  // not built yet
void GameManager::Awake() {}  // not built yet
void GameManager::Start() {}  // not built yet
void GameManager::Fields(FieldVisitor& v) {}  // not built yet
Routine GameManager::CountCoin(int _coin) { co_return; }  // not built yet

}  // namespace hs::game
