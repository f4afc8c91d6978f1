#pragma once
// Returns an effect to the pool a fixed time after it is shown.
#include "game/game_types.h"
#include "game/services/pool_manager.h"

namespace hs::game {

/// Gives its effect object back to the pool after timeDelay seconds.
class DelayHideFx : public Component {
    HS_COMPONENT(DelayHideFx)

    /// The kind to return to.
    PoolObjectType poolObjectType = PoolObjectType::FxStar;
    /// Seconds shown before returning.
    float timeDelay = 0.0f;

    /// Delayed: returns the object to the pool.
    void DelayHide();

    /// Schedules the return.
    void OnEnable() override;
    void Fields(FieldVisitor& v) override;
};

}  // namespace hs::game
