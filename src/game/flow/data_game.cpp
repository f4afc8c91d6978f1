#include "game/flow/data_game.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void MissionLevel::Fields(FieldVisitor& v) {}  // not built yet
void DataMap::Fields(FieldVisitor& v) {}  // not built yet
void DataPartCharacter::Fields(FieldVisitor& v) {}  // not built yet
void DataSkinCharacter::Fields(FieldVisitor& v) {}  // not built yet
void DataGame::Fields(FieldVisitor& v) {}  // not built yet
void PosMission::Fields(FieldVisitor& v) {}  // not built yet
void RandomDoor::Fields(FieldVisitor& v) {}  // not built yet

}  // namespace hs::game
