#pragma once
// The skin shop: one card per skin, created once.
#include "game/game_types.h"

namespace hs::game {

class ItemShop;
struct DataSkinCharacter;

/// Builds the shop's cards; reached through its instance slot.
class ShopManager : public Component {
    HS_COMPONENT(ShopManager)

    /// The live shop.
    static inline Ref<ShopManager> instance;

    /// The card template (carries an ItemShop).
    AssetRef<Template> prfItemShop;
    /// Container of the cards; the card of skin i is child i.
    Ref<Object> parentShop;
    /// Cards per row of the grid the cards are laid out in.
    int cardsPerRow = 3;
    /// Anchored position of the first card, canvas units.
    glm::vec2 firstCard{0.0f};
    /// Distance between neighbouring cards: x to the right, y downward.
    glm::vec2 cardStep{400.0f, 480.0f};

    /// Builds one card per skin.
    void LoadShop();
    /// Close button: back to the home panel.
    void EventClose();

    /// Registers the instance and builds the cards.
    void Awake() override;
    /// Takes the preview copies of the character along.
    void OnDestroy() override;
    void Fields(FieldVisitor& v) override;
    void Handlers(HandlerTable& t) override;

private:
    // Puts card index in its grid place.
    void PlaceCard(Object& card, int index) const;
    // The skin's picture on the card, and its preview when there is a renderer.
    void ShowSkin(ItemShop& item, const DataSkinCharacter& skin,
                  const AssetRef<Template>& character);

    Ref<Object> previewHolder;  // inactive parent of the preview copies of the character
};

}  // namespace hs::game
