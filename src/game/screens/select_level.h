#pragma once
// The level selection: one button per stage of every map, fifteen to a page.
#include <vector>

#include "game/game_types.h"

namespace hs::game {

class ItemSelectLevel;
class SwipPage;

/// Builds the stage buttons and pages; reached through its instance slot.
class SelectLevel : public Component {
    HS_COMPONENT(SelectLevel)

    /// The live level screen.
    static inline Ref<SelectLevel> instance;

    /// Where pages are created.
    Ref<Object> parentItem;
    /// The stage button template (carries an ItemSelectLevel).
    AssetRef<Template> prfItem;
    /// An empty page template.
    AssetRef<Template> prfPage;
    /// The pager that moves the pages.
    Ref<SwipPage> swipPage;
    /// Background of a stage already passed.
    AssetRef<Sprite> sprUnLock;
    /// Background of the stage the player has reached.
    AssetRef<Sprite> sprSelect;
    /// Background of a locked stage.
    AssetRef<Sprite> sprLock;
    /// Buttons per row of a page.
    int itemColumns = 5;
    /// Distance between neighbouring buttons of a page, canvas units.
    glm::vec2 itemStep{220.0f, 220.0f};
    /// The stage buttons in stage order (read only).
    const std::vector<Ref<ItemSelectLevel>>& Items() const { return listItem; }

    /// Close button: back to the home panel.
    void EventClose();

    /// Registers the instance.
    void Awake() override;
    /// Builds the buttons and pages.
    void Start() override;
    void Fields(FieldVisitor& v) override;
    void Handlers(HandlerTable& t) override;

private:
    // Puts a button in its grid place on its page.
    void PlaceButton(Object& button, int slot) const;

    int numberItemOnePage = 15;
    int amoutPage = 0;
    int numberItemPage = 0;
    int countLevel = 0;
    std::vector<Ref<ItemSelectLevel>> listItem;
};

}  // namespace hs::game
