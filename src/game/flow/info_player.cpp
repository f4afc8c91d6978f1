#include "game/flow/info_player.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"
#include "game/flow/data_game.h"
#include "game/flow/game_manager.h"

namespace hs::game {

std::string PlayerKeys::Compose(std::string_view prefix, int index) {
    HS_ASSERT(index >= 0);
    // std::to_string is locale-independent for integers: plain digits, no grouping.
    return std::string(prefix) + std::to_string(index);
}

void InfoPlayer::Load(KeyValueStore& store) {
    MapPlayer = store.GetInt(PlayerKeys::MapPlayer, 0);
    CheckPointPlayer = store.GetInt(PlayerKeys::CheckPointPlayer, 0);
    SettingSound = store.GetInt(PlayerKeys::SettingSound, 0);
    SettingMusic = store.GetInt(PlayerKeys::SettingMusic, 0);
    SettingRung = store.GetInt(PlayerKeys::SettingRung, 0);
    SettingSensitivity = SanitisedSensitivity(
        store.GetFloat(PlayerKeys::SettingSensitivity, PlayerKeys::kDefaultSensitivity));
    LifePlayer = store.GetInt(PlayerKeys::LifePlayer, 0);
    CoinPlayer = SanitisedCoins(store.GetInt(PlayerKeys::CoinPlayer, 0));
    SkinPlayer = store.GetInt(PlayerKeys::SkinPlayer, 0);
    IdSkinProcess = store.GetInt(PlayerKeys::IdSkinProcess, 0);
    ProcessSkin = SanitisedPercent(store.GetFloat(PlayerKeys::ProcessSkin, 0.0f));
}

// A damaged or hand-edited store must not lock the game: the corrected values live in memory
// only, and reach the store the next time the game writes them for its own reasons.
int InfoPlayer::SanitisedCoins(int stored) {
    if (stored >= 0) return stored;
    LogWarn("progress: stored CoinPlayer = {} is negative; using 0", stored);
    return 0;
}

float InfoPlayer::SanitisedPercent(float stored) {
    if (std::isfinite(stored) && stored >= 0.0f && stored <= 100.0f) return stored;
    LogWarn("progress: stored ProcessSkin = {} lies outside 0..100; using 0", stored);
    return 0.0f;
}

float InfoPlayer::SanitisedSensitivity(float stored) {
    if (std::isnan(stored)) {
        LogWarn("progress: stored SettingSensitivity is not a number; using {}",
                PlayerKeys::kDefaultSensitivity);
        return PlayerKeys::kDefaultSensitivity;
    }
    float fitted = std::clamp(stored, PlayerKeys::kMinSensitivity, PlayerKeys::kMaxSensitivity);
    if (fitted != stored)
        LogWarn(
            "progress: stored SettingSensitivity = {} lies outside the slider's range; using {}",
            stored, fitted);
    return fitted;
}

int InfoPlayer::AddCoins(int balance, long long change) {
    // Saturates: a balance is never negative, and a payout on a full purse keeps it full.
    long long sum = static_cast<long long>(balance) + change;
    return static_cast<int>(std::clamp<long long>(sum, 0, std::numeric_limits<int>::max()));
}

namespace {

// Sets a value in memory, only when it differs, with one line saying what was corrected.
void Correct(int& value, int fitted, const char* key) {
    if (value == fitted) return;
    LogWarn("progress: stored {} = {} lies outside the content; using {} (the store keeps it)", key,
            value, fitted);
    value = fitted;
}

}  // namespace

void InfoPlayer::FitToContent(const DataGame& content) {
    const int maps = static_cast<int>(content.dataMaps.size());
    if (maps > 0) {
        int map = std::clamp(MapPlayer, 0, maps - 1);
        // A frontier beyond the content ends on the last stage that still exists; a negative
        // one is unreadable and restarts the map.
        int lastStage = std::max(0, content.dataMaps[map].amoutCheckpoint - 2);
        int stage = MapPlayer > map ? lastStage : std::clamp(CheckPointPlayer, 0, lastStage);
        if (MapPlayer < 0) stage = 0;
        Correct(MapPlayer, map, PlayerKeys::MapPlayer);
        Correct(CheckPointPlayer, stage, PlayerKeys::CheckPointPlayer);
    }
    const int skins = static_cast<int>(content.dataSkinCharacters.size());
    auto skinOrZero = [skins](int s) { return s >= 0 && s < skins ? s : 0; };
    Correct(SkinPlayer, skinOrZero(SkinPlayer), PlayerKeys::SkinPlayer);
    Correct(IdSkinProcess, skinOrZero(IdSkinProcess), PlayerKeys::IdSkinProcess);
}

void InfoPlayer::StoreFrontier(KeyValueStore& store, bool withMap) {
    const int storedMap = store.GetInt(PlayerKeys::MapPlayer, 0);
    const int storedStage = store.GetInt(PlayerKeys::CheckPointPlayer, 0);
    if (storedMap > MapPlayer || (storedMap == MapPlayer && storedStage > CheckPointPlayer))
        return;  // saved further than this content reaches: the saved frontier stands
    if (withMap) store.SetInt(PlayerKeys::MapPlayer, MapPlayer);
    store.SetInt(PlayerKeys::CheckPointPlayer, CheckPointPlayer);
}

void InfoPlayer::Awake() {
    auto* store = GetEngine().GetService<KeyValueStore>();
    if (!store) {
        LogError("InfoPlayer: no key-value store; progress starts from the defaults");
        return;
    }
    Load(*store);
    // The game manager may wake after this component, so it is looked up rather than its slot.
    for (GameManager* gm : GetEngine().FindAll<GameManager>())
        if (gm->dataGame) {
            FitToContent(*gm->dataGame);
            break;
        }
}

void InfoPlayer::Fields(FieldVisitor& v) {
    v("MapPlayer", MapPlayer);
    v("CheckPointPlayer", CheckPointPlayer);
    v("SettingSound", SettingSound);
    v("SettingMusic", SettingMusic);
    v("SettingRung", SettingRung);
    v("SettingSensitivity", SettingSensitivity);
    v("LifePlayer", LifePlayer);
    v("CoinPlayer", CoinPlayer);
    v("SkinPlayer", SkinPlayer);
    v("IdSkinProcess", IdSkinProcess);
    v("ProcessSkin", ProcessSkin);
}

}  // namespace hs::game
