#pragma once
// The skin shop: one card per skin, created once.
#include "game/game_types.h"

namespace hs::game {

/// Builds the shop's cards; reached through its instance slot.
class ShopManager : public Component {
    HS_COMPONENT(ShopManager)

    /// The live shop.
    static inline Ref<ShopManager> instance;

    /// The card template (carries an ItemShop).
    AssetRef<Template> prfItemShop;
    /// Container of the cards; the card of skin i is child i.
    Ref<Object> parentShop;

    /// Builds one card per skin.
    void LoadShop();
    /// Close button: back to the home panel.
    void EventClose();

    /// Registers the instance and builds the cards.
    void Awake() override;
    /// Declares the content fields.
    void Fields(FieldVisitor& v) override;
    /// Lists the button handler.
    void Handlers(HandlerTable& t) override;
};

}  // namespace hs::game
