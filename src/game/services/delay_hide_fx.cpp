/*
 * Each time its object is enabled, a delayed call is queued that hides the object and lists it in
 * its kind's pool.
 */
#include "game/services/delay_hide_fx.h"

#include "engine/core/engine.h"

namespace hs::game {

void DelayHideFx::DelayHide() {
    if (poolManager* pool = poolManager::Instance(GetEngine()))
        pool->coolObject(&GetObject(), poolObjectType);
}

void DelayHideFx::OnEnable() {
    Invoke("DelayHide", timeDelay, [this] { DelayHide(); });
}

void DelayHideFx::Fields(FieldVisitor& v) {
    v("poolObjectType", poolObjectType);
    v("timeDelay", timeDelay);
}

}  // namespace hs::game
