#pragma once
// A trap volume that plays its sound (and a splash for water).
#include "game/game_types.h"

namespace hs::game {

/// The kind of trap.
enum class TypeTrap : int {
    BayGau = 0,
    Water = 1,
};

/// Sound and effect on the character's entry during play.
class TrapManager : public Component {
    HS_COMPONENT(TrapManager)

    /// The kind of trap.
    TypeTrap typeTrap = TypeTrap::BayGau;

    /// Sound, and a splash for water, on the character's entry during play.
    void OnTriggerEnter(const Contact& contact) override;
    void Fields(FieldVisitor& v) override;
};

}  // namespace hs::game
