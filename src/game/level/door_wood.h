#pragma once
// A wooden door that swings away from the character once.
#include "game/game_types.h"

namespace hs::game {

/// Opens toward the side away from the character on its first entry.
class DoorWood : public Component {
    HS_COMPONENT(DoorWood)

    /// The door (triggers "OpenLeft", "OpenRight").
    Ref<Animator> aniDoor;

    /// Opens on the character's entry during play.
    void OnTriggerEnter(const Contact& contact) override;
    void Fields(FieldVisitor& v) override;

private:
    bool isOpen = false;
};

}  // namespace hs::game
