#pragma once
// The in-memory mirror of the player's core progress: one process-wide copy, read and written
// directly by every area. Writers change the value here first, then store it under its key.
// Also the complete table of store keys and the composition of the keys that carry an index.
#include <string>
#include <string_view>

#include "game/game_types.h"

namespace hs::game {

struct DataGame;

/// Every key the game reads or writes. Composed keys are a prefix followed by a decimal index.
struct PlayerKeys {
    static constexpr const char* MapPlayer = "MapPlayer";                    ///< int, 0
    static constexpr const char* CheckPointPlayer = "CheckPointPlayer";      ///< int, 0
    static constexpr const char* SettingSound = "SettingSound";              ///< int, 0 = on
    static constexpr const char* SettingMusic = "SettingMusic";              ///< int, 0 = on
    static constexpr const char* SettingRung = "SettingRung";                ///< int, 0 = on
    static constexpr const char* SettingSensitivity = "SettingSensitivity";  ///< float, 1.0
    static constexpr const char* LifePlayer = "LifePlayer";                  ///< int, 0
    static constexpr const char* CoinPlayer = "CoinPlayer";                  ///< int, 0
    static constexpr const char* SkinPlayer = "SkinPlayer";                  ///< int, 0
    static constexpr const char* IdSkinProcess = "IdSkinProcess";            ///< int, 0 = none
    static constexpr const char* ProcessSkin = "ProcessSkin";                ///< float, 0.0
    static constexpr const char* SkinOpen = "SkinOpen";              ///< + skin: int, 1 = owned
    static constexpr const char* AmoutVideoSkin = "AmoutVideoSkin";  ///< + skin: int, videos seen
    static constexpr const char* SkinSelectedProcess =
        "SkinSelectedProcess";                                       ///< + skin: int, 1 = used
    static constexpr const char* ProcessSpin = "ProcessSpin";        ///< float, 0.0
    static constexpr const char* Process = "process";                ///< + reward 0..2: int, 1
    static constexpr const char* LastTime = "LastTime";              ///< string, ""
    static constexpr const char* TimeOfflineNow = "TimeOfflineNow";  ///< float, 0.0
    static constexpr const char* RemoveAds = "removeAds";            ///< int, 0
    static constexpr const char* Map = "Map";                        ///< + map: int, 1 = visited
    static constexpr const char* CheckPoint = "CheckPoint";          ///< + stage: int, 1 = visited

    /// Default of the sensitivity, the one core value whose default is not zero.
    static constexpr float kDefaultSensitivity = 1.0f;
    /// The settings slider's range (content/templates/ui/panel_setting.json); a stored
    /// sensitivity outside it is brought inside at load.
    static constexpr float kMinSensitivity = 0.2f;
    static constexpr float kMaxSensitivity = 3.0f;
    /// Default of the wheel reward keys: 1 = nothing to claim.
    static constexpr int kDefaultProcess = 1;

    /// The prefix immediately followed by the decimal digits of a non-negative index.
    static std::string Compose(std::string_view prefix, int index);
    /// "SkinOpen" + skin.
    static std::string SkinOpenKey(int skin) { return Compose(SkinOpen, skin); }
    /// "AmoutVideoSkin" + skin.
    static std::string AmoutVideoSkinKey(int skin) { return Compose(AmoutVideoSkin, skin); }
    /// "SkinSelectedProcess" + skin.
    static std::string SkinSelectedProcessKey(int skin) {
        return Compose(SkinSelectedProcess, skin);
    }
    /// "process" + wheel reward index.
    static std::string ProcessKey(int reward) { return Compose(Process, reward); }
    /// "Map" + map (first-visit marker).
    static std::string MapKey(int map) { return Compose(Map, map); }
    /// "CheckPoint" + stage (first-visit marker; holds no map index).
    static std::string CheckPointKey(int stage) { return Compose(CheckPoint, stage); }
};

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

    /// Reads all eleven values from the store, each with its default. Values no game could have
    /// written (a negative balance, progress outside 0..100, a sensitivity off the slider) are
    /// corrected in memory, logged.
    static void Load(KeyValueStore& store);
    /// The balance to use for a stored one: never negative.
    static int SanitisedCoins(int stored);
    /// The skin progress to use for a stored one: 0 unless finite and within 0..100.
    static float SanitisedPercent(float stored);
    /// The sensitivity to use for a stored one: within the slider's range; the default for NaN.
    static float SanitisedSensitivity(float stored);
    /// balance + change, saturated to 0..INT_MAX.
    static int AddCoins(int balance, long long change);
    /// Brings the index values inside the content (after content shrank), keeping the saved
    /// frontier as far as the content allows. In memory only: the store keeps what was saved,
    /// so a smaller content set never destroys the frontier of a larger one.
    static void FitToContent(const DataGame& content);
    /// Stores the frontier after the player moved it on (CheckPointPlayer, and MapPlayer too
    /// when withMap), unless the stored frontier lies further: a frontier clamped to a smaller
    /// content is written back only once the player earns a point past the saved one.
    static void StoreFrontier(KeyValueStore& store, bool withMap);

    /// Loads the progress from the engine's store and fits it to the game manager's content.
    void Awake() override;
    /// Declares the values for the console.
    void Fields(FieldVisitor& v) override;
};

}  // namespace hs::game
