#include "game/level/box_mission.h"

#include "game/flow/game_manager.h"
#include "game/level/level_links_internal.h"
#include "game/screens/panel_game_play.h"
#include "game/services/audio_manager.h"

namespace hs::game {

// The sound comes first and the hide last: the completing box runs the win inside UpdateMission.
void BoxMission::OnTriggerEnter(const Contact& contact) {
    GameManager* gm = GameManager::instance.Get();
    if (!gm || !gm->isPlayGame || contact.tag != "Character") return;
    level::PlayOnce(&AudioManager::audioGame, &AudioManager::audioClipCollectMission);
    if (PanelGamePlay* hud = PanelGamePlay::instance.Get()) hud->UpdateMission(id);
    GetObject().SetActive(false);
}

void BoxMission::Fields(FieldVisitor& v) {
    v("id", id);
}

}  // namespace hs::game
