#include "game/services/pool_manager.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

template <>
void singleTon<poolManager>::Awake() {}  // not built yet
void poolInfo::Fields(FieldVisitor& v) {}  // not built yet
Object* poolManager::getPoolObject(PoolObjectType type) { return {}; }  // not built yet
void poolManager::coolObject(Object* ob, PoolObjectType type) {}  // not built yet
void poolManager::runPool() {}  // not built yet
void poolManager::Fields(FieldVisitor& v) {}  // not built yet
poolInfo* poolManager::FindPool(PoolObjectType type) { return {}; }  // not built yet
void poolManager::FillPool(poolInfo& info) {}  // not built yet

}  // namespace hs::game
