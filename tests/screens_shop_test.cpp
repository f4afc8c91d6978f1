// The skin shop: a card per skin, buying with coins, putting a skin on, and the previews'
// choice of meshes.
#include <gtest/gtest.h>

#include "engine/render/render_system.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/graphics.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/flow/ui_manager.h"
#include "game/screens/item_shop.h"
#include "game/screens/shop_manager.h"
#include "support/meta_fixture.h"

namespace hs::game {
namespace {

using nlohmann::json;

json Node(std::string name, json components = json::array(), json children = json::array()) {
    return {{"name", std::move(name)},
            {"components", std::move(components)},
            {"children", std::move(children)}};
}
json TextNode(std::string name) {
    return Node(std::move(name), {{{"type", "RectTransform"}}, {{"type", "Text"}}});
}

// A card as content builds it: picture, buy group (coin and video buttons), use button, lock.
json CardTemplate() {
    json use = Node("Use", {{{"type", "RectTransform"}}, {{"type", "Image"}}}, {TextNode("Text")});
    // With the use button off and the buy group and lock left on, an untouched card already looks
    // as Locked expects.
    use["active"] = false;
    // A value with @ is a path from the card to a child. Use is named twice because btnUse takes
    // the object and imgBtnUse the Image on it, so that node must keep its Image. Renaming a node
    // breaks its path.
    json card = Node("Card",
                     {{{"type", "RectTransform"}, {"sizeDelta", {300, 400}}},
                      {{"type", "ItemShop"},
                       {"imgChar", "@Picture"},
                       {"txtVideo", "@Buy/Video/Text"},
                       {"txtCoin", "@Buy/Coin/Text"},
                       {"btnBuy", "@Buy"},
                       {"btnUse", "@Use"},
                       {"imgBtnUse", "@Use"},
                       {"sprUse", "use"},
                       {"sprInUse", "inUse"},
                       {"txtUse", "@Use/Text"},
                       {"iconLock", "@Lock"}}},
                     {Node("Picture", {{{"type", "RectTransform"}}, {{"type", "Image"}}}),
                      Node("Buy", {{{"type", "RectTransform"}}},
                           {Node("Coin", {{{"type", "RectTransform"}}}, {TextNode("Text")}),
                            Node("Video", {{{"type", "RectTransform"}}}, {TextNode("Text")})}),
                      use, Node("Lock", {{{"type", "RectTransform"}}, {{"type", "Image"}}})});
    card["active"] = false;
    return card;
}

class MetaShop : public test::MetaFixture {
protected:
    // The shop is not opened here: cards read the stored ownership, video counts and worn skin as
    // they are built, so a test must set those first and then call OpenShop.
    void SetUp() override {
        auto data = std::make_shared<DataGame>();
        // Skin 0 is free; skin 1 costs 100 coins or 3 videos; skin 2 50 coins and no videos.
        data->dataSkinCharacters = {
            {.sprCharShop = Picture("skin0")},
            {.sprCharShop = Picture("skin1"), .priceCoin = 100, .priceVideo = 3},
            {.sprCharShop = Picture("skin2"), .priceCoin = 50, .priceVideo = 0}};
        Build(data);
    }
    // The cards hang under the panel, so destroying it removes the whole shop; a second call then
    // points panel, parent and shop at new objects.
    void OpenShop() {
        panel = Rect("panelShop", canvas);
        parent = Rect("Cards", panel);
        shop = Make<ShopManager>(
            "Shop",
            [&](ShopManager& s) {
                s.prfItemShop = Tmpl("card", CardTemplate());
                s.parentShop = parent;
            },
            panel);
    }
    // Skin i's card is child i of the parent. Pointers to cards go stale once the panel is
    // destroyed, so tests ask again instead of keeping them.
    ItemShop* Card(int i) { return parent->Child(size_t(i))->GetComponent<ItemShop>(); }
    std::string UseText(int i) { return Card(i)->txtUse->text; }
    bool Locked(int i) {
        ItemShop* c = Card(i);
        return c->btnBuy->ActiveSelf() && !c->btnUse->ActiveSelf() && c->iconLock->ActiveSelf();
    }

