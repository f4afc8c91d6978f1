/*
 * Fills the skin shop with cards when the component wakes. For each skin in the game content it
 * creates a card, places it in the grid, reads the saved unlock state and video count, and sets
 * picture and prices before showing it. The preview copies of the character gather under a
 * separate holder, which lives until the shop is destroyed.
 */
#include "game/screens/shop_manager.h"

#include "engine/content/template.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/render_components.h"
#include "engine/render/render_system.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/flow/ui_manager.h"
#include "game/player/part_character_manager.h"
#include "game/screens/item_shop.h"
#include "game/screens/meta_internal.h"
#include "game/screens/skin_preview.h"

namespace hs::game {

void ShopManager::LoadShop() {
    GameManager* gm = GameManager::instance.Get();
    const DataGame* data = gm ? gm->dataGame.get() : nullptr;
    if (!data || !prfItemShop || !parentShop) {
        LogError("ShopManager: needs the game content, a card template and a card parent");
        return;
    }
    KeyValueStore* store = meta::Store(*this);
    for (size_t i = 0; i < data->dataSkinCharacters.size(); ++i) {
        const DataSkinCharacter& skin = data->dataSkinCharacters[i];
        Object* card = Instantiate(GetEngine(), *prfItemShop, parentShop.Get());
        card->SetActive(false);  // filled in first; showing it refreshes it
        PlaceCard(*card, static_cast<int>(i));
        ItemShop* item = card->GetComponent<ItemShop>();
        if (!item) {
            LogError("ShopManager: the card template has no ItemShop");
            // The faulty card stays in the parent, hidden, so the later cards keep the child index
            // that matches their skin.
            continue;
        }
        const int id = static_cast<int>(i);
        item->id = id;
        // Skin 0 is open whatever the store says. Other skins open on a stored 1; without a store
        // they keep the template's state.
        if (id == 0 || (store && store->GetInt(PlayerKeys::SkinOpenKey(id), 0) == 1))
            item->isOpen = true;
        else if (!item->isOpen && store)
            item->amountVideoNow = store->GetInt(PlayerKeys::AmoutVideoSkinKey(id), 0);
        // The id must be set by now, because the preview's name is made from it.
        ShowSkin(*item, skin, data->character);
        item->priceCoin = skin.priceCoin;
        item->priceVideo = skin.priceVideo;
        card->SetActive(true);
    }
}

// Card index fills rows from the left. With 3 per row and a step of 400 by 480, index 4 is column
// 1, row 1, so it sits 400 right of and 480 below the first card; y is negated because the step
// counts downward.
void ShopManager::PlaceCard(Object& card, int index) const {
    auto* rect = card.GetComponent<RectTransform>();
    if (!rect || cardsPerRow <= 0) return;
    rect->anchoredPosition = firstCard + glm::vec2(float(index % cardsPerRow) * cardStep.x,
                                                   -float(index / cardsPerRow) * cardStep.y);
}

void ShopManager::ShowSkin(ItemShop& item, const DataSkinCharacter& skin,
                           const AssetRef<Template>& character) {
    Image* picture = item.imgChar.Get();
    if (!picture) return;
    meta::SetSprite(picture, skin.sprCharShop);
    // In the window the card shows the character itself in the skin; headless, the picture.
    // The copies have a root of their own, so the card parent keeps the cards as its only
    // children.
    picture->renderTexture = MakeSkinPreview(GetEngine(), previewHolder, character, skin,
                                             "Preview" + std::to_string(item.id));
}

void ShopManager::EventClose() {
    meta::ShowPanel(&UiManager::panelHome);
    meta::PlayClick();
}

void ShopManager::Awake() {
    // Set before the cards are built, so code that runs as they become active can already reach
    // the shop.
    instance = this;
    LoadShop();
}

void ShopManager::OnDestroy() {
    // The holder is not a child of the shop and would outlive it; it is null when no preview was
    // made.
    if (Object* holder = previewHolder.Get()) GetEngine().Destroy(holder);
}

void ShopManager::Fields(FieldVisitor& v) {
    v("prfItemShop", prfItemShop, kFieldRequired);
    v("parentShop", parentShop, kFieldRequired);
    v("cardsPerRow", cardsPerRow);
    v("firstCard", firstCard);
    v("cardStep", cardStep);
}

void ShopManager::Handlers(HandlerTable& t) {
    t.Add("EventClose", [this] { EventClose(); });
}

}  // namespace hs::game
