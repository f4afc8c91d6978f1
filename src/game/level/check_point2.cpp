/*
 * Makes this marker the continue point whenever the character enters it. Each entry overwrites
 * pointNear, so the marker touched last wins, and repeats the star and sound; only the banner is
 * limited to one showing. Update just keeps the label turned to the camera.
 */
#include "game/level/check_point2.h"

#include "engine/core/engine.h"
#include "game/flow/game_manager.h"
#include "game/level/level_links_internal.h"
#include "game/screens/panel_game_play.h"
#include "game/services/audio_manager.h"
#include "game/services/pool_manager.h"

namespace hs::game {

void CheckPoint2::OnTriggerEnter(const Contact& contact) {
    if (contact.tag != "Character") return;
    if (Object* star = poolManager::Instance(GetEngine())->getPoolObject(PoolObjectType::FxStar)) {
        Object& self = GetObject();
        // The star appears at the first child when there is one, else at the marker itself, and is
        // placed before it is switched on.
        star->SetPosition(self.ChildCount() > 0 ? self.Child(0)->Position() : self.Position());
        star->SetActive(true);
    }
    if (GameManager* gm = GameManager::instance.Get()) gm->pointNear = Ref<Object>(&GetObject());
    level::PlayOnce(&AudioManager::audioGame, &AudioManager::audioClipCheckPoint);
    // Only a banner the player saw counts: a touch behind a covered screen shows none.
    PanelGamePlay* hud = PanelGamePlay::instance.Get();
    if (hud && !isBannerShown && hud->GetObject().ActiveInHierarchy()) {
        isBannerShown = true;
        hud->ShowCheckpointBanner();
    }
}

void CheckPoint2::Update() {
    facing_.FaceFrom(*this, textCheckPoint.Get());
}

void CheckPoint2::Fields(FieldVisitor& v) {
    v("textCheckPoint", textCheckPoint);
}

}  // namespace hs::game
