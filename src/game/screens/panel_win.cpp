/*
 * Runs the win screen from the skin bar's count to the wipe back into play. OnEnable starts
 * RunProcess, which raises the skin progress and ends by opening either the skin offer or the
 * payout buttons. A payout needs Choose to accept the press; coins are added when their flight
 * ends, and then GoOn or ReplayGame picks the way on. Skin progress is shared through InfoPlayer
 * and written to the key-value store. Callbacks that return to the panel hold a Ref and test it,
 * because the panel may be gone when a video, flight or wipe ends.
 */
#include "game/screens/panel_win.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/render_components.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/graphics.h"
#include "game/flow/constance_key_word.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/screens/arrow_x_coin_win.h"
#include "game/screens/event_ani_money.h"
#include "game/screens/item_shop.h"
#include "game/screens/result_flow_internal.h"
#include "game/screens/shop_manager.h"
#include "game/screens/skin_preview.h"

namespace hs::game {

namespace {

constexpr const char* kKeyIdSkinProcess = "IdSkinProcess";
constexpr const char* kKeyProcessSkin = "ProcessSkin";
constexpr const char* kKeySkinSelectedProcess = "SkinSelectedProcess";
constexpr const char* kKeySkinOpen = "SkinOpen";

// Builds the per-skin store key: "SkinOpen" with index 3 gives "SkinOpen3".
std::string Key(const char* prefix, int index) {
    return prefix + std::to_string(index);
}

// Without a manager or its data the count is 0, so the selection loops find nothing and
// ShowSkinPicture returns before it dereferences either.
int SkinCount() {
    GameManager* gm = GameManager::instance.Get();
    return gm && gm->dataGame ? static_cast<int>(gm->dataGame->dataSkinCharacters.size()) : 0;
}

// A whole percentage shows without decimals ("20%"); anything else with up to two ("12.5%").
std::string PercentText(float value) {
    std::string text = value == static_cast<float>(static_cast<long long>(value))
                           ? std::to_string(static_cast<long long>(value))
                           : fmt::format("{:.2f}", value);
    return text + ConstanceKeyWord::KeyPhanTram;
}

void SetShown(const Ref<Object>& object, bool shown) {
    if (Object* o = object.Get()) o->SetActive(shown);
}

void SetArrowSpeed(const Ref<ArrowXCoinWin>& arrow, float speed) {
    if (ArrowXCoinWin* a = arrow.Get())
        if (Animator* animator = a->aniArrow.Get()) animator->speed = speed;
}

}  // namespace

// --- opening and closing ----------------------------------------------------------------

void PanelWin::OnEnable() {
    reward = 1;
    // A watched video hides the whole row, and OnDisable hides only the button inside it, so the
    // row has to come back here.
    SetShown(rowRewardX2, true);
    if (Text* t = txtCoinPlus.Get()) t->text = ConstanceKeyWord::Plus + std::to_string(coinPlus);
    isLoadHome = false;
    isChosen = false;
    SetShown(popupRewardProcess, false);
    // The target may have been bought in the shop meanwhile; a new one is chosen below.
    KeyValueStore& store = *GetEngine().GetService<KeyValueStore>();
    // Id 0 means "no target" and makes RunProcess choose one, so this check has to come before the
    // routine starts.
    if (store.GetInt(Key(kKeySkinOpen, InfoPlayer::IdSkinProcess), 0) == 1)
        InfoPlayer::IdSkinProcess = 0;
    StartRoutine(RunProcess());
    SetArrowSpeed(arrowXCoinWin, 1.0f);
    PlayGameClip(&AudioManager::audioClipPopupWin);
}

void PanelWin::OnDisable() {
    SetShown(btnRewardX2, false);
    SetShown(btnCollect, false);
    // GoOn and ReplayGame depend on this flag, so both read it before the panel is hidden.
    if (GameManager* gm = GameManager::instance.Get()) gm->isEndGame = false;
}

// --- skin progress --------------------------------------------------------------------

Routine PanelWin::RunProcess() {
    KeyValueStore& store = *GetEngine().GetService<KeyValueStore>();
    isProcessRunning = true;
    // A new target is needed when there is none or when the last one reached 100; progress then
    // restarts from 0 in memory and in the store.
    if (InfoPlayer::IdSkinProcess == 0 || InfoPlayer::ProcessSkin == 100.0f) {
        const int next = SelectSkinProcess();
        if (next != 0)
            InfoPlayer::IdSkinProcess = next;
        else
            SetShown(gojProcessSkin, false);
        store.SetInt(kKeyIdSkinProcess, InfoPlayer::IdSkinProcess);
        InfoPlayer::ProcessSkin = 0.0f;
        store.SetFloat(kKeyProcessSkin, InfoPlayer::ProcessSkin);
    }
    ShowSkinPicture(imgCharProcessSkin.Get(), InfoPlayer::IdSkinProcess);
    const float target = InfoPlayer::ProcessSkin + valueOneProcess;
    // The full gain is stored before the count begins, so the store already has it if the count is
    // cut short. From 40 with a gain of 20, 60 is written at once and the bar then climbs in steps
    // of 1.
    store.SetFloat(kKeyProcessSkin, target);
    while (true) {
        InfoPlayer::ProcessSkin += 1.0f;
        const float value = InfoPlayer::ProcessSkin;
        if (Text* t = txtProcess.Get()) t->text = PercentText(value);
        if (Image* bar = imgBarProcess.Get()) bar->fillAmount = value * 0.01f;
        // The cover shrinks as the bar grows: at 60 the bar's fill is 0.6 and the cover's is 0.4.
        if (Image* blur = imgBlurProcessSkin.Get()) blur->fillAmount = 1.0f - value * 0.01f;
        if (value >= target) break;
        co_await NextFrame{};
    }
    // CanChoose refuses every press until this is cleared, so it must happen before the buttons
    // appear.
    isProcessRunning = false;
    // With every skin owned there is no target to offer, so no popup for skin 0.
    if (target >= 100.0f && InfoPlayer::IdSkinProcess != 0) {
        // The mark records that the skin was offered, not that it was claimed. A declined skin is
        // therefore passed over until the other unowned skins have had their turn.
        store.SetInt(Key(kKeySkinSelectedProcess, InfoPlayer::IdSkinProcess), 1);
        SetShown(popupRewardProcess, true);
        ShowSkinPicture(imgRewardProcess.Get(), InfoPlayer::IdSkinProcess);
    } else {
        ShowButtons();
    }
}

// Takes the lowest index that is neither owned nor marked as offered: with 1 owned and 2 marked,
// it returns 3. The search starts at 1 because 0 stands for "no target". When nothing qualifies, a
// new round of offers begins.
int PanelWin::SelectSkinProcess() {
    const KeyValueStore& store = *GetEngine().GetService<KeyValueStore>();
    for (int i = 1; i < SkinCount(); ++i)
        if (store.GetInt(Key(kKeySkinOpen, i), 0) == 0 &&
            store.GetInt(Key(kKeySkinSelectedProcess, i), 0) == 0)
            return i;
    return ResetSkinSelectedProcess();
}

// With the marks cleared, declined skins can be offered again: if only 2 and 5 are unowned, 2
// comes back first. A result of 0 means every skin from 1 up is owned.
int PanelWin::ResetSkinSelectedProcess() {
    KeyValueStore& store = *GetEngine().GetService<KeyValueStore>();
    const int count = SkinCount();
    for (int i = 1; i < count; ++i) store.SetInt(Key(kKeySkinSelectedProcess, i), 0);
    for (int i = 1; i < count; ++i)
        if (store.GetInt(Key(kKeySkinOpen, i), 0) == 0) return i;
    return 0;
}

void PanelWin::ShowSkinPicture(Image* image, int indexSkin) {
    if (!image) return;
    if (indexSkin < 0 || indexSkin >= SkinCount()) {
        LogError("PanelWin: skin {} is not in the content", indexSkin);
        return;
    }
    const auto& sprite = GameManager::instance->dataGame->dataSkinCharacters[indexSkin].sprCharShop;
    image->sprite = sprite ? sprite->name : std::string();
    // The character in that skin, as the shop's card shows it; the sprite where none is drawn.
    auto cached = previews_.find(indexSkin);
    // Each skin's picture is made once per panel and then reused, since the bar and the popup can
    // both show the same skin. An id of 0 is cached too, so it is not tried again.
    if (cached == previews_.end()) {
        GameManager* gm = GameManager::instance.Get();
        const DataSkinCharacter& skin = gm->dataGame->dataSkinCharacters[indexSkin];
        cached = previews_
                     .emplace(indexSkin,
                              MakeSkinPreview(GetEngine(), previewHolder_, gm->dataGame->character,
                                              skin, "WinPreview" + std::to_string(indexSkin)))
                     .first;
    }
    image->renderTexture = cached->second;
}

void PanelWin::OnDestroy() {
    // The holder goes with the panel and not in OnDisable, because previews_ outlives a closing
    // and its ids are used again at the next opening.
    if (Object* holder = previewHolder_.Get()) GetEngine().Destroy(holder);
}

void PanelWin::ShowButtons() {
    SetShown(btnRewardX2, true);
    SetShown(btnCollect, true);
}

// --- buttons ----------------------------------------------------------------------------

bool PanelWin::CanChoose() const {
    // A missing popup counts as closed, so it cannot block the payout.
    const bool offerOpen = popupRewardProcess && popupRewardProcess->ActiveSelf();
    return !isChosen && !isProcessRunning && !offerOpen;
}

// Tests and takes the choice in one step. It stays taken until the next OnEnable, which keeps a
// second press from paying twice.
bool PanelWin::Choose() {
    if (!CanChoose()) return false;
    isChosen = true;
    return true;
}

void PanelWin::EventNext() {
    PlayGameClip(&AudioManager::audioClipClick);
    if (Choose()) Collect();
}

// Makes no check of its own: callers must have had true from Choose first.
void PanelWin::Collect() {
    Ref<PanelWin> self(this);
    PayThen(coinPlus, [self] {
        if (self) self->GoOn(true);
    });
}

void PanelWin::EventReward() {
    PlayGameClip(&AudioManager::audioClipClick);
    if (!CanChoose()) return;
    // The arrow stops before the video so that the multiplier stays where the player pressed; it
    // moves again if the video is not earned.
    SetArrowSpeed(arrowXCoinWin, 0.0f);
    Ref<PanelWin> self(this);
    // A video closed early answers nothing, so the choice is taken only when it is earned.
    ShowRewardedThen([self](bool earned) {
        PanelWin* panel = self.Get();
        if (!panel) return;
        if (!earned) {
            SetArrowSpeed(panel->arrowXCoinWin, 1.0f);
            return;
        }
        // The choice was left open during the video, so another button may have taken it
        // meanwhile; in that case nothing more is paid.
        if (!panel->Choose()) return;
        SetShown(panel->btnRewardX2, false);
        SetShown(panel->rowRewardX2, false);
        panel->StartRoutine(panel->CountUpReward());
        // The amount is fixed at this call: 100 coins at x3 send 300 into the flight while the
        // text counts up beside it. GoOn gets false because a video has just been watched, so no
        // interstitial follows.
        panel->PayThen(panel->Multiplied(), [self] {
            if (self) self->GoOn(false);
        });
    });
}

Routine PanelWin::CountUpReward() {
    constexpr float kCountSeconds = 0.6f;
    const int total = Multiplied();
    const std::string sum =
        ConstanceKeyWord::Plus + std::to_string(coinPlus) + " x" + std::to_string(reward) + " = ";
    for (float t = 0.0f;; t += GetEngine().DeltaTime()) {
        // Capping k at 1 keeps a long last frame from overshooting the total. For 100 x3, the
        // count shows 100 at the start, 200 after 0.3 seconds and 300 from 0.6 seconds.
        const float k = std::min(t / kCountSeconds, 1.0f);
        const int shown = coinPlus + static_cast<int>(std::lround(float(total - coinPlus) * k));
        if (Text* text = txtCoinPlus.Get()) text->text = sum + std::to_string(shown);
        if (k >= 1.0f) break;
        co_await NextFrame{};
    }
}

// The factor is widened before multiplying, so 2,000,000,000 x2 reaches AddCoins as 4,000,000,000
// instead of overflowing an int.
int PanelWin::Multiplied() const {
    // Both come from content: the product saturates rather than wrapping to a debt.
    return InfoPlayer::AddCoins(0, static_cast<long long>(coinPlus) * reward);
}

void PanelWin::EventReplay() {
    if (!Choose()) return;
    // The multiplier is read when the coins land: the arrow keeps sweeping meanwhile.
    Ref<PanelWin> self(this);
    // PayThen is not used here because it takes its amount at the press, while this payout is
    // worked out on landing.
    FlyCoinsThen(EventAniMoney::PointOf(GetObject()), [self](bool) {
        PanelWin* panel = self.Get();
        if (!panel) return;
        if (GameManager* gm = GameManager::instance.Get())
            gm->UpdateCoin(true, panel->Multiplied());
        panel->ReplayGame();
    });
}

void PanelWin::EventHome() {
    PlayGameClip(&AudioManager::audioClipClick);
    if (!Choose()) return;
    // Set only after Choose accepts, so a refused press leaves the destination alone, and before
    // Collect, because the wipe reads it at its end.
    isLoadHome = true;
    Collect();
    PlayGameClip(&AudioManager::audioClipClick);
}

void PanelWin::ClaimRewardSkin() {
    PlayGameClip(&AudioManager::audioClipClick);
    Ref<PanelWin> self(this);
    ShowRewardedThen([self](bool earned) {
        PanelWin* panel = self.Get();
        // An unearned video leaves the popup open, so the player can try again or decline.
        if (!panel || !earned) return;
        const int skin = InfoPlayer::IdSkinProcess;
        panel->GetEngine().GetService<KeyValueStore>()->SetInt(Key(kKeySkinOpen, skin), 1);
        SetShown(panel->popupRewardProcess, false);
        panel->ShowButtons();
        // The shop card has its own isOpen beside the stored flag, so an existing card is updated
        // too. Cards are found by child position, which must match the skin index.
        if (ShopManager* shop = ShopManager::instance.Get())
            if (Object* list = shop->parentShop.Get();
                list && skin >= 0 && static_cast<size_t>(skin) < list->ChildCount())
                if (ItemShop* card = list->Child(skin)->GetComponent<ItemShop>())
                    card->isOpen = true;
    });
}

// The skin keeps its offered mark and its full bar, so the next opening that finds progress at 100
// moves on to another target.
void PanelWin::NoThankRewardSkin() {
    PlayGameClip(&AudioManager::audioClipClick);
    SetShown(popupRewardProcess, false);
    ShowButtons();
}

// --- after the payout ---------------------------------------------------------------------

void PanelWin::PayThen(int coins, Callback next) {
    // The flight's result is ignored, so the coins are added whatever it reports, and they are
    // added before next changes the screen.
    FlyCoinsThen(EventAniMoney::PointOf(GetObject()), [coins, next = std::move(next)](bool) {
        if (GameManager* gm = GameManager::instance.Get()) gm->UpdateCoin(true, coins);
        next();
    });
}

// isPointLast tells a finished map from a finished stage within one. The end-of-game case is
// tested first, since it would otherwise load a map; it also wins over a Home press.
void PanelWin::GoOn(bool withInterstitial) {
    GameManager* gm = GameManager::instance.Get();
    if (!gm) return;
    if (gm->isPointLast && gm->isEndGame)
        ShowPanel(&UiManager::PanelEndGame);
    else if (gm->isPointLast)
        withInterstitial ? NextGame() : WipeIntoMap();
    else
        withInterstitial ? EventContinue() : WipeIntoSameMap();
}

void PanelWin::NextGame() {
    Ref<PanelWin> self(this);
    // The result is ignored, so the wipe follows however the interstitial step ends.
    ShowInterstitialThen([self](bool) {
        if (self) self->WipeIntoMap();
    });
}

void PanelWin::EventContinue() {
    Ref<PanelWin> self(this);
    ShowInterstitialThen([self](bool) {
        if (self) self->WipeIntoSameMap();
    });
}

void PanelWin::WipeIntoMap() {
    Ref<PanelWin> self(this);
    WipeThen(
        [] {
            // The map is loaded first, then the camera is enabled and the character reset, so both
            // act on the new map.
            if (GameManager* gm = GameManager::instance.Get())
                gm->LoadMap(gm->indexMapNow, gm->indexCheckPointNow);
            EnableGameCamera();
            ResetCharacterAt(false, true, true);
        },
        [self] {
            // If the panel is gone by now, its Home wish is lost and play is shown.
            ShowPanel(self && self->isLoadHome ? &UiManager::panelHome : &UiManager::panelGamePlay);
        });
}

void PanelWin::WipeIntoSameMap() {
    Ref<PanelWin> self(this);
    WipeThen(
        [] {
            // The map stays: the character carries on from where it stands.
            if (GameManager* gm = GameManager::instance.Get()) gm->ResumePlay();
            EnableFreeLook(true);
        },
        [self] {
            ShowPanel(self && self->isLoadHome ? &UiManager::panelHome : &UiManager::panelGamePlay);
        });
}

void PanelWin::ReplayGame() {
    // At the end of the content the win did not advance the indices, so there is nothing to
    // undo: the stage just finished is the current one. The flag is read now, because hiding
    // the panel at the covered point clears it.
    GameManager* manager = GameManager::instance.Get();
    const bool advanced = !(manager && manager->isEndGame);
    ShowInterstitialThen([advanced](bool) {
        WipeThen(
            [advanced] {
                GameManager* gm = GameManager::instance.Get();
                if (!gm) return;
                // The win moved the indices on, so they are stepped back. After the last stage of
                // map 2 they point into map 3: the map index drops to 2 first, because
                // LastStageOfMap needs the corrected map. Within a map, stage 4 simply becomes
                // stage 3.
                if (advanced && gm->isPointLast) {
                    gm->indexMapNow -= 1;
                    gm->indexCheckPointNow = LastStageOfMap(gm->indexMapNow);
                } else if (advanced) {
                    gm->indexCheckPointNow -= 1;
                }
                gm->LoadMap(gm->indexMapNow, gm->indexCheckPointNow);
                EnableGameCamera();
                ResetCharacterAt(false, true, true);
            },
            [] { ShowPanel(&UiManager::panelGamePlay); });
    });
}

// --- content ------------------------------------------------------------------------------

void PanelWin::Fields(FieldVisitor& v) {
    // The strings are independent of the C++ names, so renaming a member does not rename its
    // field.
    v("txtCoinPlus", txtCoinPlus);
    v("btnRewardX2", btnRewardX2);
    v("rowRewardX2", rowRewardX2);
    v("btnCollect", btnCollect);
    v("coinPlus", coinPlus, kFieldNonNegative);
    v("reward", reward);
    v("isLoadHome", isLoadHome);
    v("isChosen", isChosen);
    v("valueOneProcess", valueOneProcess);
    v("gojProcessSkin", gojProcessSkin);
    v("imgBlurProcessSkin", imgBlurProcessSkin);
    v("imgCharProcessSkin", imgCharProcessSkin);
    v("imgBarProcess", imgBarProcess);
    v("txtProcess", txtProcess);
    v("popupRewardProcess", popupRewardProcess);
    v("imgRewardProcess", imgRewardProcess);
    v("txtXCoin", txtXCoin);
    v("arrowXCoinWin", arrowXCoinWin);
}

void PanelWin::Handlers(HandlerTable& t) {
    // These handlers capture a bare this, unlike the delayed callbacks with their Ref, so they
    // must not be called once the panel is destroyed.
    t.Add("EventNext", [this] { EventNext(); });
    t.Add("EventReward", [this] { EventReward(); });
    t.Add("EventReplay", [this] { EventReplay(); });
    t.Add("EventHome", [this] { EventHome(); });
    t.Add("ClaimRewardSkin", [this] { ClaimRewardSkin(); });
    t.Add("NoThankRewardSkin", [this] { NoThankRewardSkin(); });
}

}  // namespace hs::game
