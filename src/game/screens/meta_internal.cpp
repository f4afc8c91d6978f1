/*
 * Gives the meta screens short calls into the store, audio, panels, sprites and coins. The helpers
 * look up the manager or service they need at the moment of the call, so callers need no null
 * checks of their own. RunCoinFlight ties a payout to the end of the coin animation.
 */
#include "game/screens/meta_internal.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/render_components.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "game/flow/game_manager.h"
#include "game/flow/ui_manager.h"
#include "game/screens/event_ani_money.h"
#include "game/services/audio_manager.h"

namespace hs::game::meta {

KeyValueStore* Store(const Component& c) {
    auto* store = c.GetEngine().GetService<KeyValueStore>();
    if (!store)
        LogOnce(
            LogLevel::Error,
            fmt::format("{}: no key-value store installed; nothing is remembered", c.TypeName()));
    return store;
}

void PlayGameSound(AssetRef<AudioClip> AudioManager::*clip) {
    // The clip comes as a pointer to member, so a caller can name it without having the manager at
    // hand.
    if (AudioManager* audio = AudioManager::instance.Get())
        audio->PlayAudio(true, false, 1.0f, audio->audioGame, audio->*clip);
}

void PlayClick() {
    PlayGameSound(&AudioManager::audioClipClick);
}

void ShowPanel(Ref<Object> UiManager::*panel) {
    if (UiManager* ui = UiManager::instance.Get()) ui->LoadPanel(ui->*panel);
}

void SetSprite(Image* image, const AssetRef<Sprite>& sprite) {
    // The image refers to its sprite by name, so an empty name stands for no picture.
    if (image) image->sprite = sprite ? sprite->name : std::string();
}

glm::vec3 FlightStart(const Object* object) {
    if (!object) return glm::vec3(0.0f);
    if (auto* rect = object->GetComponent<RectTransform>())
        return glm::vec3(rect->CanvasPosition(), 0.0f);
    return object->Position();
}

void RunCoinFlight(glm::vec3 from, std::function<void()> pay) {
    if (EventAniMoney* flight = EventAniMoney::instance.Get()) {
        flight->RunAniMoney(from, [pay = std::move(pay)](bool) {
            if (pay) pay();
        });
        return;
    }
    // Here pay runs before this function returns, so callers must have their own state ready
    // before the call.
    if (pay) pay();
}

void UpdateCoin(bool isPlus, int coin) {
    if (GameManager* gm = GameManager::instance.Get())
        gm->UpdateCoin(isPlus, coin);
    else
        LogError("no game manager: {} coins not {}", coin, isPlus ? "paid" : "spent");
}

}  // namespace hs::game::meta
