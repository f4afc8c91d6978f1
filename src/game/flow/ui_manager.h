#pragma once
// Panel switching: exactly one panel shown at a time, plus the settings popup on top.
#include "game/game_types.h"

namespace hs::game {

/// Shows one panel at a time; reached through its instance slot.
class UiManager : public Component {
    HS_COMPONENT(UiManager)

    /// The one panel switcher.
    static inline Ref<UiManager> instance;

    /// The settings popup.
    Ref<Object> popupSetting;
    /// The home panel.
    Ref<Object> panelHome;
    /// The in-game HUD.
    Ref<Object> panelGamePlay;
    /// The skin shop.
    Ref<Object> panelShop;
    /// The win panel after the last stage of a map.
    Ref<Object> panelWin;
    /// The lose panel.
    Ref<Object> panelLose;
    /// The win panel after any other stage.
    Ref<Object> panelWinCheckPoint;
    /// The level selection.
    Ref<Object> PanelSelectLevel;
    /// The lucky wheel.
    Ref<Object> PanelSpin;
    /// The end-of-content panel.
    Ref<Object> PanelEndGame;

    /// Hides the current panel, then shows _panel (none: nothing shown) and makes it current.
    void LoadPanel(Ref<Object> _panel);
    /// Shows the win panel when _isWin, else the lose panel.
    void ShowWinLose(bool _isWin);
    /// Button: shows the settings popup over the current panel.
    void OpenSetting();
    /// The panel shown last (the HUD at first).
    const Ref<Object>& CurrentPanel() const { return savePanel; }

    /// Registers the instance; the HUD counts as the current panel at first.
    void Awake() override;
    /// Declares the content fields and the current panel.
    void Fields(FieldVisitor& v) override;
    /// Lists OpenSetting.
    void Handlers(HandlerTable& t) override;

private:
    Ref<Object> savePanel;  // the panel most recently shown by LoadPanel
};

}  // namespace hs::game
