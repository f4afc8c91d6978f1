#pragma once
// A mission box of the current stage.
#include "game/game_types.h"

namespace hs::game {

/// Counts toward the stage's missions when the character collects it.
class BoxMission : public Component {
    HS_COMPONENT(BoxMission)

    /// The box's mission type, set when it is spawned.
    int id = 0;

    /// Sound, mission count and hide on the character's entry during play.
    void OnTriggerEnter(const Contact& contact) override;
    void Fields(FieldVisitor& v) override;
};

}  // namespace hs::game
