#pragma once
// A coin pick-up.
#include "game/game_types.h"

namespace hs::game {

/// Pays one coin when the character touches it, then hides.
class CoinManager : public Component {
    HS_COMPONENT(CoinManager)

    /// Effect, hide, pay and sound on the character's entry.
    void OnTriggerEnter(const Contact& contact) override;
};

}  // namespace hs::game
