/*
 * Numbers a stage's floating label across all maps and takes away the finish walls the player has
 * already earned. Start works out the offset from earlier maps and the wall's state; SetLabel runs
 * as a routine and combines that offset with this checkpoint's place in the current map's list.
 * Both find that place through the game manager's mapNow, so the map must have registered itself
 * by then.
 */
#include "game/level/check_point.h"

#include <algorithm>
#include <string>

#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/level/level_links_internal.h"
#include "game/level/map_manager.h"

namespace hs::game {

namespace {

// Position of a checkpoint in the current map's list, or -1.
int IndexInCurrentMap(const Object& checkpoint) {
    GameManager* gm = GameManager::instance.Get();
    MapManager* map = gm ? gm->mapNow.Get() : nullptr;
    if (!map) return -1;
    auto it = std::find_if(map->checkPoint.begin(), map->checkPoint.end(),
                           [&](const Ref<Object>& r) { return r.Get() == &checkpoint; });
    return it == map->checkPoint.end() ? -1 : static_cast<int>(it - map->checkPoint.begin());
}

}  // namespace

void CheckPoint::Start() {
    GameManager* gm = GameManager::instance.Get();
    if (!gm) return;
    const int m = gm->indexMapNow;
    const int k = gm->indexCheckPointNow;
    // Stages are numbered across the maps; a map's finish checkpoint gets no number.
    if (const DataGame* data = gm->dataGame.get()) {
        // Holds the stages before this map: if its first stage is number 6, this adds 5, and the
        // checkpoint at index 2 is labelled 5 + 2 + 1 = 8.
        allPointFinish += GlobalStageNumber(*data, m, 0) - 1;
        if (m >= 0 && m < static_cast<int>(data->dataMaps.size()))
            stagesInMap = StageCount(data->dataMaps[m]);
    }

    StartRoutine(SetLabel());

    const bool atOrBehindFrontier =
        m < InfoPlayer::MapPlayer ||
        (m == InfoPlayer::MapPlayer && k <= InfoPlayer::CheckPointPlayer);
    // Only walls before the stage being started go: with k = 2, those of checkpoints 0 and 1 are
    // hidden and that of 2 stays. A stage beyond the player's progress hides none.
    if (atOrBehindFrontier && IndexInCurrentMap(GetObject()) < k)
        if (Object* wall = wallLevel.Get()) wall->SetActive(false);
}

void CheckPoint::Update() {
    facing_.FaceFrom(*this, level::TextObject(textCheckPoint));
}

void CheckPoint::Fields(FieldVisitor& v) {
    level::VisitText(v, "textCheckPoint", textCheckPoint);
    v("allPointFinish", allPointFinish);
    v("wallLevel", wallLevel);
}

Routine CheckPoint::SetLabel() {
    co_await WaitSeconds{0.01f};
    const int index = IndexInCurrentMap(GetObject());
    // Without content stagesInMap is -1, and the label falls back to a number instead of FINISH.
    if (stagesInMap >= 0 && index >= stagesInMap) {
        level::SetText(textCheckPoint, "FINISH");
        co_return;
    }
    level::SetText(textCheckPoint, "STAGE\n" + std::to_string(allPointFinish + index + 1));
}

}  // namespace hs::game
