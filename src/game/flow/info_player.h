#pragma once
// The in-memory mirror of the player's core progress: one process-wide copy, read and written
// directly by every area. Writers change the value here first, then store it under its key.
#include "game/game_types.h"

namespace hs::game {

/// Holds the eleven core progress values and loads them from the store when created.
class InfoPlayer : public Component {
    HS_COMPONENT(InfoPlayer)

    /// Index of the furthest map reached.
    static inline int MapPlayer = 0;
    /// Index of the furthest stage reached inside map MapPlayer.
    static inline int CheckPointPlayer = 0;
    /// Sound effects: 0 = on, anything else = off.
    static inline int SettingSound = 0;
    /// Music: 0 = on, anything else = muted.
    static inline int SettingMusic = 0;
    /// Vibration: 0 = on, anything else = off.
    static inline int SettingRung = 0;
    /// Look sensitivity factor of the drag-to-look camera.
    static inline float SettingSensitivity = 1.0f;
    /// Life counter; loaded and saved back unchanged.
    static inline int LifePlayer = 0;
    /// Coin balance.
    static inline int CoinPlayer = 0;
    /// Index of the skin in use.
    static inline int SkinPlayer = 0;
    /// Skin the win-screen progress bar fills toward; 0 = none chosen.
    static inline int IdSkinProcess = 0;
    /// Skin-progress percentage, 0 to 100.
    static inline float ProcessSkin = 0.0f;

    /// Reads all eleven values from the store, each with its default.
    static void Load(KeyValueStore& store);

    /// Loads the progress from the engine's store.
    void Awake() override;
};

}  // namespace hs::game
