// Stored progress: first-launch defaults, composed keys, and stored indices brought back inside
// the content when it shrank.
#include <gtest/gtest.h>

#include <limits>

#include "engine/content/assets.h"
#include "engine/store/memory_store.h"
#include "game/flow/data_game.h"
#include "game/flow/info_player.h"
#include "support/game_fixture.h"

namespace hs::game {
namespace {

// InfoPlayer's fields are static and survive from one test to the next, so Load must assign a
// field even when its key is absent. The planted 99 has to become 0, and the planted sensitivity
// of 0 has to become 1, the one default here that is not zero.
TEST(FlowProgress, FirstLaunchReadsTheDefaults) {
    MemoryStore store;
    InfoPlayer::CoinPlayer = 99;  // left over from an earlier run in this process
    InfoPlayer::SettingSensitivity = 0.0f;
    InfoPlayer::Load(store);
    EXPECT_EQ(InfoPlayer::MapPlayer, 0);
    EXPECT_EQ(InfoPlayer::CheckPointPlayer, 0);
    EXPECT_EQ(InfoPlayer::SettingSound, 0);
    EXPECT_EQ(InfoPlayer::SettingMusic, 0);
    EXPECT_EQ(InfoPlayer::SettingRung, 0);
    EXPECT_FLOAT_EQ(InfoPlayer::SettingSensitivity, 1.0f);
    EXPECT_EQ(InfoPlayer::LifePlayer, 0);
    EXPECT_EQ(InfoPlayer::CoinPlayer, 0);
    EXPECT_EQ(InfoPlayer::SkinPlayer, 0);
    EXPECT_EQ(InfoPlayer::IdSkinProcess, 0);
    EXPECT_FLOAT_EQ(InfoPlayer::ProcessSkin, 0.0f);
    EXPECT_EQ(store.size(), 0u) << "loading writes nothing";
}

TEST(FlowProgress, LoadReadsEveryKeyIntoItsField) {
    MemoryStore store;
    // No value equals its field's first-launch default, so a key that Load misses shows up. Apart
    // from the three settings at 1, the numbers also differ from each other, which exposes two
    // swapped keys.
    store.SetInt("MapPlayer", 2);
    store.SetInt("CheckPointPlayer", 3);
    store.SetInt("SettingSound", 1);
    store.SetInt("SettingMusic", 1);
    store.SetInt("SettingRung", 1);
    store.SetFloat("SettingSensitivity", 0.25f);
    store.SetInt("LifePlayer", 7);
    store.SetInt("CoinPlayer", 120);
    store.SetInt("SkinPlayer", 4);
    store.SetInt("IdSkinProcess", 5);
    store.SetFloat("ProcessSkin", 37.5f);
    InfoPlayer::Load(store);
    EXPECT_EQ(InfoPlayer::MapPlayer, 2);
    EXPECT_EQ(InfoPlayer::CheckPointPlayer, 3);
    EXPECT_EQ(InfoPlayer::SettingSound, 1);
    EXPECT_EQ(InfoPlayer::SettingMusic, 1);
    EXPECT_EQ(InfoPlayer::SettingRung, 1);
    EXPECT_FLOAT_EQ(InfoPlayer::SettingSensitivity, 0.25f);
    EXPECT_EQ(InfoPlayer::LifePlayer, 7);
    EXPECT_EQ(InfoPlayer::CoinPlayer, 120);
    EXPECT_EQ(InfoPlayer::SkinPlayer, 4);
    EXPECT_EQ(InfoPlayer::IdSkinProcess, 5);
    EXPECT_FLOAT_EQ(InfoPlayer::ProcessSkin, 37.5f);
}

TEST(FlowProgress, StoredValuesNoGameWritesAreReadAsSafeOnes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each field is corrected in its own way. Negative coins become 0. A percentage outside 0 to
    // 100 is dropped to 0 and not clamped, so 100.5 gives 0, not 100. Sensitivity is clamped to
    // 0.2 to 3, so 0.1 gives 0.2 and infinity gives 3, while NaN, which has no nearer edge, gives
    // the default 1.
    struct Case {
        int coins;
        float percent, sensitivity;
        int wantCoins;
        float wantPercent, wantSensitivity;
    } cases[] = {
        {2147483647, 100.0f, 3.0f, 2147483647, 100.0f, 3.0f},  // the edges are kept
        {-1, nan, nan, 0, 0.0f, 1.0f},
        {-2147483647 - 1, inf, 1e38f, 0, 0.0f, 3.0f},
        {5, -inf, -1e38f, 5, 0.0f, 0.2f},
        {5, 1e30f, inf, 5, 0.0f, 3.0f},
        {5, 2e7f, 0.0f, 5, 0.0f, 0.2f},
        {5, 100.5f, 0.1f, 5, 0.0f, 0.2f},
        {5, -0.5f, 0.2f, 5, 0.0f, 0.2f},
    };
    for (const Case& c : cases) {
        // The percentage differs in every row, so it is enough to name the failing one.
        SCOPED_TRACE(c.percent);
        MemoryStore store;
        store.SetInt("CoinPlayer", c.coins);
        store.SetFloat("ProcessSkin", c.percent);
        store.SetFloat("SettingSensitivity", c.sensitivity);
        InfoPlayer::Load(store);
        EXPECT_EQ(InfoPlayer::CoinPlayer, c.wantCoins);
        // NaN compares equal to nothing, so one that got through Load fails here and on the next
        // line.
        EXPECT_FLOAT_EQ(InfoPlayer::ProcessSkin, c.wantPercent);
        EXPECT_FLOAT_EQ(InfoPlayer::SettingSensitivity, c.wantSensitivity);
        // Corrected in memory only: the stored value is kept until the game writes its own.
        EXPECT_EQ(store.GetInt("CoinPlayer", 0), c.coins);
    }
}

TEST(FlowProgress, ComposedKeysArePrefixAndDecimalIndex) {
    // These strings are the names that saved values are stored under, so a change in their form
    // would leave existing saves unread. The index has no separator or padding, and the rows with
    // 10, 11 and 12 cover two digits.
    struct Case {
        std::string got;
        const char* want;
    } cases[] = {
        {PlayerKeys::SkinOpenKey(0), "SkinOpen0"},
        {PlayerKeys::SkinOpenKey(3), "SkinOpen3"},
        {PlayerKeys::SkinOpenKey(10), "SkinOpen10"},
        {PlayerKeys::SkinOpenKey(12), "SkinOpen12"},
        {PlayerKeys::MapKey(2), "Map2"},
        {PlayerKeys::CheckPointKey(3), "CheckPoint3"},
        {PlayerKeys::AmoutVideoSkinKey(1), "AmoutVideoSkin1"},
        {PlayerKeys::SkinSelectedProcessKey(11), "SkinSelectedProcess11"},
        {PlayerKeys::ProcessKey(0), "process0"},
    };
    for (auto& c : cases) EXPECT_EQ(c.got, c.want);
    // The wheel reward reads "nothing to claim" until it is written.
    MemoryStore store;
    // The store returns the caller's fallback for a missing key, so a reader has to pass
    // kDefaultProcess itself to get 1.
    EXPECT_EQ(store.GetInt(PlayerKeys::ProcessKey(0), PlayerKeys::kDefaultProcess), 1);
}

// Content with two maps of 4 and 3 checkpoints (3 and 2 stages) and two skins.
DataGame TwoMapContent() {
    DataGame data;
    data.dataMaps.resize(2);
    // The final checkpoint starts no stage, so the last stage index is amoutCheckpoint - 2: 4
    // checkpoints give stages 0 to 2, and 3 give 0 and 1.
    data.dataMaps[0].amoutCheckpoint = 4;
    data.dataMaps[1].amoutCheckpoint = 3;
    data.dataSkinCharacters.resize(2);
    return data;
}

TEST(FlowProgress, StoredIndicesOutsideTheContentAreBroughtInside) {
    // The map decides first, and the stage is then judged against it. Map 5 becomes map 1 with its
    // last stage 1, although the stored stage 0 would have fitted. Map -3 goes to the very start,
    // and its stored stage 2 is dropped although map 0 has one. Skin indices are not clamped: one
    // outside the list falls back to 0.
    struct Case {
        const char* what;
        int map, stage, skin, target;  // stored
        int wantMap, wantStage, wantSkin, wantTarget;
    } cases[] = {
        {"inside: untouched", 1, 1, 1, 1, 1, 1, 1, 1},
        {"map beyond the last: last map, its last stage", 5, 0, 0, 0, 1, 1, 0, 0},
        {"stage beyond its map: the map's last stage", 0, 9, 0, 0, 0, 2, 0, 0},
        {"stage at the map's final checkpoint: last stage", 1, 2, 0, 0, 1, 1, 0, 0},
        {"negative map: the start", -3, 2, 0, 0, 0, 0, 0, 0},
        {"negative stage: the map's start", 1, -1, 0, 0, 1, 0, 0, 0},
        {"skins beyond the list: skin 0", 0, 0, 2, 7, 0, 0, 0, 0},
        {"negative skins: skin 0", 0, 0, -1, -2, 0, 0, 0, 0},
    };
    const DataGame data = TwoMapContent();
    for (auto& c : cases) {
        MemoryStore store;
        store.SetInt("MapPlayer", c.map);
        store.SetInt("CheckPointPlayer", c.stage);
        store.SetInt("SkinPlayer", c.skin);
        store.SetInt("IdSkinProcess", c.target);
        // The order matters: Load fills the static fields from the store, and FitToContent then
        // corrects those fields against the content.
        InfoPlayer::Load(store);
        InfoPlayer::FitToContent(data);
        EXPECT_EQ(InfoPlayer::MapPlayer, c.wantMap) << c.what;
        EXPECT_EQ(InfoPlayer::CheckPointPlayer, c.wantStage) << c.what;
        EXPECT_EQ(InfoPlayer::SkinPlayer, c.wantSkin) << c.what;
        EXPECT_EQ(InfoPlayer::IdSkinProcess, c.wantTarget) << c.what;
        // The store keeps what was saved: a smaller content set must not destroy the frontier
        // of a larger one for good.
        EXPECT_EQ(store.GetInt("MapPlayer", -100), c.map) << c.what;
        // The fallback -100 is stored by no row, so a key that was erased cannot pass for one that
        // was kept; -1 would not do, as some rows store it.
        EXPECT_EQ(store.GetInt("CheckPointPlayer", -100), c.stage) << c.what;
        EXPECT_EQ(store.GetInt("SkinPlayer", -100), c.skin) << c.what;
        EXPECT_EQ(store.GetInt("IdSkinProcess", -100), c.target) << c.what;
    }
}

TEST(FlowProgress, ProgressInsideTheContentIsNotRewritten) {
    MemoryStore store;  // first launch: nothing stored, nothing to correct
    InfoPlayer::Load(store);
    InfoPlayer::FitToContent(TwoMapContent());
    // The size counts keys, so even writing back an unchanged 0 would fail.
    EXPECT_EQ(store.size(), 0u);
}

TEST(FlowProgress, AFrontierIsStoredOnlyWhenItPassesTheSavedOne) {
    // Frontiers compare by map first and by stage only within the same map: map 1 stage 0 passes
    // map 0 stage 2, but map 1 stage 2 stays behind map 7 stage 3 and nothing is written. Without
    // withMap only the stage is stored, which is why the first win leaves the map key absent.
    struct Case {
        const char* what;
        int storedMap, storedStage;  // -1: nothing stored
        int map, stage;              // the frontier in memory after the player moved it
        bool withMap;
        int wantMap, wantStage;  // stored afterwards (-1: absent)
    } cases[] = {
        {"next stage", 0, 1, 0, 2, false, 0, 2},
        {"next map", 0, 2, 1, 0, true, 1, 0},
        {"first win, nothing stored", -1, -1, 0, 1, false, -1, 1},
        {"behind a larger content's map", 7, 3, 1, 2, false, 7, 3},
        {"behind a larger content's stage", 1, 4, 1, 2, false, 1, 4},
        {"next map behind a larger content", 7, 3, 1, 0, true, 7, 3},
    };
    for (auto& c : cases) {
        MemoryStore store;
        if (c.storedMap >= 0) store.SetInt("MapPlayer", c.storedMap);
        if (c.storedStage >= 0) store.SetInt("CheckPointPlayer", c.storedStage);
        // The fields are set directly, without Load, because memory may lie behind the store once
        // FitToContent has pulled a larger save back.
        InfoPlayer::MapPlayer = c.map;
        InfoPlayer::CheckPointPlayer = c.stage;
        InfoPlayer::StoreFrontier(store, c.withMap);
        // The fallback matches the table's -1, so an absent key reads as the -1 the row expects.
        EXPECT_EQ(store.GetInt("MapPlayer", -1), c.wantMap) << c.what;
        EXPECT_EQ(store.GetInt("CheckPointPlayer", -1), c.wantStage) << c.what;
    }
}

class FlowProgressScene : public test::GameFixture {};

TEST_F(FlowProgressScene, TheGameSceneFitsStoredProgressToItsContentWhenLoaded) {
    // A frontier past the shipped content lands on the last stage of its last map.
    auto data = engine->GetService<Assets>()->Get<DataGame>("data_game");
    ASSERT_TRUE(data && !data->dataMaps.empty());
    const int lastMap = static_cast<int>(data->dataMaps.size()) - 1;
    // Computed from the loaded content, so the test keeps holding when maps or checkpoints are
    // added.
    const int lastStage = data->dataMaps[lastMap].amoutCheckpoint - 2;
    Store().SetInt("MapPlayer", lastMap + 4);
    // Stage 0 exists in the last map, yet the last stage is expected, because the stored map lies
    // beyond the content.
    Store().SetInt("CheckPointPlayer", 0);
    Store().SetInt("SkinPlayer", static_cast<int>(data->dataSkinCharacters.size()) + 50);
    Store().SetInt("CoinPlayer", 42);
    // The store must be filled before this call: loading the scene is what reads and fits the
    // progress, and the test calls neither step itself.
    LoadScene("GameScene");
    EXPECT_EQ(InfoPlayer::MapPlayer, lastMap);
    EXPECT_EQ(InfoPlayer::CheckPointPlayer, lastStage);
    EXPECT_EQ(InfoPlayer::SkinPlayer, 0);
    EXPECT_EQ(InfoPlayer::CoinPlayer, 42);
    EXPECT_EQ(Store().GetInt("MapPlayer", -1), lastMap + 4) << "the saved frontier stays";
    EXPECT_EQ(Store().GetInt("CheckPointPlayer", -1), 0);
}

}  // namespace
}  // namespace hs::game
