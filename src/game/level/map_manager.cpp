/*
 * Prepares one map copy for the stage the game manager has selected. Awake publishes the copy as
 * mapNow, through which checkpoints look up their own index; Start then picks the random doors and
 * places the character. LoadMission is called separately for a stage: it shows that stage's
 * anchors, refills them with boxes and rebuilds listIdMission before the HUD redraws. Where
 * content does not fit the map, a warning is logged and the step ends early.
 */
#include "game/level/map_manager.h"

#include "engine/content/template.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/colliders.h"
#include "game/flow/game_manager.h"
#include "game/level/box_mission.h"
#include "game/level/door_wood.h"
#include "game/level/level_links_internal.h"
#include "game/level/password_manager.h"
#include "game/player/character_manager.h"
#include "game/player/controler_player.h"
#include "game/screens/panel_game_play.h"
#include "game/services/audio_manager.h"

namespace hs::game {

namespace {

// From this stage on a map starts with its keypad door standing open.
constexpr int kFirstStageWithOpenKeypad = 2;

// The first child of an anchor that is not already on its way out (destroys wait for the end
// of the frame, so a second spawn in the same frame must not pick the box the first one removed).
Object* LiveFirstChild(Object& anchor) {
    for (size_t i = 0; i < anchor.ChildCount(); ++i)
        if (!anchor.Child(i)->IsDestroying()) return anchor.Child(i);
    return nullptr;
}

}  // namespace

void MapManager::LoadMission() {
    GameManager* gm = GameManager::instance.Get();
    if (!gm) return;
    const int s = gm->indexCheckPointNow;
    const int m = gm->indexMapNow;
    // Cleared before the spawn, which only appends; otherwise a reloaded stage would count its
    // missions twice.
    gm->listIdMission.clear();

    // Boxes of other stages are hidden along with their anchors, not destroyed. A stage index past
    // the end hides every anchor.
    for (size_t i = 0; i < parentMissionLevel.size(); ++i)
        for (const Ref<Object>& anchor : parentMissionLevel[i].pos)
            if (Object* a = anchor.Get()) a->SetActive(static_cast<int>(i) == s);

    // A checkpoint after the map's last stage has no anchors: nothing to spawn, but the HUD
    // still redraws so it never shows the previous stage's counters.
    if (s >= 0 && s < static_cast<int>(parentMissionLevel.size())) SpawnBoxes(*gm, m, s);

    // Runs after the spawn so that listIdMission already holds this stage's boxes.
    if (PanelGamePlay* hud = PanelGamePlay::instance.Get()) hud->LoadUiMission();
}

void MapManager::OpenVent() {
    GameManager* gm = GameManager::instance.Get();
    if (!gm || !aniOpenVent || gm->indexMapNow != 0 || gm->indexCheckPointNow != 0) return;
    level::FireAnimatorTrigger(aniOpenVent, "OpenVent");
    level::PlayOnce(&AudioManager::audioDoor, &AudioManager::audioClipSlideDoor);
}

void MapManager::Awake() {
    if (GameManager* gm = GameManager::instance.Get()) gm->mapNow = Ref<MapManager>(this);
}

void MapManager::Start() {
    GameManager* gm = GameManager::instance.Get();
    const int k = gm ? gm->indexCheckPointNow : 0;
    RandomDoors();

    // Leaving here also skips the keypad door, while the random doors above are already set.
    if (k < 0 || k >= static_cast<int>(checkPoint.size()) || !checkPoint[k]) {
        LogWarn("MapManager {}: no checkpoint for stage {}", GetObject().name, k);
        return;
    }
    if (ControlerPlayer* player = ControlerPlayer::instance.Get())
        if (CharacterManager* character = player->characterManager.Get())
            character->GetObject().SetPosition(checkPoint[k]->Position());

    if (PasswordManager* keypad = PasswordManager::instance.Get();
        keypad && k >= kFirstStageWithOpenKeypad)
        level::SetAnimatorBool(keypad->aniDoor, "OpenDoor", true);
}

void MapManager::Fields(FieldVisitor& v) {
    v("checkPoint", checkPoint);
    v("parentMissionLevel", parentMissionLevel);
    v("randomDoors", randomDoors);
    level::VisitAnimator(v, "aniOpenVent", aniOpenVent);
}

void MapManager::RandomDoors() {
    for (size_t g = 0; g < randomDoors.size(); ++g) {
        Object* candidates = randomDoors[g].prRandom.Get();
        if (!candidates || candidates->ChildCount() == 0) {
            LogWarn("MapManager {}: random-door group {} has no candidate doors", GetObject().name,
                    g);
            // Ends the whole pass, not just this group: groups before it keep their chosen door
            // and later ones stay untouched.
            return;
        }
        // The result is used directly as a child index, so it must stay below the child count:
        // three candidates allow 0, 1 or 2.
        int i = GetEngine().GetRandom().Range(0, static_cast<int>(candidates->ChildCount()));
        Object* door = candidates->Child(static_cast<size_t>(i));
        if (door->ChildCount() == 0) {
            LogWarn("MapManager {}: chosen door {} has no child to place the marker on",
                    GetObject().name, door->name);
            return;
        }
        // The marker takes its place and rotation from the door's first child, which is why a door
        // without children is refused above.
        if (Object* marker = randomDoors[g].invRandom.Get()) {
            marker->SetPosition(door->Child(0)->Position());
            marker->SetRotation(door->Child(0)->Rotation());
        }
        // A plain door becomes a trigger so the character can pass through it. One with a DoorWood
        // keeps its collider as it is, since that component opens on the character's entry.
        if (!door->GetComponent<DoorWood>())
            if (Collider* collider = door->GetComponent<Collider>()) collider->SetTrigger(true);
        door->tag = "Untagged";
    }
}

void MapManager::SpawnBoxes(GameManager& gm, int m, int s) {
    const std::vector<Ref<Object>>& anchors = parentMissionLevel[s].pos;
    // Old boxes go before the content checks, so a stage without mission data ends up with none
    // left over from an earlier load.
    for (const Ref<Object>& anchor : anchors)
        if (Object* a = anchor.Get())
            if (Object* old = LiveFirstChild(*a)) GetEngine().Destroy(old);

    const DataGame* data = gm.dataGame.get();
    // The caller checked s against the map's anchors only; the content keeps its own list of
    // stages, which may be shorter.
    if (!data || m < 0 || m >= static_cast<int>(data->dataMaps.size()) ||
        s >= static_cast<int>(data->dataMaps[m].missionLevels.size())) {
        LogWarn("MapManager {}: the content has no missions for map {} stage {}", GetObject().name,
                m, s);
        return;
    }
    const std::vector<int>& ids = data->dataMaps[m].missionLevels[s].id;
    for (size_t j = 0; j < anchors.size(); ++j) {
        // Position j takes its type from ids[j]. With ids 3, 1 and three anchors, positions 0 and
        // 1 are filled, then position 2 logs the warning and stops; boxes already placed stay.
        if (j >= ids.size() || ids[j] < 0 ||
            ids[j] >= static_cast<int>(data->dataMissionGame.size()) ||
            !data->dataMissionGame[ids[j]]) {
            LogWarn("MapManager {}: map {} stage {} has no box template for position {}",
                    GetObject().name, m, s, j);
            return;
        }
        Object* anchor = anchors[j].Get();
        // A missing anchor uses up its id, so the anchors after it still get their own types.
        if (!anchor) continue;
        const int t = ids[j];
        Object* box = Instantiate(GetEngine(), *data->dataMissionGame[t], anchor);
        if (!box) continue;
        if (auto* mission = box->GetComponent<BoxMission>()) mission->id = t;
        // One entry per spawned box, so two boxes of type 3 list 3 twice. The value matches the id
        // the box reports to the HUD when collected.
        gm.listIdMission.push_back(t);
    }
}

}  // namespace hs::game
