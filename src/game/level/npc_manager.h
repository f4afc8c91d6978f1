#pragma once
// A character in the map whose label faces the camera.
#include "game/game_types.h"

namespace hs::game {

/// Turns its label toward the main camera.
class NpcManager : public Component {
    HS_COMPONENT(NpcManager)

    /// The label to turn.
    Ref<Object> textNpc;

    /// Turns the label toward the main camera.
    void Update() override;
    void Fields(FieldVisitor& v) override;
};

}  // namespace hs::game
