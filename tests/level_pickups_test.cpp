// Checkpoints, mid-stage markers, coins and mission boxes as the player meets them.
#include <gtest/gtest.h>

#include "engine/camera/camera.h"
#include "engine/physics/character_controller.h"
#include "engine/render/render_components.h"
#include "game/flow/info_player.h"
#include "game/level/box_mission.h"
#include "game/level/check_point.h"
#include "game/level/check_point2.h"
#include "game/level/coin_manager.h"
#include "game/level/level_links_internal.h"
#include "game/level/map_manager.h"
#include "game/level/mask_object.h"
#include "game/level/npc_manager.h"
#include "game/services/delay_hide_fx.h"
#include "support/level_fixture.h"

namespace hs::test {
namespace {

using game::PoolObjectType;

// Drives checkpoints, markers, coins, boxes and labels built from content templates. Pickup rules
// are mostly tested by calling OnTriggerEnter with a ready contact, which needs no physics; label
// and wall behaviour needs frames, because it happens over time. Results are read from the game
// manager's state, the active flags and the effects found under the shared pool. The label tests
// move the camera and check which way the text faces, ending with a long comparison against a
// label turned every frame.
class PickupTest : public LevelFixture {
protected:
    // A map copy whose checkpoints come from the content's template.
    std::vector<Object*> MapWithCheckpoints(int count) {
        // The root is live before the controller has its checkpoints, so the list is filled after
        // creation but before the first frame. That suits tests of what happens from the first
        // frame on.
        Object* root = engine->CreateObject("Map");
        auto* map = root->AddComponent<game::MapManager>();
        std::vector<Object*> points;
        for (int i = 0; i < count; ++i) {
            points.push_back(Spawn("level/checkpoint", root));
            // Pushed in the same order as points, so an index means the same stage in both lists.
            map->checkPoint.emplace_back(points.back());
        }
        return points;
    }
    static std::string Label(Object* checkpoint) {
        return checkpoint->Find("Label")->GetComponent<TextMesh>()->text;
    }
    // The live copies of an effect kind under the pool.
    std::vector<Object*> LiveEffects(PoolObjectType kind) {
        std::vector<Object*> out;
        for (auto* fx : poolObject->GetComponentsInChildren<game::DelayHideFx>())
            if (fx->poolObjectType == kind) out.push_back(&fx->GetObject());
        return out;
    }
    // Runs while the fixture is being constructed, before the test body, so the pool is there
    // before anything asks it for an effect.
    Object* poolObject = &Pool().GetObject();
};

TEST_F(PickupTest, StageLabelsNumberPlayableStagesAcrossAllMapsAndTheFinishSaysSo) {
    // 3, 4 and 2 playable stages; each map's last checkpoint is its finish.
    data->dataMaps.resize(3);
    // The count includes the finish, so 4, 5 and 3 checkpoints mean 3, 4 and 2 playable stages.
    data->dataMaps[0].amoutCheckpoint = 4;
    data->dataMaps[1].amoutCheckpoint = 5;
    data->dataMaps[2].amoutCheckpoint = 3;
    struct Case {
        int map;
        std::vector<std::string> labels;
        int before;  // playable stages of the earlier maps
    };
    // A label's number is the earlier maps' playable stages plus its index plus 1. On map 1 the
    // checkpoint at index 2 shows 3 + 2 + 1 = 6, and the last index shows FINISH instead of a
    // number.
    const Case cases[] = {{0, {"STAGE\n1", "STAGE\n2", "STAGE\n3", "FINISH"}, 0},
                          {1, {"STAGE\n4", "STAGE\n5", "STAGE\n6", "STAGE\n7", "FINISH"}, 3},
                          {2, {"STAGE\n8", "STAGE\n9", "FINISH"}, 7}};
    for (const Case& c : cases) {
        At(c.map, 0, c.map, 0);
        auto points = MapWithCheckpoints(static_cast<int>(c.labels.size()));
        Frames(1);
        EXPECT_EQ(Label(points[0]), "STAGE");  // the template's text until 0.01 s have passed
        Run(0.05f);
        for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(Label(points[i]), c.labels[i]);
        // Reads the field by its name, so renaming it breaks this line at run time and not when
        // compiling. For map 2 the value is 3 + 4 = 7; the finishes are left out.
        EXPECT_EQ(Field(*points[1]->GetComponent<game::CheckPoint>(), "allPointFinish"), c.before);
    }
}

TEST_F(PickupTest, LabelsTurnTheirReadableSideToTheMainCamera) {
    Object* camera = engine->CreateObject("Camera");
    camera->AddComponent<Camera>();
    // Off to the side, above and behind, so a label still in its starting direction would not face
    // away from it by chance.
    camera->SetPosition({6, 4, -8});
    Object* checkpoint = MapWithCheckpoints(1)[0];
    Object* marker = Spawn("level/point_mid");
    marker->SetPosition({-3, 0, 5});
    Frames(2);
    // Text reads correctly looking along its +Z, so +Z must point from the camera to the label.
    for (Object* label : {checkpoint->Find("Label"), marker->Find("Label")}) {
        glm::vec3 away = glm::normalize(label->Position() - camera->Position());
        EXPECT_NEAR(glm::dot(label->Forward(), away), 1.0f, 1e-3f) << label->Path();
    }
}

// A label is not turned again while neither it nor the camera moves; anything that moves it,
// its own turn or its parent's, or the camera's move, has it face the camera again.
TEST_F(PickupTest, LabelsTurnAgainWhenTheyOrTheCameraMove) {
    Object* camera = engine->CreateObject("Camera");
    camera->AddComponent<Camera>();
    camera->SetPosition({6, 4, -8});
    Object* checkpoint = MapWithCheckpoints(1)[0];
    Object* label = checkpoint->Find("Label");
    // The limit of 0.999 on the dot product allows an error of about 2.5 degrees.
    auto facesCamera = [&] {
        glm::vec3 away = glm::normalize(label->Position() - camera->Position());
        return glm::dot(label->Forward(), away) > 1.0f - 1e-3f;
    };
    Frames(2);
    ASSERT_TRUE(facesCamera());
    // Comparing the version shows whether the transform was written at all. The rotation alone
    // could not, since writing the same value again leaves it equal.
    uint64_t version = label->TransformVersion();
    Frames(3);
    EXPECT_EQ(label->TransformVersion(), version) << "a still camera turns no still label";
    // One radian is about 57 degrees, far outside what facesCamera accepts, so the label must
    // really be turned back.
    label->SetRotation(glm::angleAxis(1.0f, glm::vec3(0, 1, 0)));
    Frames(1);
    EXPECT_TRUE(facesCamera()) << "turned away by someone else";
    // Only the parent is written, yet the label's world position changes with it. A check of the
    // label's local values alone would miss this.
    checkpoint->SetPosition(checkpoint->Position() + glm::vec3(7, 0, 3));
    Frames(1);
    EXPECT_TRUE(facesCamera()) << "its parent moved";
    camera->SetPosition({-4, 6, 9});
    Frames(1);
    EXPECT_TRUE(facesCamera()) << "the camera moved";
}

// Past the camera's far plane a label is left as it stands while the camera wanders far off;
// once the camera comes near, a jump such as a respawn included, it turns again at once.
TEST_F(PickupTest, FarLabelsWaitUntilTheCameraComesNear) {
    Object* camera = engine->CreateObject("Camera");
    camera->AddComponent<Camera>()->farClip = 500.0f;
    Object* label = MapWithCheckpoints(1)[0]->Find("Label");
    auto facesCamera = [&] {
        glm::vec3 away = glm::normalize(label->Position() - camera->Position());
        return glm::dot(label->Forward(), away) > 1.0f - 1e-3f;
    };
    camera->SetPosition({6, 4, -8});
    Frames(2);
    EXPECT_TRUE(facesCamera());
    // Well past the far plane of 500. The label may take one last turn on the way out, so its
    // rotation is recorded only after two frames out here.
    camera->SetPosition({0, 4, 900});
    Frames(2);
    glm::quat rested = label->Rotation();
    for (glm::vec3 far : {glm::vec3(300, 4, 900), glm::vec3(-200, 50, 700)}) {
        camera->SetPosition(far);
        Frames(2);
        // The rotations are compared exactly. The camera's direction has changed a lot between
        // these places, so a single turn would show.
        EXPECT_EQ(label->Rotation(), rested) << "400 m past the far plane it stays put";
    }
    camera->SetPosition({0, 4, 499});  // just inside the far plane
    Frames(2);
    EXPECT_TRUE(facesCamera()) << "the camera came near";
    camera->SetPosition({0, 4, 900});
    Frames(2);
    // A jump from 900 away to beside the label, with no frame in between at a middling distance. A
    // label that had put off its next look for long would still face the wrong way.
    camera->SetPosition({-5, 3, 6});  // a respawn beside it
    Frames(2);
    EXPECT_TRUE(facesCamera()) << "after a jump";
}

TEST_F(PickupTest, WallsOfStagesAlreadyPassedAreHiddenAtOrBehindTheFrontier) {
    struct Case {
        int frontierMap, frontierStage;
        bool hidesPassed;
    };
    // The player is on stage 2 of map 0 each time. A frontier at 0/2 or on a later map hides the
    // passed walls; 1/0 shows that the map counts before the stage number. A frontier at 0/1,
    // behind the player, hides nothing.
    for (Case c : {Case{0, 2, true}, Case{1, 0, true}, Case{0, 1, false}}) {
        At(0, 2, c.frontierMap, c.frontierStage);
        auto points = MapWithCheckpoints(4);
        Frames(1);
        for (int i = 0; i < 4; ++i) {
            bool shown = points[i]->Find("WallFinish")->ActiveSelf();
            // With hidesPassed set, walls 0 and 1 are hidden while 2, the current stage's own, and
            // 3 stay up.
            EXPECT_EQ(shown, !(c.hidesPassed && i < 2))
                << "frontier " << c.frontierMap << "/" << c.frontierStage << " wall " << i;
        }
    }
}

TEST_F(PickupTest, AMarkerSetsTheContinuePointAndShowsItsStarOnEveryEntry) {
    Object* marker = Spawn("level/point_mid");
    marker->SetPosition({4, 0, 7});
    auto* cp2 = marker->GetComponent<game::CheckPoint2>();
    cp2->OnTriggerEnter(CharacterContact());
    EXPECT_EQ(gm->pointNear.Get(), marker);

    // Cleared so that the next contact, which differs only in its tag, would be noticed if it set
    // the point.
    gm->pointNear.Reset();
    Contact other = CharacterContact();
    other.tag = "Untagged";
    cp2->OnTriggerEnter(other);
    EXPECT_FALSE(gm->pointNear);
    gm->isPlayGame = false;  // markers work with play off too
    cp2->OnTriggerEnter(CharacterContact());
    EXPECT_EQ(gm->pointNear.Get(), marker);

    auto stars = LiveEffects(PoolObjectType::FxStar);
    // Also shows that the untagged contact made no star: three contacts, two stars.
    ASSERT_EQ(stars.size(), 2u);  // the first is still shown, so the second is a new copy
    for (Object* star : stars) {
        EXPECT_TRUE(star->ActiveSelf());
        EXPECT_NEAR(glm::distance(star->Position(), marker->Child(0)->Position()), 0.0f, 1e-4f);
    }
}

TEST_F(PickupTest, BoxesCountOnlyDuringPlayWhileCoinsPayAlways) {
    Object* box = Spawn("level/mission_b");
    Object* coin = Spawn("level/coin");
    coin->SetPosition({1, 0, 2});
    gm->isPlayGame = false;
    // A start value other than zero tells adding one from setting to one.
    game::InfoPlayer::CoinPlayer = 5;

    // The box is tried three times: with play off, with the wrong tag, and then properly. The
    // first two must leave it up, or the last check would prove nothing.
    box->GetComponent<game::BoxMission>()->OnTriggerEnter(CharacterContact());
    EXPECT_TRUE(box->ActiveSelf());
    coin->GetComponent<game::CoinManager>()->OnTriggerEnter(CharacterContact());
    EXPECT_FALSE(coin->ActiveSelf());
    EXPECT_EQ(game::InfoPlayer::CoinPlayer, 6);  // paid and stored at once
    // The default of 0 means that a missing entry fails as well.
    EXPECT_EQ(Store().GetInt("CoinPlayer", 0), 6);
    auto sparkles = LiveEffects(PoolObjectType::FxCoin);
    ASSERT_EQ(sparkles.size(), 1u);
    EXPECT_TRUE(sparkles[0]->ActiveSelf());
    EXPECT_NEAR(glm::distance(sparkles[0]->Position(), glm::vec3(1, 0, 2)), 0.0f, 1e-4f);

    gm->isPlayGame = true;
    Contact other = CharacterContact();
    other.tag = "Untagged";
    box->GetComponent<game::BoxMission>()->OnTriggerEnter(other);
    EXPECT_TRUE(box->ActiveSelf());
    box->GetComponent<game::BoxMission>()->OnTriggerEnter(CharacterContact());
    EXPECT_FALSE(box->ActiveSelf());
}

TEST_F(PickupTest, TheCharacterRunningThroughACoinPicksItUp) {
    auto* capsule = character->AddComponent<CharacterController>();
    Object* coin = Spawn("level/coin");
    coin->SetPosition({2, 0.5f, 0});
    // Up to 40 steps of 0.1 cover 4 m, twice the way to the coin. The loop ends as soon as the
    // coin is hidden, and its bound keeps a missed pickup from running forever.
    for (int i = 0; i < 40 && coin->ActiveSelf(); ++i) {
        capsule->Move({0.1f, 0, 0});
        // A frame after each short step gives the physics the chance to report the overlap; here
        // no handler is called by hand.
        Frames(1);
    }
    EXPECT_FALSE(coin->ActiveSelf());
}

TEST_F(PickupTest, MaskedObjectsDrawInQueue3002OnTheirOwnMaterialCopy) {
    Object* a = Spawn("level/mission_a");
    Object* b = Spawn("level/mission_a");
    Object* masker = engine->CreateObject("Mask");
    masker->AddComponent<game::MaskObject>()->ObjMasked = {Ref<Object>(a->Find("Model"))};
    Frames(1);
    EXPECT_EQ(a->Find("Model")->GetComponent<MeshRenderer>()->DrawSurface().renderQueue, 3002);
    // Both boxes come from one template, so a queue written to a shared material would show up on
    // this one too.
    EXPECT_NE(b->Find("Model")->GetComponent<MeshRenderer>()->DrawSurface().renderQueue, 3002);
}

// Turns its label every frame: what a label did before far ones rested.
struct EagerLabel : Component {
    HS_COMPONENT(EagerLabel)
    Object* label = nullptr;
    void Update() override { game::level::FaceMainCamera(*label); }
};

TEST_F(PickupTest, FarLabelsRestAndStillTurnOnTheSameFramesAsATwinThatLooksEveryFrame) {
    Object* eye = engine->CreateObject("Eye");
    auto* camera = eye->AddComponent<Camera>();
    // Short compared with the field of labels, which is 150 wide, so at any time many of them lie
    // past the far plane and may rest.
    camera->farClip = 30.0f;
    engine->GetService<CameraSystem>()->SetMain(camera);
    std::vector<std::pair<Object*, Object*>> labels;  // resting, eager
    for (int i = 0; i < 24; ++i) {
        // Six columns and four rows, from (-75, 0, -40) for i 0 to (75, 2, 35) for i 23. The
        // division i / 6 is meant to be whole, as it gives the row.
        glm::vec3 at{float(i % 6) * 30.0f - 75.0f, float(i % 3), float(i / 6) * 25.0f - 40.0f};
        Object* resting = engine->CreateObject("Label");
        Object* eager = engine->CreateObject("Twin");
        resting->SetPosition(at), eager->SetPosition(at);
        engine->CreateObject("Npc")->AddComponent<game::NpcManager>()->textNpc =
            Ref<Object>(resting);
        engine->CreateObject("Eager")->AddComponent<EagerLabel>()->label = eager;
        labels.emplace_back(resting, eager);
    }
    // Counts the looks at which a label was away from its starting rotation. Without it the test
    // would also pass if neither twin ever turned.
    int turned = 0;
    for (int f = 0; f < 2400; ++f) {
        // Wanders across the labels, now and then jumping back (a respawn).
        float t = float(f % 900) * 0.01f;
        eye->SetPosition({70.0f * std::sin(t), 2.0f, 45.0f * std::cos(t * 2.3f)});
        engine->Frame(1.0f / 60.0f);
        for (auto [resting, eager] : labels) {
            // Exact equality on every frame, so a resting label that wakes even one frame late
            // fails, as does one that turns when its twin does not.
            ASSERT_EQ(resting->Rotation(), eager->Rotation()) << "frame " << f;
            turned += resting->Rotation() != glm::quat(1, 0, 0, 0);
        }
    }
    EXPECT_GT(turned, 0);
}

}  // namespace
}  // namespace hs::test
