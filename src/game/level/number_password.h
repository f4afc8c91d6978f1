#pragma once
// One keypad button; the player controller's tap calls it.
#include <string>

#include "game/game_types.h"

namespace hs::game {

/// Forwards its key to the keypad door.
class NumberPassword : public Component {
    HS_COMPONENT(NumberPassword)

    /// The digit this button appends.
    std::string number;
    /// This is the confirm button.
    bool isCheck = false;
    /// This is the clear button.
    bool isClear = false;

    /// Forwards number, isCheck and isClear to the keypad door.
    void EventNumber();

    void Fields(FieldVisitor& v) override;
};

}  // namespace hs::game
