#pragma once
// The keypad on the screen: while the character stands at a keypad door whose door is shut,
// the HUD shows its keys large enough to tap (150 reference units: 100 pixels at 720p, about
// 9 mm on a phone), over the world, so neither the camera angle nor the character can hide
// them. Each key does what a tap on the keypad in the world does.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace hs {
class Text;
}

namespace hs::game {

class NumberPassword;
class PasswordManager;

/// Shows the on-screen keypad near a keypad door and forwards its keys to that door.
class PanelKeypad : public Component {
    HS_COMPONENT(PanelKeypad)
public:
    /// The card with the keys; shown and hidden here.
    Ref<Object> pad;
    /// The digits typed so far, as the keypad's display shows them.
    Ref<Text> txtInput;
    /// How near (world units, along the ground) the character must be to the keypad.
    float reach = 3.0f;

    /// One key: "0" to "9", "C" (clear) or "OK" (confirm).
    void Press(const std::string& key);
    /// True while the keys are shown.
    bool Shown() const;

    void Update() override;
    void OnDisable() override;
    void Fields(FieldVisitor& v) override;
    void Handlers(HandlerTable& t) override;

    /// The keys of the door last in reach, found once per door.
    struct KeyCache {
        Ref<PasswordManager> door;
        std::vector<Ref<NumberPassword>> keys;
    };

private:
    KeyCache keyCache;
};

}  // namespace hs::game
