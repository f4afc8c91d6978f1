#pragma once
// One skin card of the shop: buy with coins or videos, put on.
#include "game/game_types.h"

namespace hs::game {

/// A shop card for one skin.
class ItemShop : public Component {
    HS_COMPONENT(ItemShop)

    /// Skin index.
    int id = 0;
    /// Coin price.
    int priceCoin = 0;
    /// Videos needed.
    int priceVideo = 0;
    /// Videos watched so far toward this skin.
    int amountVideoNow = 0;
    /// The skin's shop picture.
    Ref<Image> imgChar;
    /// Video progress "watched/needed".
    Ref<Text> txtVideo;
    /// The coin price.
    Ref<Text> txtCoin;
    /// The buy group (coin and video buttons).
    Ref<Object> btnBuy;
    /// The use button.
    Ref<Object> btnUse;
    /// The use button's picture.
    Ref<Image> imgBtnUse;
    /// Use-button picture of a skin not worn.
    AssetRef<Sprite> sprUse;
    /// Use-button picture of the worn skin.
    AssetRef<Sprite> sprInUse;
    /// The use button's caption.
    Ref<Text> txtUse;
    /// Lock icon of a locked card.
    Ref<Object> iconLock;
    /// The skin is owned.
    bool isOpen = false;

    /// Buy buttons: with coins (true) or a video (false).
    void EventBuy(bool _isBuyCoin);
    /// Use button: puts the skin on.
    void EventUse();
    /// Shows the use button as worn (true) or not worn.
    void UpdateUse(bool _use);

    /// Refreshes the card.
    void OnEnable() override;
    void Fields(FieldVisitor& v) override;
    void Handlers(HandlerTable& t) override;

private:
    // Marks the skin owned.
    void OpenNewSkin();
    // Shows the video progress "watched/needed".
    void ShowVideoProgress();
};

}  // namespace hs::game