    Object* panel = nullptr;
    Object* parent = nullptr;
    ShopManager* shop = nullptr;
};

TEST_F(MetaShop, AFreshShopOwnsAndWearsSkinZeroAndLocksTheRest) {
    OpenShop();
    ASSERT_EQ(parent->ChildCount(), 3u);
    EXPECT_EQ(ShopManager::instance.Get(), shop);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Card(i)->id, i);
        EXPECT_EQ(Card(i)->imgChar->sprite, "skin" + std::to_string(i))
            << "headless: the skin's picture";
        EXPECT_EQ(Card(i)->imgChar->renderTexture, 0);
    }
    EXPECT_TRUE(Card(0)->isOpen);
    EXPECT_FALSE(Card(0)->btnBuy->ActiveSelf());
    EXPECT_EQ(UseText(0), "In Use");
    EXPECT_EQ(Card(0)->imgBtnUse->sprite, "inUse");
    EXPECT_TRUE(Locked(1));
    EXPECT_EQ(Card(1)->txtCoin->text, "100");
    EXPECT_EQ(Card(1)->txtVideo->text, "0/3");
    EXPECT_TRUE(Locked(2));
    EXPECT_EQ(Card(2)->txtVideo->text, "0/0");
    // Setting up the cards, including the worn one, must not go through the paths a press takes,
    // as those click.
    EXPECT_EQ(Played("audioClipClick"), 0);
}

TEST_F(MetaShop, StoredOwnershipAndVideoCountsShowWhenTheShopIsBuilt) {
    Store().SetInt("SkinOpen2", 1);
    // Ownership and video counts come from the store under keys ending in the skin's index, while
    // the worn skin is taken from InfoPlayer.
    Store().SetInt("AmoutVideoSkin1", 2);
    InfoPlayer::SkinPlayer = 2;
    OpenShop();
    EXPECT_EQ(Card(1)->txtVideo->text, "2/3");
    EXPECT_EQ(Card(1)->amountVideoNow, 2);
    EXPECT_EQ(UseText(2), "In Use");
    EXPECT_EQ(UseText(0), "Use");
}

TEST_F(MetaShop, BuyingWithCoinsNeedsTheWholePrice) {
    struct Case {
        int coins;
        bool bought;
        int left;
    };
    // One coin short and exactly enough: 99 stays 99 and the skin stays locked, while 100 - 100
    // leaves 0 and opens it.
    for (Case c : {Case{99, false, 99}, Case{100, true, 0}}) {
        SCOPED_TRACE(c.coins);
        InfoPlayer::CoinPlayer = c.coins;
        Store().SetInt("SkinOpen1", 0);
        OpenShop();
        // The count runs on over both passes, so the click is measured from here; it sounds even
        // when the purchase is refused.
        const int clicks = Played("audioClipClick");
        Card(1)->EventBuy(true);
        EXPECT_EQ(Played("audioClipClick"), clicks + 1);
        EXPECT_EQ(InfoPlayer::CoinPlayer, c.left);
        EXPECT_EQ(Card(1)->isOpen, c.bought);
        EXPECT_EQ(Store().GetInt("SkinOpen1", 0), c.bought ? 1 : 0);
        EXPECT_EQ(Locked(1), !c.bought);
        if (c.bought) {
            EXPECT_EQ(Store().GetInt("CoinPlayer", -1), 0);
            EXPECT_EQ(UseText(1), "Use") << "owned, not put on";
            EXPECT_EQ(InfoPlayer::SkinPlayer, 0);
        }
        // The frame after Destroy lets the old shop go before the next pass builds another on the
        // same canvas.
        engine->Destroy(panel);
        Frames(1);
    }
}

