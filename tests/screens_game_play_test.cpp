// The game-play HUD: mission counters and the win at the completing box, the too-early notice,
// continues, the stage briefing, first-visit markers, the home and view buttons.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/content/assets.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "game/flow/info_player.h"
#include "game/flow/ui_manager.h"
#include "game/level/check_point.h"
#include "game/level/check_point2.h"
#include "game/level/map_manager.h"
#include "game/player/character_manager.h"
#include "game/player/controler_player.h"
#include "game/screens/panel_game_play.h"
#include "game/services/audio_manager.h"
#include "support/level_fixture.h"

namespace hs::test {
namespace {

using game::PanelGamePlay;

// The content's HUD over a two-stage map: stage 0 holds boxes (0, 0, 3), stage 1 one box 1.
// Maps 0 and 1 have the same stages. Both stages' finish walls are objects of the map.
class HudTest : public LevelFixture {
protected:
    // Fills the shared content data first, then builds the map, the hidden HUD and the sound
    // player. The HUD comes after the map because opening it spawns boxes at the map's anchors and
    // picks up the stage's finish wall.
    HudTest() {
        auto& assets = *engine->GetService<Assets>();
        for (const char* t : {"level/mission_a", "level/mission_b", "level/mission_c",
                              "level/mission_d", "level/mission_e"})
            data->dataMissionGame.push_back(assets.Get<Template>(t));
        data->dataMaps.resize(2);
        // Both maps get identical stages, so a test that changes the map but not the stage sees an
        // effect of the map index alone.
        for (auto& m : data->dataMaps) {
            m.amoutCheckpoint = 2;
            m.missionLevels = {{.id = {0, 0, 3}}, {.id = {1}}};
            m.MapGame = assets.Get<Template>("maps/test_map");
        }
        gm->isPlayGame = true;
        gm->posMap = engine->CreateObject("Maps");

        Object* root = engine->CreateUnbuiltObject("Map", nullptr);
        map = root->AddComponent<game::MapManager>();
        // The anchor counts match the mission lists: three anchors for boxes (0, 0, 3) and one for
        // box 1.
        map->parentMissionLevel.push_back({.pos = {Anchor(root), Anchor(root), Anchor(root)}});
        map->parentMissionLevel.push_back({.pos = {Anchor(root)}});
        for (int k = 0; k < 2; ++k) {
            // Checkpoint k holds the wall of stage k, which is how the HUD's opening on stage 0
            // ends up with walls[0] as gm->wallLevelNow.
            Object* cp = engine->CreateUnbuiltObject("CheckPoint" + std::to_string(k), root);
            walls[k] = engine->CreateUnbuiltObject("Wall", root);
            cp->AddComponent<game::CheckPoint>()->wallLevel = Ref<Object>(walls[k]);
            map->checkPoint.emplace_back(cp);
        }
        // Finishes the whole tree in one call, after the anchors, walls and checkpoint references
        // are in place.
        engine->FinishConstruction(root);

        // The HUD waits hidden, as in the game scene.
        Object* canvas = engine->CreateObject("Canvas");
        // With the canvas inactive, the spawned panel cannot become active before it is switched
        // off itself. Otherwise it could open here and spawn the stage's boxes before a test has
        // set anything up.
        canvas->SetActive(false);
        panel = Spawn("ui/panel_game_play", canvas);
        panel->SetActive(false);
        canvas->SetActive(true);
        hud = panel->GetComponent<PanelGamePlay>();

        // A sound player for the button sounds.
        game::InfoPlayer::SettingSound = 0;
        Object* o = engine->CreateUnbuiltObject("AudioManager", nullptr);
        auto* audio = o->AddComponent<game::AudioManager>();
        audio->audioGame = engine->CreateObject("audioGame", o)->AddComponent<AudioSource>();
        audio->audioClipClick = assets.Get<AudioClip>("audioClipClick");
        engine->FinishConstruction(o);
        Frames(1);
    }

