/*
 * Tags one listed object at start, or none when the list is empty.
 */
#include "game/level/random_next_map.h"

#include "engine/core/engine.h"

namespace hs::game {

void RandomNextMap::Start() {
    if (objRandom.empty()) return;
    // The upper bound is excluded: 3 entries give 0 to 2.
    int i = GetEngine().GetRandom().Range(0, static_cast<int>(objRandom.size()));
    if (Object* chosen = objRandom[static_cast<size_t>(i)].Get()) chosen->tag = "NextMap";
}

void RandomNextMap::Fields(FieldVisitor& v) {
    v("objRandom", objRandom);
}

}  // namespace hs::game
