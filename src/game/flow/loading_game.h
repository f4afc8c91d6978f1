#pragma once
// The loading screen: loads the game scene in the background and lets it in once the bar has
// filled for 3 s.
#include "game/game_types.h"

namespace hs::game {

/// Drives the loading scene's progress bar and the held scene activation.
class LoadingGame : public Component {
    HS_COMPONENT(LoadingGame)

    /// The bar, drawn as a fill from 0 to 1.
    Ref<Image> imgLoading;

    /// Starts the background load and the bar tween.
    void Start() override;
    void Fields(FieldVisitor& v) override;
};

}  // namespace hs::game