    // Adds an unbuilt child, so it belongs before FinishConstruction(root) in the constructor.
    Ref<Object> Anchor(Object* root) {
        return Ref<Object>(engine->CreateUnbuiltObject("Anchor", root));
    }
    void Open() { panel->SetActive(true); }
    void Close() { panel->SetActive(false); }
    // Closes and opens with no frame in between, so objects destroyed by the reopening can still
    // be inspected right after it.
    void Reopen() { Close(), Open(); }
    // A missing text reference gives a readable mismatch in the failure message instead of a null
    // access.
    std::string Counter(const Ref<Text>& t) const { return t ? t->text : "<none>"; }
    // The child index in the row is the mission type itself: 0 is counter A and 4 is counter E.
    bool IconShown(int type) const { return hud->parentMission->Child(type)->ActiveSelf(); }
    bool BriefingIconShown(int type) const {
        return hud->parentMissionTutorial->Child(type)->ActiveSelf();
    }
    // Counts the boxes at stage 0's anchors. Children already marked for destruction are left out,
    // since they can stay attached until the removal is carried out.
    int BoxesSpawned() const {
        int n = 0;
        for (auto& a : map->parentMissionLevel[0].pos)
            for (size_t i = 0; i < a->ChildCount(); ++i) n += a->Child(i)->IsDestroying() ? 0 : 1;
        return n;
    }

    game::MapManager* map = nullptr;
    Object* walls[2] = {};
    Object* panel = nullptr;
    PanelGamePlay* hud = nullptr;
};

TEST_F(HudTest, CountersFollowTheStageBoxesAndTheCompletingBoxWinsTheStage) {
    Open();
    EXPECT_EQ(gm->listIdMission, (std::vector<int>{0, 0, 3})) << "opening spawns the stage's boxes";
    EXPECT_EQ(BoxesSpawned(), 3);
    // The needed amount is how often a type occurs in the list: (0, 0, 3) holds type 0 twice and
    // type 3 once, giving "0/2" for A and "0/1" for D.
    EXPECT_EQ(Counter(hud->txtMissionA), "0/2");
    EXPECT_EQ(Counter(hud->txtMissionB), "0/0");
    EXPECT_EQ(Counter(hud->txtMissionC), "0/0");
    EXPECT_EQ(Counter(hud->txtMissionD), "0/1");
    EXPECT_EQ(Counter(hud->txtMissionE), "0/0");
    for (int t = 0; t < 5; ++t) {
        EXPECT_EQ(IconShown(t), t == 0 || t == 3) << "icon " << t;
        EXPECT_EQ(BriefingIconShown(t), t == 0 || t == 3) << "briefing icon " << t;
    }
    EXPECT_EQ(gm->wallLevelNow.Get(), walls[0]);
    // The shown counters and briefing icons sit side by side, centred, at the authored pitch.
    auto x = [](Object* row, int i) {
        return row->Child(i)->GetComponent<RectTransform>()->anchoredPosition.x;
    };
    // Two icons at a pitch of 160 centred on zero sit at -80 and 80. The briefing row has a pitch
    // of 90, hence -45 and 45. The hidden icons between them take up no room.
    EXPECT_FLOAT_EQ(x(hud->parentMission.Get(), 0), -80);
    EXPECT_FLOAT_EQ(x(hud->parentMission.Get(), 3), 80);
    EXPECT_FLOAT_EQ(x(hud->parentMissionTutorial.Get(), 0), -45);
    EXPECT_FLOAT_EQ(x(hud->parentMissionTutorial.Get(), 3), 45);

    hud->UpdateMission(0);
    EXPECT_EQ(Counter(hud->txtMissionA), "1/2");
    // CheckMission wants every needed type complete; here A stands at 1 of 2 and D at 0 of 1.
    EXPECT_FALSE(hud->CheckMission());
    hud->UpdateMission(3);
    EXPECT_EQ(Counter(hud->txtMissionD), "1/1");
    EXPECT_TRUE(gm->isPlayGame) << "one A still missing: no win";
    EXPECT_TRUE(walls[0]->ActiveSelf());

    // The third box makes A 2 of 2 with D already at 1 of 1. UpdateMission itself then ends play,
    // moves the stage index from 0 to 1 and removes the wall; no further call is needed.
    hud->UpdateMission(0);
    EXPECT_EQ(Counter(hud->txtMissionA), "2/2");
    EXPECT_FALSE(gm->isPlayGame) << "the completing box wins";
    EXPECT_EQ(gm->indexCheckPointNow, 1);
    EXPECT_FALSE(walls[0]->ActiveSelf()) << "the finish wall is removed";

    // Types outside A to E are neither needed nor counted.
    gm->listIdMission = {4, 9};
    // Rebuilds the counters from the replaced list without reopening the HUD. Type 4 needs one
    // box, and type 9 has no counter.
    hud->LoadUiMission();
    EXPECT_FLOAT_EQ(x(hud->parentMission.Get(), 4), 0) << "a lone counter is centred";
    // Type 9 must not be credited to another counter, so E stays at "0/1" and the mission stays
    // open.
    hud->UpdateMission(9);
    EXPECT_EQ(Counter(hud->txtMissionE), "0/1");
    EXPECT_FALSE(hud->CheckMission());
}

TEST_F(HudTest, TheTooEarlyNoticeShowsForThreeSecondsAndChangesNothingElse) {
    Open();
    // One box is counted beforehand, so the check on "1/2" further down can tell an untouched
    // counter from a reset one.
    hud->UpdateMission(0);
    Object* notice = hud->txtNoti.Get();
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->ActiveSelf());
    hud->ShowNotiCheck();
    EXPECT_TRUE(notice->ActiveSelf());
    Run(2.0f);
    hud->ShowNotiCheck();  // touched again: the first routine still hides it at its own 3 s
    // 2.0 + 1.05 = 3.05 s after the first call but only 1.05 s after the second. A repeated call
    // therefore does not extend the notice.
    Run(1.05f);
    EXPECT_FALSE(notice->ActiveSelf());
    EXPECT_EQ(Counter(hud->txtMissionA), "1/2");
    EXPECT_TRUE(gm->isPlayGame);
    EXPECT_EQ(gm->indexCheckPointNow, 0);

