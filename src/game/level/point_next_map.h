#pragma once
// A marker of a map's exit; content places it, no code reacts to it.
#include "game/game_types.h"

namespace hs::game {

/// Marks the next map's entrance; carries no behaviour.
class PointNextMap : public Component {
    HS_COMPONENT(PointNextMap)
};

}  // namespace hs::game
