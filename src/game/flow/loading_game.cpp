#include "game/flow/loading_game.h"

#include "engine/anim/tween_service.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/graphics.h"

namespace hs::game {

namespace {
constexpr const char* kGameScene = "GameScene";
constexpr float kFillSeconds = 3.0f;  // the loading screen stays at least this long
}  // namespace

void LoadingGame::Start() {
    std::shared_ptr<SceneLoad> load = GetEngine().LoadSceneAsync(kGameScene);
    load->allowSceneActivation = false;
    auto allow = [load] { load->allowSceneActivation = true; };
    Ref<Image> bar = imgLoading;
    auto* tweens = GetEngine().GetService<TweenService>();
    if (!bar || !tweens) {
        // No bar to watch: keep the minimum time anyway, on a delayed call.
        LogError("LoadingGame: no loading bar or tween service; waiting {} s unseen", kFillSeconds);
        Invoke("Loading", kFillSeconds, allow);
        return;
    }
    tweens
        ->To<float>(
            bar, [bar] { return bar ? bar->fillAmount : 1.0f; },
            [bar](float f) {
                if (bar) bar->fillAmount = f;
            },
            1.0f, kFillSeconds)
        .OnComplete(allow);
}

void LoadingGame::Fields(FieldVisitor& v) {
    v("imgLoading", imgLoading, kFieldRequired);
}

}  // namespace hs::game