    Close();
    hud->ShowNotiCheck();
    EXPECT_FALSE(notice->ActiveSelf()) << "a hidden HUD shows no notice";
}

TEST_F(HudTest, AContinueKeepsTheBoxesAndCountsAndAPlainReopenStartsTheStageAgain) {
    Open();
    hud->UpdateMission(0);
    // Keeps the first box itself, because a respawned box would look the same and give the same
    // count.
    Object* firstBox = map->parentMissionLevel[0].pos[0]->Child(0);
    Close();
    // The flag has to be set before the HUD opens: opening reads it, keeps the boxes and counts,
    // and clears it.
    gm->isContinueGame = true;
    Open();
    EXPECT_FALSE(gm->isContinueGame) << "the continue is used up";
    EXPECT_EQ(Counter(hud->txtMissionA), "1/2");
    EXPECT_FALSE(firstBox->IsDestroying()) << "no respawn";

    // With the flag used up, the same close and open now resets the count and destroys the old
    // box. The box is read before another frame runs, while the pointer is still good.
    Reopen();
    EXPECT_EQ(Counter(hud->txtMissionA), "0/2");
    EXPECT_TRUE(firstBox->IsDestroying());
}

TEST_F(HudTest, TheBriefingShowsOnlyForANewStageIndexInFullOnAMapsFirstStage) {
    struct Case {
        int map, stage;
        bool shown;
    };
    // Only the stage index counts: stage 0 of map 1 after stage 0 of map 0 shows nothing. The
    // first stage of a map gets the full briefing for 3 s, a later one the icons for 1.5 s.
    const Case cases[] = {{0, 0, true}, {0, 0, false}, {1, 0, false}, {1, 1, true}, {0, 0, true}};
    // The rows build on each other, since the HUD remembers the last stage index it briefed. After
    // (1, 1) that index is 1, so the final (0, 0) counts as new again.
    for (const Case& c : cases) {
        Close();
        // The stage is changed while the HUD is closed, so the next opening is what notices it.
        At(c.map, c.stage, 1, 1);
        Open();
        EXPECT_EQ(hud->tutorial->ActiveSelf(), c.shown) << "map " << c.map << " stage " << c.stage;
        if (c.shown) {
            // The hint is the part that makes a briefing full; a later stage shows the icons
            // without it.
            EXPECT_EQ(hud->tutorialHint->ActiveSelf(), c.stage == 0) << "stage " << c.stage;
        }
        const float seconds = c.stage == 0 ? 3.0f : 1.5f;
        // The two checks bracket the hiding: 2.9 and 3.05 s for a first stage, 1.4 and 1.55 s for
        // a later one. Rows without a briefing go through the same times and must stay hidden
        // throughout.
        Run(seconds - 0.1f);
        EXPECT_EQ(hud->tutorial->ActiveSelf(), c.shown) << "still up before " << seconds << " s";
        Run(0.15f);
        EXPECT_FALSE(hud->tutorial->ActiveSelf()) << "hidden after " << seconds << " s";
    }
    // Leaving the HUD while the briefing is up does not leave it stuck on screen.
    Close();
    // The loop ended on stage 0, so stage 1 is new and its briefing comes up.
    At(0, 1, 1, 1);
    Open();
    Run(1.0f);
    // Only 1.0 of the 1.5 s have passed, so the hiding was still pending when the HUD closed. The
    // reopening finds the same stage index and shows no new briefing, so the old one has to be
    // gone.
    Reopen();
    EXPECT_FALSE(hud->tutorial->ActiveSelf());
}

TEST_F(HudTest, FirstVisitMarkersAreWrittenOnlyWhenBothAreAbsent) {
    At(0, 0, 1, 0);
    Open();
    EXPECT_EQ(Store().GetInt("Map0", 0), 1);
    EXPECT_EQ(Store().GetInt("CheckPoint0", 0), 1);

    // Map 1 stage 0: Map1 is absent but CheckPoint0 is set, so neither is written.
    Close();
    At(1, 0, 1, 0);
    Open();
    // A default of -1 tells an absent key from one stored as 0.
    EXPECT_EQ(Store().GetInt("Map1", -1), -1);
    EXPECT_EQ(Store().GetInt("CheckPoint0", 0), 1);
}

TEST_F(HudTest, HomeDuringTheWinPoseDoesNothingAndDuringPlayWipesToHome) {
    // The UI manager is wired with just the two panels this test switches between, before it is
    // finished.
    Object* uiObject = engine->CreateUnbuiltObject("UiManager", nullptr);
    auto* ui = uiObject->AddComponent<game::UiManager>();
    Object* home = engine->CreateObject("panelHome");
    home->SetActive(false);
    ui->panelHome = home;
    ui->panelGamePlay = panel;
    engine->FinishConstruction(uiObject);
    ui->LoadPanel(panel);
    size_t clips = PlayedClips().size();

    gm->isPlayGame = false;  // the win pose
    hud->EventHome();
    // 3.5 s outlasts the wipe, which is over by 3.05 s in the second half of this test, so a
    // delayed reaction would show up too.
    Run(3.5f);
    EXPECT_EQ(PlayedClips().size(), clips) << "no click";
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_FALSE(home->ActiveSelf());
    // The fixture's map is not a child of posMap, so a child here could come only from a reload.
    EXPECT_EQ(gm->posMap->ChildCount(), 0u) << "no map reload";

    gm->isPlayGame = true;
    // Stage 1 is chosen so that the check after the reload can tell keeping the stage from falling
    // back to 0.
    At(0, 1, 0, 1);
    hud->EventHome();
    ASSERT_FALSE(PlayedClips().empty());
    EXPECT_EQ(PlayedClips().back(), "audioClipClick");
    // The screen is covered at this point: the map has been replaced and the HUD hidden, but home
    // waits until the wipe uncovers.
    Run(1.05f);
    ASSERT_EQ(gm->posMap->ChildCount(), 1u) << "covered: a fresh copy of the current map";
    EXPECT_EQ(gm->indexCheckPointNow, 1);
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_FALSE(home->ActiveSelf());
    Run(2.0f);
    EXPECT_TRUE(home->ActiveSelf()) << "uncovered: home";
}

TEST_F(HudTest, TheViewButtonTwiceReturnsToTheThirdPersonViewWithTheModelShown) {
    // A camera switch of two states joined by one trigger in each direction. The trigger for the
    // state already active leads nowhere, so a wrong trigger shows as a missing state change.
    auto controller = ParseAnimatorController(nlohmann::json::parse(R"({
        "parameters": {"CameraTpp": "trigger", "CameraFpp": "trigger"},
        "defaultState": "Tpp",
        "states": [{"name": "Tpp"}, {"name": "Fpp"}],
        "transitions": [{"from": "Tpp", "to": "Fpp", "conditions": ["CameraFpp"]},
                        {"from": "Fpp", "to": "Tpp", "conditions": ["CameraTpp"]}]})"),
                                              "camera_switch");
    // The value may be taken only after this check; on a parse error the message is printed
    // instead.
    ASSERT_TRUE(controller) << controller.error();
    Object* cams = engine->CreateUnbuiltObject("Cameras", nullptr);
    auto* switcher = cams->AddComponent<Animator>();
    // The references are assigned before FinishConstruction here and in the objects below, so the
    // components are finished with their parts in place.
    switcher->controller = controller.value();
    engine->FinishConstruction(cams);
    Object* model = engine->CreateObject("Model");
    auto* modelAnimator = model->AddComponent<Animator>();
    Object* characterObject = engine->CreateUnbuiltObject("Character", nullptr);
    auto* character = characterObject->AddComponent<game::CharacterManager>();
    character->aniChar = Ref<Animator>(modelAnimator);
    engine->FinishConstruction(characterObject);
    Object* playerObject = engine->CreateUnbuiltObject("ControlerPlayer", nullptr);
    auto* player = playerObject->AddComponent<game::ControlerPlayer>();
    player->aniChangeCamera = Ref<Animator>(switcher);
    player->characterManager = Ref<game::CharacterManager>(character);
    engine->FinishConstruction(playerObject);
    // Makes this player the shared instance; the test hands the HUD no other reference to it.
    game::ControlerPlayer::instance = Ref<game::ControlerPlayer>(player);
    Frames(1);

