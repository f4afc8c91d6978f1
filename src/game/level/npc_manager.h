#pragma once
// A character in the map whose label faces the camera.
#include "game/game_types.h"
#include "game/level/level_links_internal.h"

namespace hs::game {

/// Turns its label toward the main camera.
class NpcManager : public Component {
    HS_COMPONENT(NpcManager)

    /// The label to turn.
    Ref<Object> textNpc;

    /// Turns the label toward the main camera.
    void Update() override;
    void Fields(FieldVisitor& v) override;

private:
    level::LabelFacing facing_;
};

}  // namespace hs::game
