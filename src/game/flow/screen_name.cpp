/*
 * Names the screen on show as text; the first match wins: no UI manager, wipe, settings popup,
 * then current panel.
 */
#include "game/flow/screen_name.h"

#include "engine/ui/canvas.h"
#include "game/flow/game_manager.h"
#include "game/flow/ui_manager.h"

namespace hs::game {

std::string CurrentScreenName() {
    UiManager* ui = UiManager::instance.Get();
    if (!ui) return "Loading";
    if (GameManager* gm = GameManager::instance.Get()) {
        if (RectTransform* wipe = gm->uiChangeScene.Get()) {
            // ChangeScene activates this parent until the screen is uncovered, 1 s closing + 1 s
            // hold + 1 s opening.
            Object* overlay = wipe->GetObject().Parent();
            if (overlay && overlay->ActiveInHierarchy()) return "Wipe";
        }
    }
    if (Object* popup = ui->popupSetting.Get(); popup && popup->ActiveInHierarchy())
        return popup->name;
    Object* panel = ui->CurrentPanel().Get();
    return panel ? panel->name : "None";
}

}  // namespace hs::game
