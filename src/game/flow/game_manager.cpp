#include "game/flow/game_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/tween_service.h"
#include "engine/camera/virtual_cameras.h"
#include "engine/content/template.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "game/flow/info_player.h"
#include "game/flow/ui_manager.h"
#include "game/level/map_manager.h"
#include "game/player/character_manager.h"
#include "game/player/controler_player.h"
#include "game/services/applovin_max_manager.h"
#include "game/services/audio_manager.h"

namespace hs::game {

namespace {

constexpr float kWipeSeconds = 1.0f;      // each size tween of the wipe
constexpr float kWipeHoldSeconds = 1.0f;  // covered time before the uncover starts
constexpr glm::vec2 kWipeCovered{0.0f, 0.0f};
constexpr glm::vec2 kWipeOpen{2500.0f, 2500.0f};

void StoreInt(Engine& engine, const char* key, int value) {
    if (auto* store = engine.GetService<KeyValueStore>()) store->SetInt(key, value);
}

void StoreFrontier(Engine& engine, bool withMap) {
    if (auto* store = engine.GetService<KeyValueStore>())
        InfoPlayer::StoreFrontier(*store, withMap);
}

void SetFreeLook(bool enabled) {
    if (ControlerPlayer* player = ControlerPlayer::instance.Get())
        if (FreeLookCamera* cam = player->freeLookCamera.Get()) cam->SetEnabled(enabled);
}

// Halves go to the even neighbour, whatever the floating-point environment says.
float RoundHalfEven(float v) {
    float whole = std::floor(v);
    float rest = v - whole;
    if (rest > 0.5f || (rest == 0.5f && std::fmod(whole, 2.0f) != 0.0f)) whole += 1.0f;
    return whole + 0.0f;  // + 0 turns -0 into 0
}

// The text a single-precision number shows by default: plain digits up to seven of them.
std::string FloatText(float v) {
    return fmt::format("{:.7G}", v);
}

}  // namespace

void GameManager::UpdateCoin(bool _isPlus, int _coin) {
    const int before = InfoPlayer::CoinPlayer;
    const long long change =
        _isPlus ? static_cast<long long>(_coin) : -static_cast<long long>(_coin);
    InfoPlayer::CoinPlayer = InfoPlayer::AddCoins(before, change);
    StoreInt(GetEngine(), PlayerKeys::CoinPlayer, InfoPlayer::CoinPlayer);
    // What the balance really moved by: sums saturate at the ends of the range.
    StartRoutine(CountCoin(InfoPlayer::CoinPlayer - before));
}

Routine GameManager::CountCoin(int change) {
    // From the old balance: a gain counts up, a spend counts down.
    float shown = static_cast<float>(static_cast<long long>(InfoPlayer::CoinPlayer) - change);
    while (true) {
        const float before = shown;
        // Compared as floats: near the top of the int range the balance's float is 2^31, which
        // no int holds.
        const float balance = static_cast<float>(InfoPlayer::CoinPlayer);
        shown = shown + (balance - shown) * 0.1f;
        float whole = RoundHalfEven(shown);
        // Above about a million a tenth of the last half coin no longer moves a float; the
        // count would never end, so it lands on the balance instead.
        if (shown == before && whole != balance) whole = balance;
        if (Text* txt = txtCoinGame.Get()) txt->text = FloatText(whole);
        if (whole == balance) co_return;
        co_await NextFrame{};
    }
}

void GameManager::LoadMap(int _indexMap, int _indexCheckPoint) {
    if (Object* parent = posMap.Get())
        for (size_t i = 0; i < parent->ChildCount(); ++i) GetEngine().Destroy(parent->Child(i));
    indexMapNow = _indexMap;
    indexCheckPointNow = _indexCheckPoint;
    if (!dataGame || _indexMap < 0 || _indexMap >= static_cast<int>(dataGame->dataMaps.size())) {
        LogError("GameManager.LoadMap: no map {} in the content", _indexMap);
        return;
    }
    const auto& map = dataGame->dataMaps[_indexMap].MapGame;
    if (!map) {
        LogError("GameManager.LoadMap: map {} has no template", _indexMap);
        return;
    }
    Instantiate(GetEngine(), *map, posMap.Get());
}

void GameManager::ChangeScene(std::function<void()> callback, std::function<void()> callback2) {
    Ref<RectTransform> shape = uiChangeScene;
    Ref<Object> overlay = shape ? Ref<Object>(shape->GetObject().Parent()) : Ref<Object>();
    auto covered = [callback = std::move(callback)] {
        if (UiManager* ui = UiManager::instance.Get()) ui->LoadPanel(nullptr);
        if (callback) callback();
    };
    ++wipesRunning;
    Ref<GameManager> self(this);
    auto uncovered = [self, overlay, callback2 = std::move(callback2)] {
        if (Object* o = overlay.Get()) o->SetActive(false);
        if (GameManager* gm = self.Get())
            gm->EndWipe(callback2);
        else if (callback2)
            callback2();
    };
    auto* tweens = GetEngine().GetService<TweenService>();
    if (!shape || !tweens) {
        // Without the shape the wipe keeps its timing, so play never waits forever.
        LogError("GameManager.ChangeScene: no wipe shape or tween service; wiping unseen");
        Invoke("ChangeScene", kWipeSeconds, [this, covered, uncovered] {
            covered();
            Invoke("ChangeScene", kWipeHoldSeconds + kWipeSeconds, uncovered);
        });
        return;
    }
    if (Object* o = overlay.Get()) o->SetActive(true);
    auto get = [shape] { return shape ? shape->Size() : glm::vec2(0.0f); };
    auto set = [shape](glm::vec2 s) {
        if (shape) shape->SetSize(s);
    };
    tweens->To<glm::vec2>(shape, get, set, kWipeCovered, kWipeSeconds)
        .OnComplete([tweens, shape, get, set, covered, uncovered] {
            covered();
            tweens->To<glm::vec2>(shape, get, set, kWipeOpen, kWipeSeconds)
                .SetDelay(kWipeHoldSeconds)
                .OnComplete(uncovered);
        });
}

void GameManager::EndWipe(const std::function<void()>& callback2) {
    // The panel comes first: the home panel drops the waiting resume, the HUD lets it through.
    if (callback2) callback2();
    wipesRunning = std::max(wipesRunning - 1, 0);
    if (wipesRunning == 0 && isPlayAfterWipe) {
        isPlayAfterWipe = false;
        isPlayGame = true;
    }
}

void GameManager::ResumePlay() {
    // The player is never steered blind: under a wipe, play waits for the screen to uncover.
    if (wipesRunning > 0)
        isPlayAfterWipe = true;
    else
        isPlayGame = true;
}

void GameManager::StopPlay() {
    isPlayGame = false;
    isPlayAfterWipe = false;
}

void GameManager::CheckWin() {
    MapManager* map = mapNow.Get();
    if (!map) {
        LogError("GameManager.CheckWin: no current map");
        return;
    }
    const int stages = static_cast<int>(map->parentMissionLevel.size());
    const int maps = dataGame ? static_cast<int>(dataGame->dataMaps.size()) : 0;
    CharacterManager* character =
        ControlerPlayer::instance ? ControlerPlayer::instance->characterManager.Get() : nullptr;
    pointNear.Reset();
    isPointLast = indexMission == stages - 1;
    isPlayGame = false;
    SetFreeLook(false);
    if (character) character->CharacterWin(isPointLast);
    if (isPointLast) {
        if (indexMapNow == InfoPlayer::MapPlayer) {
            if (InfoPlayer::MapPlayer == maps - 1) {
                // The end of the content: nothing to advance, nothing stored, no jingle.
                isEndGame = true;
                return;
            }
            InfoPlayer::MapPlayer += 1;
            indexMapNow = InfoPlayer::MapPlayer;
            InfoPlayer::CheckPointPlayer = 0;
            StoreFrontier(GetEngine(), true);
            indexCheckPointNow = 0;
        } else {
            indexMapNow += 1;
            indexCheckPointNow = 0;
        }
    } else if (indexMapNow == InfoPlayer::MapPlayer &&
               indexCheckPointNow == InfoPlayer::CheckPointPlayer) {
        InfoPlayer::CheckPointPlayer += 1;
        StoreFrontier(GetEngine(), false);
        indexCheckPointNow = InfoPlayer::CheckPointPlayer;
    } else {
        indexCheckPointNow += 1;
    }
    if (AudioManager* audio = AudioManager::instance.Get())
        audio->PlayAudio(true, false, 1.0f, audio->audioGame, audio->audioClipWin);
}

void GameManager::Awake() {
    instance = this;
}

void GameManager::Start() {
    listIdMission.clear();
    if (UiManager* ui = UiManager::instance.Get()) ui->LoadPanel(ui->panelHome);
    if (dataGame && dataGame->character)
        Instantiate(GetEngine(), *dataGame->character, nullptr);
    else
        LogError("GameManager: the content has no character template");
    LoadMap(InfoPlayer::MapPlayer, InfoPlayer::CheckPointPlayer);
    SetFreeLook(true);
    if (Text* txt = txtCoinGame.Get()) txt->text = std::to_string(InfoPlayer::CoinPlayer);
    if (ApplovinMaxManager* ads = ApplovinMaxManager::instance.Get()) ads->ShowBanner();
}

void GameManager::Fields(FieldVisitor& v) {
    v("dataGame", dataGame, kFieldRequired);
    v("posMap", posMap, kFieldRequired);
    v("mapNow", mapNow);
    v("txtCoinGame", txtCoinGame);
    v("isPlayGame", isPlayGame);
    v("indexMapNow", indexMapNow);
    v("indexCheckPointNow", indexCheckPointNow);
    v("isPointLast", isPointLast);
    v("pointNear", pointNear);
    v("uiChangeScene", uiChangeScene);
    v("isContinueGame", isContinueGame);
    v("listIdMission", listIdMission);
    v("wallLevelNow", wallLevelNow);
    v("indexMission", indexMission);
    v("cameraBlender", cameraBlender);
    v("isEndGame", isEndGame);
    // Working fields the console may read.
    v("wipesRunning", wipesRunning);
    v("isPlayAfterWipe", isPlayAfterWipe);
}

}  // namespace hs::game
