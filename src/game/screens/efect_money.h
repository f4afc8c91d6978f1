#pragma once
// One coin of the coin flight.
#include <glm/glm.hpp>

#include "game/game_types.h"

namespace hs::game {

/// Bursts to its authored offset, then flies to the counter and hides.
class EfectMoney : public Component {
    HS_COMPONENT(EfectMoney)

    /// Where the coin flies to: the coin counter's icon.
    Ref<Object> target;

    /// Remembers the authored burst offset.
    void Awake() override;
    /// Starts the burst and the flight.
    void OnEnable() override;
    /// Stops a flight cut short, so a later showing starts clean.
    void OnDisable() override;
    void Fields(FieldVisitor& v) override;

private:
    glm::vec3 posFrist{0.0f};
};

}  // namespace hs::game
