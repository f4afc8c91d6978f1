#pragma once
// A stage checkpoint: its floating stage label and the stage's finish wall.
#include "game/game_types.h"
#include "game/level/level_links_internal.h"

namespace hs::game {

/// Labels a stage start and hides finish walls of stages already passed.
class CheckPoint : public Component {
    HS_COMPONENT(CheckPoint)

    /// The floating label.
    Ref<TextMesh> textCheckPoint;
    /// The stage's finish wall.
    Ref<Object> wallLevel;

    /// Counts earlier maps' checkpoints, starts the label and hides passed walls.
    void Start() override;
    /// Turns the label toward the main camera.
    void Update() override;
    void Fields(FieldVisitor& v) override;

private:
    // Waits 0.01 s, then writes the game-wide stage number, or FINISH on the map's finish.
    Routine SetLabel();

    int allPointFinish = 0;
    int stagesInMap = -1;  // playable stages of the current map; -1 without content
    level::LabelFacing facing_;
};

}  // namespace hs::game
