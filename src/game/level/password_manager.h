#pragma once
// The keypad door: a random four-digit code shown elsewhere in the map, typed on the keypad.
#include <string>

#include "game/game_types.h"

namespace hs::game {

/// The keypad and its door; the latest created one is the instance.
class PasswordManager : public Component {
    HS_COMPONENT(PasswordManager)

    /// The keypad door most recently created.
    static inline Ref<PasswordManager> instance;

    /// The keypad's display of the digits typed so far.
    Ref<TextMesh> txtPassword;
    /// A text elsewhere in the map that shows the code.
    Ref<TextMesh> txtPasswordHide;
    /// The digits typed so far, at most 4.
    std::string passwordInputPlayer;
    /// The door (bool parameter "OpenDoor").
    Ref<Animator> aniDoor;

    /// Draws a new code, clears the input and closes the door.
    void ResetDoor();
    /// One key press: a digit, the clear key or the confirm key.
    void EventButton(std::string number, bool isCheck, bool isClear);

    /// Registers the instance.
    void Awake() override;
    /// A new code every time the keypad becomes active.
    void OnEnable() override;
    void Fields(FieldVisitor& v) override;

private:
    std::string rdPassword;  // always exactly 4 digits
};

}  // namespace hs::game
