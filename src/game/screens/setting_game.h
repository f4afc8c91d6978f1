#pragma once
// The settings popup: music, sound and vibration switches, look sensitivity, rating link.
#include "game/game_types.h"

namespace hs::game {

/// The settings popup; stores each setting as it changes, and all of them when it closes.
class SettingGame : public Component {
    HS_COMPONENT(SettingGame)

    /// Look sensitivity.
    Ref<Slider> sliderSensitivity;
    /// Vibration switch (bool parameter "On").
    Ref<Animator> aniSettingRung;
    /// Sound-effects switch (bool parameter "On").
    Ref<Animator> aniSettingSound;
    /// Music switch (bool parameter "On").
    Ref<Animator> aniSettingMusic;
    /// The popup body that scales in.
    Ref<Object> popupSetting;

    /// Switch: toggles music.
    void SettingMusic();
    /// Switch: toggles sound effects.
    void SettingSound();
    /// Switch: toggles vibration.
    void SettingRung();
    /// Button: closes the popup.
    void CloseSetting();
    /// Button: opens the store page.
    void EventRateGame();

    /// Opening: switches, slider and scale-in.
    void OnEnable() override;
    /// Stores the sensitivity when the slider has moved.
    void Update() override;
    /// Closing: stores the settings.
    void OnDisable() override;
    void Fields(FieldVisitor& v) override;
    void Handlers(HandlerTable& t) override;

private:
    // Sets the three switches' "On" from the settings.
    void UpdateSetting();
    // Stores one switch's value.
    void StoreInt(const char* key, int value);

    float storedSensitivity = 0.0f;  // the slider value last stored
};

}  // namespace hs::game
