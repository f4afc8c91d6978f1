/*
 * Runs the in-game panel: mission counters, briefing, notices, checkpoint banner, the way home and
 * the camera switch. Opening it loads the map's mission unless a game is being continued, briefs
 * the player on a new stage and tells the game manager which wall belongs to that stage.
 * LoadUiMission derives the needed counts from the manager's mission list; UpdateMission then adds
 * finished boxes and, once CheckMission finds nothing open, triggers the win check and removes the
 * wall.
 */
#include "game/screens/panel_game_play.h"

#include <algorithm>
#include <string>

#include "engine/anim/animator.h"
#include "engine/anim/tween_service.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "game/flow/constance_key_word.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/flow/ui_manager.h"
#include "game/level/check_point.h"
#include "game/level/map_manager.h"
#include "game/level/password_manager.h"
#include "game/player/character_manager.h"
#include "game/player/controler_player.h"
#include "game/services/audio_manager.h"

namespace hs::game {

namespace {

// Also the length of the arrays in Needed, Finished and DrawMissions; a further type needs its
// fields and an entry in all three.
constexpr int kMissionTypes = 5;               // A to E
constexpr float kTutorialSeconds = 3.0f;       // the full briefing stays this long
constexpr float kBriefTutorialSeconds = 1.5f;  // the brief one, on the later stages of a map
constexpr float kNoticeSeconds = 3.0f;         // the too-early notice stays this long
constexpr float kBannerRevealSeconds = 2.0f;
constexpr float kBannerShrinkSeconds = 0.5f;

bool Contains(const std::vector<int>& ids, int type) {
    return std::find(ids.begin(), ids.end(), type) != ids.end();
}

// Needed and Finished index an array with the type unchecked, so ids from outside must pass this
// test first.
bool IsMissionType(int type) {
    return type >= 0 && type < kMissionTypes;
}

void Show(const Ref<Object>& object, bool shown) {
    if (Object* o = object.Get()) o->SetActive(shown);
}

}  // namespace

// Returns a reference to the field itself, so callers can count up or reset through it. The type
// must be 0 to 4.
int& PanelGamePlay::Needed(int type) {
    int* counts[kMissionTypes] = {&missionA, &missionB, &missionC, &missionD, &missionE};
    return *counts[type];
}

int& PanelGamePlay::Finished(int type) {
    int* counts[kMissionTypes] = {&finishA, &finishB, &finishC, &finishD, &finishE};
    return *counts[type];
}

void PanelGamePlay::LoadUiMission() {
    GameManager* gm = GameManager::instance.Get();
    if (!gm) return;
    // Both sets restart from zero, so loading the same mission twice does not add up.
    for (int t = 0; t < kMissionTypes; ++t) Needed(t) = Finished(t) = 0;
    // One list entry is one box to deliver: the list 0, 0, 2 gives missionA 2 and missionC 1.
    for (int t : gm->listIdMission)
        if (IsMissionType(t)) ++Needed(t);
    if (Object* icons = parentMission.Get()) {
        Object* briefing = parentMissionTutorial.Get();
        for (size_t i = 0; i < icons->ChildCount(); ++i) {
            // The child index is the mission type, so the icons must stand in type order in both
            // rows.
            const bool present = Contains(gm->listIdMission, static_cast<int>(i));
            icons->Child(i)->SetActive(present);
            if (briefing && i < briefing->ChildCount()) briefing->Child(i)->SetActive(present);
        }
        // Centring looks at which icons are active, so it has to follow the loop above.
        CentreShown(icons, missionPitch);
        CentreShown(briefing, tutorialPitch);
    }
    DrawMissions();
}

// Spreads the active icons evenly around x = 0 at the row's original spacing. The caller's pitch
// variable keeps that spacing between calls, with 0 meaning not read yet. A row of fewer than two
// children is left alone.
void PanelGamePlay::CentreShown(Object* row, float& pitch) {
    if (!row || row->ChildCount() < 2) return;
    auto rect = [row](size_t i) { return row->Child(i)->GetComponent<RectTransform>(); };
    if (pitch == 0 && rect(0) && rect(1))  // read once, before the first rearrangement
        pitch = rect(1)->anchoredPosition.x - rect(0)->anchoredPosition.x;
    std::vector<RectTransform*> shown;
    for (size_t i = 0; i < row->ChildCount(); ++i)
        if (row->Child(i)->ActiveSelf() && rect(i)) shown.push_back(rect(i));
    // With a pitch of 100, three icons land at -100, 0 and 100, and two at -50 and 50. The size
    // test keeps the unsigned subtraction from wrapping when no icon is shown.
    const float first = -0.5f * pitch * static_cast<float>(shown.size() > 0 ? shown.size() - 1 : 0);
    for (size_t k = 0; k < shown.size(); ++k)
        shown[k]->anchoredPosition.x = first + pitch * static_cast<float>(k);
}

// Counts one delivered box and ends the stage when it was the last one needed. A type outside 0 to
// 4 is not counted, but the counters are still redrawn and the mission checked.
void PanelGamePlay::UpdateMission(int _idBox) {
    if (IsMissionType(_idBox)) ++Finished(_idBox);
    DrawMissions();
    if (!CheckMission()) return;
    GameManager* gm = GameManager::instance.Get();
    if (!gm) return;
    gm->CheckWin();
    Show(gm->wallLevelNow, false);
}

bool PanelGamePlay::CheckMission() {
    GameManager* gm = GameManager::instance.Get();
    Object* icons = parentMission.Get();
    // With no manager or no icon row there is nothing to hold the stage back, and the mission
    // counts as done.
    if (!gm || !icons) return true;
    for (size_t i = 0; i < icons->ChildCount(); ++i) {
        const int t = static_cast<int>(i);
        // One listed type that falls short is enough: 1 finished of 2 needed keeps the stage open.
        // Finishing more than needed does no harm.
        if (IsMissionType(t) && Contains(gm->listIdMission, t) && Finished(t) < Needed(t))
            return false;
    }
    return true;
}

void PanelGamePlay::ShowNotiCheck() {
    if (GetObject().ActiveInHierarchy()) StartRoutine(ShowNoti());
}

void PanelGamePlay::RunTextCheckPoint() {
    Text* text = txtCheckpoint.Get();
    auto* tweens = GetEngine().GetService<TweenService>();
    if (!text || !tweens) return;
    // A banner still playing from an earlier marker gives way to the new one.
    tweens->KillAll(txtCheckpoint);
    tweens->KillAll(&text->GetObject());
    text->text = ConstanceKeyWord::KeyEmty;
    // The previous banner ended by shrinking to zero; without this the new text would stay
    // invisible.
    text->GetObject().SetLocalScale(glm::vec3(1.0f));
    Ref<Text> ref = txtCheckpoint;
    auto set = [ref](const std::string& s) {
        if (Text* t = ref.Get()) t->text = s;
    };
    tweens
        ->Text(ref, set, ConstanceKeyWord::KeyCheckpoint, kBannerRevealSeconds,
               {.from = "", .richText = true})
        .SetEase(Ease::OutBack)
        .OnComplete([tweens, ref] {
            if (Text* t = ref.Get()) tweens->Scale(&t->GetObject(), 0.0f, kBannerShrinkSeconds);
        });
}

void PanelGamePlay::ShowCheckpointBanner() {
    if (GetObject().ActiveInHierarchy()) RunTextCheckPoint();
}

void PanelGamePlay::EventHome() {
    GameManager* gm = GameManager::instance.Get();
    // The button does nothing unless play is on.
    if (!gm || !gm->isPlayGame) return;
    // On the way home the character stops at once: nothing steers or kills it behind the wipe.
    gm->StopPlay();
    if (AudioManager* audio = AudioManager::instance.Get())
        audio->PlayAudio(true, false, 1.0f, audio->audioGame, audio->audioClipClick);
    // The callback runs later, so it holds a Ref and looks the manager up again.
    Ref<GameManager> manager = gm;
    auto covered = [manager] {
        GameManager* g = manager.Get();
        if (!g) return;
        // The same map and stage are loaded again, and the indices are read when the callback runs
        // rather than at the press.
        g->LoadMap(g->indexMapNow, g->indexCheckPointNow);
        if (ControlerPlayer* player = ControlerPlayer::instance.Get())
            if (CharacterManager* character = player->characterManager.Get())
                character->ResetCharacter(false, false, false);
        if (PasswordManager* keypad = PasswordManager::instance.Get()) keypad->ResetDoor();
        g->pointNear.Reset();
    };
    auto uncovered = [] {
        if (UiManager* ui = UiManager::instance.Get()) ui->LoadPanel(ui->panelHome);
    };
    gm->ChangeScene(covered, uncovered);
}

void PanelGamePlay::EventChangeCamera() {
    ControlerPlayer* player = ControlerPlayer::instance.Get();
    if (!player) return;
    // The view to switch to is the opposite of the current one; the flag below is updated even
    // when no camera animator is set.
    const bool toFirstPerson = !player->isFpp;
    if (Animator* cameras = player->aniChangeCamera.Get())
        cameras->SetTrigger(toFirstPerson ? "CameraFpp" : "CameraTpp");
    player->isFpp = toFirstPerson;
    // In the first-person view the camera sits inside the head: the model would block it.
    if (CharacterManager* character = player->characterManager.Get())
        if (Animator* model = character->aniChar.Get())
            model->GetObject().SetActive(!toFirstPerson);
}

void PanelGamePlay::Awake() {
    instance = this;
}

void PanelGamePlay::OnEnable() {
    GameManager* gm = GameManager::instance.Get();
    if (!gm) return;
    MapManager* map = gm->mapNow.Get();
    // The flag is good for one opening: it skips LoadMission so that the running mission is kept,
    // and the next opening loads the mission again.
    if (gm->isContinueGame)
        gm->isContinueGame = false;
    else if (map)
        map->LoadMission();
    const int stage = gm->indexCheckPointNow;
    // Reopening the panel on the stage last briefed shows no tutorial. Stage 0 gets the full one
    // for 3 seconds, a later stage the brief one for 1.5 seconds without the hint.
    if (saveCheckPointTutorial != stage) {
        // The player knows the rules after a map's first stage: a reminder of the items is enough.
        StartRoutine(ShowTutorial(stage == 0));
        saveCheckPointTutorial = stage;
    }
    // The stage is checked against the checkpoint list before it is used as an index; a bad one
    // ends in the error branch below.
    Object* checkPoint = map && stage >= 0 && stage < static_cast<int>(map->checkPoint.size())
                             ? map->checkPoint[static_cast<size_t>(stage)].Get()
                             : nullptr;
    if (CheckPoint* point = checkPoint ? checkPoint->GetComponent<CheckPoint>() : nullptr) {
        // This is the wall UpdateMission hides once the mission is complete.
        gm->wallLevelNow = point->wallLevel;
    } else {
        LogError("PanelGamePlay: the current map has no checkpoint for stage {}", stage);
        // Cleared so that finishing this stage cannot hide the wall of an earlier one.
        gm->wallLevelNow.Reset();
    }
    gm->indexMission = stage;
    LogFirstVisit();
}

void PanelGamePlay::OnDisable() {
    // The routines that would hide these stop with the panel, so a tutorial or notice cut short
    // would otherwise still be there at the next opening.
    Show(tutorial, false);
    Show(txtNoti, false);
}

void PanelGamePlay::Fields(FieldVisitor& v) {
    v("tutorial", tutorial);
    v("tutorialHint", tutorialHint);
    v("txtCheckpoint", txtCheckpoint);
    v("parentMission", parentMission);
    v("parentMissionTutorial", parentMissionTutorial);
    v("txtMissionA", txtMissionA);
    v("txtMissionB", txtMissionB);
    v("txtMissionC", txtMissionC);
    v("txtMissionD", txtMissionD);
    v("txtMissionE", txtMissionE);
    v("txtNoti", txtNoti);
    v("missionA", missionA);
    v("missionB", missionB);
    v("missionC", missionC);
    v("missionD", missionD);
    v("missionE", missionE);
    v("finishA", finishA);
    v("finishB", finishB);
    v("finishC", finishC);
    v("finishD", finishD);
    v("finishE", finishE);
    v("saveCheckPointTutorial", saveCheckPointTutorial);
}

void PanelGamePlay::Handlers(HandlerTable& t) {
    t.Add("EventHome", [this] { EventHome(); });
    t.Add("EventChangeCamera", [this] { EventChangeCamera(); });
    t.Add("RunTextCheckPoint", [this] { RunTextCheckPoint(); });
}

void PanelGamePlay::LogFirstVisit() {
    GameManager* gm = GameManager::instance.Get();
    auto* store = GetEngine().GetService<KeyValueStore>();
    if (!gm || !store) return;
    const std::string mapKey = PlayerKeys::MapKey(gm->indexMapNow);
    const std::string stageKey = PlayerKeys::CheckPointKey(gm->indexCheckPointNow);
    if (store->GetInt(mapKey, 0) != 0 || store->GetInt(stageKey, 0) != 0) return;
    store->SetInt(mapKey, 1);
    store->SetInt(stageKey, 1);
}

Routine PanelGamePlay::ShowTutorial(bool full) {
    // The hint is set before the tutorial appears, so it never opens with the hint state of the
    // previous briefing.
    Show(tutorialHint, full);
    Show(tutorial, true);
    co_await WaitSeconds{full ? kTutorialSeconds : kBriefTutorialSeconds};
    Show(tutorial, false);
}

Routine PanelGamePlay::ShowNoti() {
    Show(txtNoti, true);
    co_await WaitSeconds{kNoticeSeconds};
    Show(txtNoti, false);
}

void PanelGamePlay::DrawMissions() {
    // The order must match the arrays in Needed and Finished, since one index serves all three.
    Ref<Text>* counters[kMissionTypes] = {&txtMissionA, &txtMissionB, &txtMissionC, &txtMissionD,
                                          &txtMissionE};
    // Each counter reads finished, separator, needed, so 1 delivered of 3 puts the 1 first; a
    // counter without a text is skipped.
    for (int t = 0; t < kMissionTypes; ++t)
        if (Text* text = counters[t]->Get())
            text->text = std::to_string(Finished(t)) + ConstanceKeyWord::KeyGachCheo +
                         std::to_string(Needed(t));
}

}  // namespace hs::game
