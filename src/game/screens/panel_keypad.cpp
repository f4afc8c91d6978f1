/*
 * Shows the on-screen keys while the character stands near a shut keypad door and passes taps on
 * to that door. Update looks for a door in reach every frame, sets the card's visibility from the
 * answer and copies the door's typed digits to the display. Press runs the same search again
 * before it forwards a key, so a tap with no door in reach is dropped. The digits live in the door
 * alone; what is kept here is the key cache that both paths share.
 */
#include "game/screens/panel_keypad.h"

#include "engine/anim/animator.h"
#include "engine/core/handlers.h"
#include "engine/core/object.h"
#include "engine/ui/graphics.h"
#include "game/flow/game_manager.h"
#include "game/level/number_password.h"
#include "game/level/password_manager.h"
#include "game/player/character_manager.h"
#include "game/player/controler_player.h"

namespace hs::game {

namespace {

// The keypad's middle: the average of its active keys (the door object itself stands at the
// door). The door's keys are looked up once per door: walking its subtree every frame was a
// sixteenth of the headless frame. A destroyed key makes the lookup run again.
bool KeypadCentre(const PasswordManager& door, PanelKeypad::KeyCache& cache, glm::vec3& centre) {
    bool stale = cache.door.Get() != &door;
    // An empty list for the same door is not stale, so a door without keys is not searched again
    // on each call.
    for (size_t i = 0; i < cache.keys.size() && !stale; ++i) stale = !cache.keys[i];
    if (stale) {
        cache.door = Ref<PasswordManager>(const_cast<PasswordManager*>(&door));
        cache.keys.clear();
        for (NumberPassword* key : door.GetObject().GetComponentsInChildren<NumberPassword>(true))
            cache.keys.emplace_back(key);
    }
    int count = 0;
    centre = glm::vec3(0.0f);
    for (const Ref<NumberPassword>& key : cache.keys) {
        const Object& o = key->GetObject();
        // Activity is tested on every call, not when the cache is filled, so keys can be switched
        // on and off without a new lookup.
        if (!o.ActiveInHierarchy()) continue;
        centre += o.Position();
        ++count;
    }
    // With no active key there is no middle to measure from, and the division below would be by
    // zero.
    if (count == 0) return false;
    centre /= float(count);
    return true;
}

// The keypad door the character stands at now, or nullptr.
PasswordManager* DoorInReach(float reach, PanelKeypad::KeyCache& cache) {
    PasswordManager* door = PasswordManager::instance.Get();
    GameManager* gm = GameManager::instance.Get();
    ControlerPlayer* player = ControlerPlayer::instance.Get();
    CharacterManager* character = player ? player->characterManager.Get() : nullptr;
    if (!door || !gm || !gm->isPlayGame || !character || !door->GetObject().ActiveInHierarchy())
        return nullptr;
    // A door without an animator counts as shut.
    if (Animator* ani = door->aniDoor.Get(); ani && ani->GetBool("OpenDoor")) return nullptr;
    glm::vec3 centre;
    if (!KeypadCentre(*door, cache, centre)) return nullptr;
    glm::vec3 d = character->GetObject().Position() - centre;
    // Height is ignored and the limit is inclusive. With reach 3, an offset of 2 in x and 2 in z
    // gives about 2.83 and counts, whatever y is; 3 and 1 give about 3.16 and do not.
    return glm::length(glm::vec2(d.x, d.z)) <= reach ? door : nullptr;
}

}  // namespace

// The second flag of EventButton marks confirm and the third marks clear, both with empty text.
// Anything but "C", "OK" or a single digit is ignored, so "12" does nothing.
void PanelKeypad::Press(const std::string& key) {
    PasswordManager* door = DoorInReach(reach, keyCache);
    if (!door) return;
    if (key == "C")
        door->EventButton("", false, true);
    else if (key == "OK")
        door->EventButton("", true, false);
    else if (key.size() == 1 && key[0] >= '0' && key[0] <= '9')
        door->EventButton(key, false, false);
}

bool PanelKeypad::Shown() const {
    const Object* card = pad.Get();
    return card && card->ActiveSelf();
}

void PanelKeypad::Update() {
    Object* card = pad.Get();
    if (!card) return;
    PasswordManager* door = DoorInReach(reach, keyCache);
    // The card is switched only when its state differs from the wanted one, not on every frame.
    if (card->ActiveSelf() != (door != nullptr)) card->SetActive(door != nullptr);
    if (Text* input = txtInput.Get(); input && door)
        input->text = door->passwordInputPlayer.empty() ? "----" : door->passwordInputPlayer;
}

void PanelKeypad::OnDisable() {
    // Update does not run while the component is disabled, so the card has to be hidden here.
    if (Object* card = pad.Get()) card->SetActive(false);
}

void PanelKeypad::Fields(FieldVisitor& v) {
    v("pad", pad);
    v("txtInput", txtInput);
    v("reach", reach);
}

void PanelKeypad::Handlers(HandlerTable& t) {
    t.Add("Press", [this](const std::string& key) { Press(key); });
}

}  // namespace hs::game
