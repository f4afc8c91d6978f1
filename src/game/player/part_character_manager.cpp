#include "game/player/part_character_manager.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void PartCharacterManager::ChangeSkinCharacter() {}  // not built yet
AssetRef<Mesh> PartCharacterManager::GetMeshPart(PartCharacter part) { return {}; }  // not built yet
void PartCharacterManager::Start() {}  // not built yet
void PartCharacterManager::OnEnable() {}  // not built yet
void PartCharacterManager::OnDisable() {}  // not built yet
void PartCharacterManager::OnCollisionEnter(const Contact& contact) {}  // not built yet
void PartCharacterManager::Fields(FieldVisitor& v) {}  // not built yet

}  // namespace hs::game
