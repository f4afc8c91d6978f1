/*
 * Feeds the multiplier reported by the arrow's animation events into the win panel and refreshes
 * its coin label.
 */
#include "game/screens/arrow_x_coin_win.h"

#include <string>

#include "engine/anim/animator.h"
#include "engine/ui/graphics.h"
#include "game/screens/panel_win.h"

namespace hs::game {

void ArrowXCoinWin::SetXCoin(int _xCoin) {
    PanelWin* panel = panelWin.Get();
    if (!panel) return;
    panel->reward = _xCoin;
    // Multiplied() is called after reward is stored, so the label matches the new zone.
    if (Text* t = panel->txtXCoin.Get()) t->text = std::to_string(panel->Multiplied());
}

void ArrowXCoinWin::Fields(FieldVisitor& v) {
    v("panelWin", panelWin, kFieldRequired);
    v("aniArrow", aniArrow, kFieldRequired);
}

void ArrowXCoinWin::Handlers(HandlerTable& t) {
    t.Add("SetXCoin", [this](int x) { SetXCoin(x); });
}

}  // namespace hs::game
