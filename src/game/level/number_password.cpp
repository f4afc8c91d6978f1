/*
 * Passes a tapped key to the current keypad, looked up again per press; with none registered the
 * tap does nothing.
 */
#include "game/level/number_password.h"

#include "game/level/password_manager.h"

namespace hs::game {

void NumberPassword::EventNumber() {
    if (PasswordManager* keypad = PasswordManager::instance.Get())
        keypad->EventButton(number, isCheck, isClear);
}

void NumberPassword::Fields(FieldVisitor& v) {
    v("number", number);
    v("isCheck", isCheck);
    v("isClear", isClear);
}

}  // namespace hs::game
