#pragma once
// One sector of the lucky wheel.
#include "game/game_types.h"

namespace hs::game {

/// A wheel sector: where it stops, its weight in the draw and its prize.
struct DataSpin {
    /// The wheel's local z rotation at which this sector stops under the pointer, degrees.
    float angle = 0.0f;
    /// Weight in the draw.
    int ratio = 0;
    /// Coins the sector pays.
    int reward = 0;
    void Fields(FieldVisitor& v);
};

}  // namespace hs::game
