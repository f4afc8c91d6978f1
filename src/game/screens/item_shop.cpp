/*
 * Runs one skin card, from its price to wearing the skin. EventBuy leads to OpenNewSkin either by
 * spending coins at once or by counting rewarded videos until the price is met, and EventUse moves
 * the worn state from the old card to this one and has the character redressed. Ownership, video
 * count and worn skin are written to the store as they change, while OnEnable draws the card from
 * the fields already in memory.
 */
#include "game/screens/item_shop.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/render_components.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/graphics.h"
#include "game/flow/constance_key_word.h"
#include "game/flow/info_player.h"
#include "game/player/character_manager.h"
#include "game/player/controler_player.h"
#include "game/screens/meta_internal.h"
#include "game/screens/shop_manager.h"
#include "game/services/applovin_max_manager.h"

namespace hs::game {

namespace {

void Show(const Ref<Object>& o, bool shown) {
    if (Object* obj = o.Get()) obj->SetActive(shown);
}

void SetText(const Ref<Text>& t, std::string text) {
    if (Text* txt = t.Get()) txt->text = std::move(text);
}

}  // namespace

void ItemShop::EventBuy(bool _isBuyCoin) {
    meta::PlayClick();  // right away, before any video answers
    if (_isBuyCoin) {
        // Exactly the price is enough: 100 coins buy a card that costs 100.
        if (InfoPlayer::CoinPlayer < priceCoin) return;
        meta::UpdateCoin(false, priceCoin);
        OpenNewSkin();
        return;
    }
    ApplovinMaxManager* ads = ApplovinMaxManager::instance.Get();
    if (!ads) return;
    // The ad answers later, when the card may already be gone, so the callback holds a Ref.
    Ref<ItemShop> self(this);
    ads->ShowRewardedAd([self](bool ok) {
        ItemShop* card = self.Get();
        if (!ok || !card) return;
        // With a price of 3 and 1 video watched, this answer makes it 2, which is stored and
        // shown; the next one makes it 3 and opens the skin.
        card->amountVideoNow += 1;
        // The count that completes the price is not stored: ownership is what counts then.
        if (card->amountVideoNow == card->priceVideo) {
            card->OpenNewSkin();
            return;
        }
        if (KeyValueStore* store = meta::Store(*card))
            store->SetInt(PlayerKeys::AmoutVideoSkinKey(card->id), card->amountVideoNow);
        card->ShowVideoProgress();
    });
}

void ItemShop::EventUse() {
    if (id == InfoPlayer::SkinPlayer) return;  // already worn: not even a click
    if (ShopManager* shop = ShopManager::instance.Get())
        if (Object* parent = shop->parentShop.Get()) {
            const int worn = InfoPlayer::SkinPlayer;
            // The worn skin's index is used as a child index, so the cards under parentShop must
            // stand in skin order.
            if (worn >= 0 && static_cast<size_t>(worn) < parent->ChildCount())
                if (auto* wornCard =
                        parent->Child(static_cast<size_t>(worn))->GetComponent<ItemShop>())
                    wornCard->UpdateUse(false);
        }
    // Changed only after the old card has been found, since that search reads the previous value.
    InfoPlayer::SkinPlayer = id;
    if (KeyValueStore* store = meta::Store(*this)) store->SetInt(PlayerKeys::SkinPlayer, id);
    UpdateUse(true);
    // The character is redressed at once.
    if (ControlerPlayer* player = ControlerPlayer::instance.Get())
        if (CharacterManager* character = player->characterManager.Get()) {
            auto listeners = character->changeSkinCharacter;  // a listener may subscribe others
            for (auto& fn : listeners)
                if (fn) fn();
        }
    meta::PlayClick();
}

void ItemShop::UpdateUse(bool _use) {
    meta::SetSprite(imgBtnUse.Get(), _use ? sprInUse : sprUse);
    SetText(txtUse, _use ? ConstanceKeyWord::KeyInUse : ConstanceKeyWord::KeyUse);
}

void ItemShop::OpenNewSkin() {
    // The flag in memory opens the card for this session even when there is no store to write to.
    isOpen = true;
    if (KeyValueStore* store = meta::Store(*this)) store->SetInt(PlayerKeys::SkinOpenKey(id), 1);
    Show(iconLock, false);
    Show(btnUse, true);
    Show(btnBuy, false);
    // A newly bought skin is owned but not yet worn; wearing it takes a press of the use button.
    UpdateUse(false);
}

void ItemShop::ShowVideoProgress() {
    SetText(txtVideo, std::to_string(amountVideoNow) + ConstanceKeyWord::KeyGachCheo +
                          std::to_string(priceVideo));
}

void ItemShop::OnEnable() {
    if (isOpen) {
        Show(iconLock, false);
        Show(btnUse, true);
        Show(btnBuy, false);
        // Decided afresh at each showing, so the card follows a skin change made while it was
        // hidden.
        UpdateUse(id == InfoPlayer::SkinPlayer);
        return;
    }
    // Locked: the lock icon and the use button keep the template's state.
    Show(btnBuy, true);
    SetText(txtCoin, std::to_string(priceCoin));
    ShowVideoProgress();
}

void ItemShop::Fields(FieldVisitor& v) {
    v("id", id);
    v("priceCoin", priceCoin);
    v("priceVideo", priceVideo);
    v("amountVideoNow", amountVideoNow);
    v("imgChar", imgChar);
    v("txtVideo", txtVideo);
    v("txtCoin", txtCoin);
    v("btnBuy", btnBuy);
    v("btnUse", btnUse);
    v("imgBtnUse", imgBtnUse);
    v("sprUse", sprUse);
    v("sprInUse", sprInUse);
    v("txtUse", txtUse);
    v("iconLock", iconLock);
    v("isOpen", isOpen);
}

void ItemShop::Handlers(HandlerTable& t) {
    // The button's bool argument picks the payment: true for coins, false for a video.
    t.Add("EventBuy", [this](bool coins) { EventBuy(coins); });
    t.Add("EventUse", [this] { EventUse(); });
}

}  // namespace hs::game