    hud->EventChangeCamera();
    // Gives the animator a frame to take the trigger and change state.
    Frames(1);
    EXPECT_TRUE(player->isFpp);
    EXPECT_TRUE(switcher->IsInState("Fpp"));
    EXPECT_FALSE(model->ActiveSelf()) << "the model would block the first-person camera";

    hud->EventChangeCamera();
    Frames(1);
    EXPECT_FALSE(player->isFpp);
    EXPECT_TRUE(switcher->IsInState("Tpp"));
    EXPECT_TRUE(model->ActiveSelf());
}

TEST_F(HudTest, TheCheckpointBannerRevealsItsTextThenShrinksAwayOnlyWhileTheHudIsShown) {
    Text* banner = hud->txtCheckpoint.Get();
    ASSERT_TRUE(banner);
    // Called while the panel is still closed; the text must stay empty for the whole run.
    hud->ShowCheckpointBanner();
    Run(2.5f);
    EXPECT_EQ(banner->text, "") << "a hidden HUD plays no banner";

    Open();
    hud->ShowCheckpointBanner();
    // A quarter of a second in, some but not all of the 11 characters are out.
    Run(0.25f);
    EXPECT_GT(banner->text.size(), 0u);
    EXPECT_LT(banner->text.size(), std::string("Checkpoint!").size())
        << "revealed character by character";
    // 1.9 s in total: the text is complete and the shrinking has not begun. At 2.7 s the scale has
    // reached zero.
    Run(1.65f);
    EXPECT_EQ(banner->text, "Checkpoint!");
    EXPECT_FLOAT_EQ(banner->GetObject().LocalScale().x, 1.0f) << "full size until the reveal ends";
    Run(0.8f);
    EXPECT_NEAR(banner->GetObject().LocalScale().x, 0.0f, 1e-4f);
}