TEST_F(MetaShop, ThreeVideosUnlockASkinPricedAtThreeAndTheCountSurvives) {
    EnableAds();
    OpenShop();
    for (int watched = 1; watched <= 2; ++watched) {
        WithVideo([&] { Card(1)->EventBuy(false); });
        EXPECT_EQ(Card(1)->txtVideo->text, std::to_string(watched) + "/3");
        EXPECT_EQ(Store().GetInt("AmoutVideoSkin1", -1), watched);
    }
    NextVideo(false);  // none ready: nothing changes
    WithVideo([&] { Card(1)->EventBuy(false); });
    EXPECT_EQ(Card(1)->txtVideo->text, "2/3");
    // Built again (a restart), the card remembers two.
    engine->Destroy(panel);
    Frames(1);
    OpenShop();
    EXPECT_EQ(Card(1)->txtVideo->text, "2/3");
    NextVideo(true);
    // The third video makes 2 + 1 = 3, the price, so the skin opens.
    WithVideo([&] { Card(1)->EventBuy(false); });
    EXPECT_TRUE(Card(1)->isOpen);
    EXPECT_EQ(Store().GetInt("SkinOpen1", 0), 1);
    EXPECT_EQ(UseText(1), "Use");
    EXPECT_FALSE(Locked(1));
    EXPECT_EQ(Store().GetInt("AmoutVideoSkin1", -1), 2)
        << "the count that completes it is not stored";
    // Four presses, four clicks: the first two videos, the one that was not ready and the last.
    // The click belongs to the press, not to the result.
    EXPECT_EQ(Played("audioClipClick"), 4);
    // A skin of 0 videos never opens by videos.
    WithVideo([&] { Card(2)->EventBuy(false); });
    // The count is 1 against a price of 0. A bare "at least the price" test would give the skin
    // away here.
    EXPECT_EQ(Card(2)->txtVideo->text, "1/0");
    EXPECT_FALSE(Card(2)->isOpen);
}

TEST_F(MetaShop, UsingAnOwnedSkinWearsItAndTheOldCardGoesBackToUse) {
    Store().SetInt("SkinOpen1", 1);
    OpenShop();
    // Wearing a skin touches two cards: the pressed one turns to In Use, and the one worn before
    // has to be redrawn as well.
    Card(1)->EventUse();
    EXPECT_EQ(InfoPlayer::SkinPlayer, 1);
    EXPECT_EQ(Store().GetInt("SkinPlayer", -1), 1);
    EXPECT_EQ(UseText(1), "In Use");
    EXPECT_EQ(UseText(0), "Use");
    EXPECT_EQ(Card(0)->imgBtnUse->sprite, "use");
    EXPECT_EQ(Played("audioClipClick"), 1);
    // The worn card again: nothing, not even a click.
    Card(1)->EventUse();
    EXPECT_EQ(Played("audioClipClick"), 1);
    EXPECT_EQ(UseText(1), "In Use");
    // A skin unlocked elsewhere shows as owned at the card's next refresh.
    Card(2)->isOpen = true;
    // Setting isOpen draws nothing by itself; hiding and showing the panel makes the cards refresh
    // from it.
    panel->SetActive(false);
    panel->SetActive(true);
    EXPECT_FALSE(Locked(2));
    EXPECT_EQ(UseText(2), "Use");
}

TEST_F(MetaShop, CloseGoesHomeWithAClick) {
    OpenShop();
    // The panel is made the current one first, so that going home has something to hide.
    ui->LoadPanel(panel);
    shop->EventClose();
    EXPECT_TRUE(home->ActiveSelf());
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_EQ(Played("audioClipClick"), 1);
}

TEST_F(MetaShop, APreviewDrawsTheActiveMeshesOfADormantCopy) {
    // The copy sits under an inactive holder: nothing of it wakes, yet its meshes are drawn.
    Object* holder = engine->CreateObject("Holder");
    holder->SetActive(false);
    Object* root = engine->CreateObject("Copy", holder);
    auto box = std::make_shared<Mesh>();
    Object* body = engine->CreateObject("Body", root);
    body->SetLocalPosition({0, 1, 0});
    body->AddComponent<MeshRenderer>()->mesh = box;
    Object* head = engine->CreateObject("Head", body);
    head->SetLocalPosition({0, 0.5f, 0});
    head->AddComponent<MeshRenderer>()->mesh = box;
    Object* loose = engine->CreateObject("LoosePiece", root);
    loose->AddComponent<MeshRenderer>()->mesh = box;
    loose->SetActive(false);  // shown only on death: not in the preview
    engine->CreateObject("Empty", root)->AddComponent<MeshRenderer>();  // no mesh: skipped
    // Four renderers exist and two count. An inactive object inside the copy is left out, but the
    // inactive holder above the root is not considered, or the list would be empty.
    auto parts = CollectPreviewParts(*root);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].renderer->GetObject().name, "Body");
    // The fourth column holds the translation: the head's 0.5 on top of the body's 1 gives 1.5,
    // and the body comes before its child.
    EXPECT_FLOAT_EQ(parts[1].toRoot[3].y, 1.5f) << "placed relative to the copy's root";
    EXPECT_FALSE(body->GetComponent<MeshRenderer>()->awakeCalled());
}

}  // namespace
}  // namespace hs::game
