#include "game/level/map_manager.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void MapManager::LoadMission() {}  // not built yet
void MapManager::OpenVent() {}  // not built yet
void MapManager::Awake() {}  // not built yet
void MapManager::Start() {}  // not built yet
void MapManager::Fields(FieldVisitor& v) {}  // not built yet
void MapManager::RandomDoors() {}  // not built yet

}  // namespace hs::game