TEST_F(HudTest, AMarkerShowsTheBannerOncePerVisit) {
    Pool();
    Text* banner = hud->txtCheckpoint.Get();
    ASSERT_TRUE(banner);
    Open();
    Object* marker = Spawn("level/point_mid");
    // The contact is handed straight to the marker, so no physics step is needed. That a marker
    // has already greeted is kept per marker object, which is why a second copy of the same
    // template shows the banner again.
    marker->GetComponent<game::CheckPoint2>()->OnTriggerEnter(CharacterContact());
    Run(2.1f);
    EXPECT_EQ(banner->text, "Checkpoint!");
    Run(0.8f);
    ASSERT_NEAR(banner->GetObject().LocalScale().x, 0.0f, 1e-4f);
    marker->GetComponent<game::CheckPoint2>()->OnTriggerEnter(CharacterContact());
    // The scale is the evidence: a new banner would be back at full size after 0.25 s, as the last
    // check of this test shows.
    Run(0.25f);
    EXPECT_NEAR(banner->GetObject().LocalScale().x, 0.0f, 1e-4f) << "a second touch replays it";
    // A replay builds a fresh map copy, so its marker greets the player again.
    Spawn("level/point_mid")->GetComponent<game::CheckPoint2>()->OnTriggerEnter(CharacterContact());
    Run(0.25f);
    EXPECT_FLOAT_EQ(banner->GetObject().LocalScale().x, 1.0f);
}

}  // namespace
}  // namespace hs::test
