#pragma once
// A mid-stage respawn marker: touched, it becomes the game manager's pointNear.
#include "game/game_types.h"
#include "game/level/level_links_internal.h"

namespace hs::game {

/// Remembers itself as the continue point when the character passes.
class CheckPoint2 : public Component {
    HS_COMPONENT(CheckPoint2)

    /// The marker's floating label.
    Ref<Object> textCheckPoint;

    /// Star effect, pointNear, sound and (the first time) the HUD's banner on the character's
    /// entry.
    void OnTriggerEnter(const Contact& contact) override;
    /// Turns the label toward the main camera.
    void Update() override;
    void Fields(FieldVisitor& v) override;

private:
    // The banner shows once per visit; the marker lives with its map copy, which a replay renews.
    bool isBannerShown = false;
    level::LabelFacing facing_;
};

}  // namespace hs::game
