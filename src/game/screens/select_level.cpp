/*
 * Builds the level selection in two passes when the screen starts. The first creates a hidden
 * button for each stage and collects them in one list; the second cuts that list into pages, moves
 * each button to its page and shows it. Between the passes the pager learns the page count, and
 * its page width sets the distance between pages.
 */
#include "game/screens/select_level.h"

#include <cmath>

#include "engine/content/template.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/render_components.h"
#include "engine/ui/canvas.h"
#include "game/flow/game_manager.h"
#include "game/flow/ui_manager.h"
#include "game/screens/item_select_level.h"
#include "game/screens/meta_internal.h"
#include "game/screens/swip_page.h"

namespace hs::game {

void SelectLevel::EventClose() {
    meta::ShowPanel(&UiManager::panelHome);
    meta::PlayClick();
}

void SelectLevel::Awake() {
    instance = this;
}

void SelectLevel::Start() {
    countLevel = 0;
    listItem.clear();
    GameManager* gm = GameManager::instance.Get();
    const DataGame* data = gm ? gm->dataGame.get() : nullptr;
    if (!data || !prfItem || !prfPage || !parentItem) {
        LogError(
            "SelectLevel: needs the game content, the button and page templates and a page parent");
        return;
    }
    // One button per playable stage of every map, numbered across the maps. A map's last
    // checkpoint is its finish and begins no stage, so it gets no button.
    for (size_t m = 0; m < data->dataMaps.size(); ++m) {
        for (int c = 0; c < StageCount(data->dataMaps[m]); ++c) {
            // The page is not known yet, so the button waits hidden under this screen until the
            // second pass.
            Object* button = Instantiate(GetEngine(), *prfItem, &GetObject());
            button->SetActive(false);
            auto* item = button->GetComponent<ItemSelectLevel>();
            if (!item) {
                LogError("SelectLevel: the button template has no ItemSelectLevel");
                // All buttons share one template, so the first one without the component ends the
                // build before any page is made.
                GetEngine().Destroy(button);
                return;
            }
            // The id runs on across maps while the checkpoint restarts: if map 0 has 3 stages, the
            // first button of map 1 gets id 3, idMap 1 and idCheckPoint 0.
            item->id = countLevel;
            item->idMap = static_cast<int>(m);
            item->idCheckPoint = c;
            listItem.push_back(Ref<ItemSelectLevel>(item));
            countLevel += 1;
        }
    }
    // Dividing as floats and rounding up keeps a partly filled last page: 32 buttons at 15 a page
    // give 3 pages, the last holding 2.
    amoutPage = static_cast<int>(
        std::ceil(static_cast<float>(listItem.size()) / static_cast<float>(numberItemOnePage)));
    if (SwipPage* pager = swipPage.Get()) pager->totalPages = amoutPage;
    // Without a pager or its page rectangle the width is 0 and all pages lie on top of each other.
    const float pageWidth = swipPage && swipPage->page ? swipPage->page->Size().x : 0.0f;
    for (int p = 0; p < amoutPage; ++p) {
        Object* page = Instantiate(GetEngine(), *prfPage, parentItem.Get());
        // Pages sit one page width apart, so the pager lands on each.
        if (auto* rect = page->GetComponent<RectTransform>())
            rect->anchoredPosition = {float(p) * pageWidth, 0.0f};
        numberItemPage = 0;
        for (int k = p * numberItemOnePage;
             k < (p + 1) * numberItemOnePage && k < static_cast<int>(listItem.size()); ++k) {
            Object& button = listItem[k]->GetObject();
            button.SetParent(page, false);
            PlaceButton(button, numberItemPage);
            button.SetActive(true);
            numberItemPage += 1;
        }
    }
}

// The slot counts from 0, row by row from the top left. With 15 buttons in 5 columns, rows is (15
// + 4) / 5 = 3; at a step of 220, slot 0 lands at (-440, 220) and slot 7 at the centre, (0, 0).
void SelectLevel::PlaceButton(Object& button, int slot) const {
    auto* rect = button.GetComponent<RectTransform>();
    // This also keeps a column count of 0 out of the divisions below; the button then stays where
    // its template put it.
    if (!rect || itemColumns <= 0) return;
    const int rows = (numberItemOnePage + itemColumns - 1) / itemColumns;
    const int col = slot % itemColumns, row = slot / itemColumns;
    // A grid centred on the page.
    rect->anchoredPosition = {(float(col) - float(itemColumns - 1) * 0.5f) * itemStep.x,
                              (float(rows - 1) * 0.5f - float(row)) * itemStep.y};
}

void SelectLevel::Fields(FieldVisitor& v) {
    v("parentItem", parentItem, kFieldRequired);
    v("prfItem", prfItem, kFieldRequired);
    v("prfPage", prfPage, kFieldRequired);
    v("swipPage", swipPage, kFieldRequired);
    v("sprUnLock", sprUnLock);
    v("sprSelect", sprSelect);
    v("sprLock", sprLock);
    v("itemColumns", itemColumns);
    v("itemStep", itemStep);
    v("numberItemOnePage", numberItemOnePage);
    v("amoutPage", amoutPage);
    v("numberItemPage", numberItemPage);
    v("countLevel", countLevel);
}

void SelectLevel::Handlers(HandlerTable& t) {
    t.Add("EventClose", [this] { EventClose(); });
}

}  // namespace hs::game
