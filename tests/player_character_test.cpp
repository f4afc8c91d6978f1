// The character: movement states and their animation parameters, contacts, the two deaths and
// their timelines, resets and the win pose, and the loose body parts that fall on death.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <tuple>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/content/assets.h"
#include "engine/physics/colliders.h"
#include "engine/render/render_components.h"
#include "game/game_setup.h"
#include "game/level/map_manager.h"
#include "game/player/part_character_manager.h"
#include "game/services/audio_manager.h"
#include "support/player_fixture.h"

namespace hs::test {
namespace {

using game::StateCharacter;

// Each test starts with a loaded character at the origin that has had 0.2 s of frames to settle on
// the floor.
class CharacterTest : public PlayerFixture {
protected:
    void SetUp() override {
        Floor();
        ASSERT_TRUE(LoadCharacter({0, 0, 0}));
        FramesFor(0.2f);
    }
    Animator& Anim() { return *character->aniChar.Get(); }
    // Counts the parts by their own active flag, which is off until a death shows them and off
    // again after a reset.
    int ActiveLooseParts() const {
        int n = 0;
        for (auto& p : character->partExtraCharacter) n += p->ActiveSelf() ? 1 : 0;
        return n;
    }
    // The sound service with the character's and the game's sources and a few clips.
    game::AudioManager* MakeAudioManager() {
        // The sources and clips are filled in before FinishConstruction, so whatever that call
        // starts finds them set.
        Object* o = engine->CreateUnbuiltObject("AudioManager", nullptr);
        auto* am = o->AddComponent<game::AudioManager>();
        am->audioCharacter = engine->CreateObject("audioCharacter", o)->AddComponent<AudioSource>();
        am->audioGame = engine->CreateObject("audioGame", o)->AddComponent<AudioSource>();
        auto* assets = engine->GetService<Assets>();
        am->audioClipRun = assets->Get<AudioClip>("audioClipRun");
        am->audioClipJump = assets->Get<AudioClip>("audioClipJump");
        am->audioClipDie = assets->Get<AudioClip>("audioClipDie");
        am->audioClipAfraid = assets->Get<AudioClip>("audioClipAfraid");
        engine->FinishConstruction(o);
        game::AudioManager::instance = am;
        return am;
    }
};

TEST_F(CharacterTest, CreationAimsTheCamerasAtTheCharacter) {
    EXPECT_EQ(controller->characterManager.Get(), character);
    EXPECT_EQ(freeLook->follow.Get(), &character->GetObject());
    EXPECT_EQ(freeLook->lookAt.Get(), &character->GetObject());
    EXPECT_EQ(firstPerson->follow.Get(), &character->GetObject());
}

// Run is set first so that its parameter is already true when Swim begins; otherwise the check
// that Swim leaves Run alone would prove nothing.
TEST_F(CharacterTest, StatesSetTheirParametersAndRepeatingOneSetsNothing) {
    character->SetStateCharacter(StateCharacter::Run);
    EXPECT_TRUE(Anim().GetBool("Run"));
    EXPECT_FALSE(Anim().GetBool("Jump"));
    character->SetStateCharacter(StateCharacter::Swim);
    EXPECT_TRUE(Anim().GetBool("Swim"));
    EXPECT_TRUE(Anim().GetBool("InWater"));
    EXPECT_TRUE(Anim().GetBool("Run"));  // Swim leaves Run alone
    character->SetStateCharacter(StateCharacter::IdleSwim);
    EXPECT_FALSE(Anim().GetBool("Swim"));
    // Asking for the current state again touches nothing.
    Anim().SetBool("Swim", true);
    // Both flags now hold the opposite of what a swimming character at rest has, so a repeated
    // call that wrote either of them would show.
    Anim().SetBool("InWater", false);
    character->SetStateCharacter(StateCharacter::IdleSwim);
    EXPECT_TRUE(Anim().GetBool("Swim"));
    EXPECT_FALSE(Anim().GetBool("InWater"));
    character->SetStateCharacter(StateCharacter::Climb);
    // The state is Climb but its animator parameter is Climp, and the lookup goes by that exact
    // string.
    EXPECT_TRUE(Anim().GetBool("Climp"));
    character->SetStateCharacter(StateCharacter::Idle);
    for (const char* p : {"Run", "Jump", "Swim", "InWater"}) EXPECT_FALSE(Anim().GetBool(p)) << p;
    EXPECT_TRUE(Anim().GetBool("Climp"));  // only IdleClimb and ladder exits clear it
}

TEST_F(CharacterTest, RepeatedStatePlaysNoSecondSound) {
    game::AudioManager* am = MakeAudioManager();
    character->SetStateCharacter(StateCharacter::Jump);
    auto played = PlayedClips().size();
    // Without at least one sound from the first jump, the equal counts after the second would hold
    // even in silence.
    ASSERT_GT(played, 0u);
    EXPECT_EQ(am->audioCharacter->clip, am->audioClipJump);
    character->SetStateCharacter(StateCharacter::Jump);
    EXPECT_EQ(PlayedClips().size(), played);
    character->SetStateCharacter(StateCharacter::Run);
    // A real change of state plays exactly one more clip, and the run's clip loops where a
    // repeated request would have added nothing.
    EXPECT_EQ(PlayedClips().size(), played + 1);
    EXPECT_TRUE(am->audioCharacter->loop);
}

// The timeline counts from the contact, which falls within the first 0.05 s. The invoke is still
// pending at 1.95 s and has run by 2.05 s, which brackets the 2 s delay.
TEST_F(CharacterTest, ObstacleBreaksTheBodyAtOnceAndSchedulesTheLosePanelAt2s) {
    game::InfoPlayer::LifePlayer = 3;
    // The box overlaps the standing character, so the contact comes without anything having to
    // move.
    Box("Blade", "obstacles", {0, 1, 0.2f}, {0.6f, 0.6f, 0.6f}, true);
    // A second deadly volume in the same step is ignored.
    Box("Blade2", "obstacles", {0, 1, -0.2f}, {0.6f, 0.6f, 0.6f}, true);
    FramesFor(0.05f);
    EXPECT_TRUE(character->isDie);
    EXPECT_FALSE(gm->isPlayGame);
    EXPECT_FALSE(freeLook->Enabled());
    EXPECT_EQ(character->stateCharacter, StateCharacter::Die);
    EXPECT_EQ(ActiveLooseParts(), 7);
    EXPECT_FALSE(character->partCharacter[1]->ActiveSelf());
    EXPECT_FALSE(Anim().Enabled());
    // The default of -1 would show that nothing had been stored; 3 means that the death wrote the
    // life count and that no life has been taken yet.
    EXPECT_EQ(Store().GetInt("LifePlayer", -1), 3);
    EXPECT_TRUE(character->IsInvoking("CheckWhenCharacterDie"));
    FramesFor(1.9f);
    EXPECT_TRUE(character->IsInvoking("CheckWhenCharacterDie"));
    FramesFor(0.1f);
    EXPECT_FALSE(character->IsInvoking("CheckWhenCharacterDie"));
}

// Two delays run from the same contact. The body is whole at 0.45 s and broken by 0.55 s, and the
// lose panel's invoke is pending at 1.95 s and gone by 2.05 s, so the panel comes 2 s after the
// contact and not 2 s after the break.
TEST_F(CharacterTest, MonsterDoorScreamsFirstAndBreaksTheBodyAtHalfASecond) {
    Object* door = Box("Door", "DoorMonster", {0, 1, 0.3f}, {2, 2, 0.4f}, true);
    auto* doorMesh = door->AddComponent<MeshRenderer>();
    engine->CreateObject("Frame", door);
    Object* monster = engine->CreateObject("Monster", door);
    // The monster starts hidden, so finding it active later shows that the contact revealed it.
    monster->SetActive(false);
    FramesFor(0.05f);
    ASSERT_TRUE(character->isDie);
    EXPECT_FALSE(gm->isPlayGame);
    EXPECT_FALSE(doorMesh->Enabled());
    EXPECT_TRUE(monster->ActiveSelf());
    // In this first phase isDie is already set while the state is not yet Die; code that reads
    // only one of the two sees a different moment of death.
    EXPECT_NE(character->stateCharacter, StateCharacter::Die);
    EXPECT_EQ(ActiveLooseParts(), 0);
    FramesFor(0.4f);
    EXPECT_EQ(ActiveLooseParts(), 0);
    FramesFor(0.1f);
    EXPECT_EQ(character->stateCharacter, StateCharacter::Die);
    EXPECT_EQ(ActiveLooseParts(), 7);
    FramesFor(1.4f);
    EXPECT_TRUE(character->IsInvoking("CheckWhenCharacterDie"));
    FramesFor(0.1f);
    EXPECT_FALSE(character->IsInvoking("CheckWhenCharacterDie"));
}

// Adds a map with check points at x = 10, 20 and 30 and a marker at z = 25. Every place a reset
// can choose is different, so the position alone tells which rule was applied.
class ResetTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        Object* mapObject = engine->CreateUnbuiltObject("Map", nullptr);
        map = mapObject->AddComponent<game::MapManager>();
        map->SetEnabled(false);  // its own start-up would place the character
        for (int i = 0; i < 3; ++i) {
            Object* cp = engine->CreateObject("CheckPoint" + std::to_string(i), mapObject);
            cp->SetPosition({10.0f * float(i + 1), 0, 0});
            map->checkPoint.push_back(Ref<Object>(cp));
        }
        engine->FinishConstruction(mapObject);
        gm->mapNow = map;
        // Index 2 is the last check point, (30, 0, 0), so returning to the current one cannot be
        // mistaken for returning to the map's start.
        gm->indexCheckPointNow = 2;
        marker = engine->CreateObject("Marker");
        marker->SetPosition({0, 0, 25});
        gm->pointNear = Ref<Object>(marker);
    }
    game::MapManager* map = nullptr;
    Object* marker = nullptr;
};

// One combination of ResetCharacter's three flags, with the spawn it must lead to and whether the
// animator's Reset parameter must be set.
struct ResetCase {
    const char* name;
    bool checkPoint, resetMap, nextMap;
    glm::vec3 spawn;
    bool firesReset;
};

class ResetTable : public ResetTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetTable, PutsTheCharacterAtItsCallersSpawnAndResumesAfter02s) {
    const ResetCase& c = GetParam();
    Box("Blade", "obstacles", {0, 1, 0.2f}, {0.6f, 0.6f, 0.6f}, true);
    FramesFor(0.05f);
    ASSERT_TRUE(character->isDie);
    // A turn of 1 radian gives the heading a value that a reset to the identity rotation would
    // visibly lose.
    character->GetObject().SetRotation(glm::angleAxis(1.0f, glm::vec3(0, 1, 0)));
    character->ResetCharacter(c.checkPoint, c.resetMap, c.nextMap);
    EXPECT_NEAR(glm::distance(Pos(), c.spawn), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::angle(character->GetObject().Rotation()), 1.0f, 1e-4f);  // the heading stays
    // Read straight after the call, before a frame lets the animator act on the parameter.
    EXPECT_EQ(Anim().GetBool("Reset"), c.firesReset);
    EXPECT_EQ(character->stateCharacter, StateCharacter::Idle);
    EXPECT_EQ(ActiveLooseParts(), 0);
    EXPECT_TRUE(character->partCharacter[0]->ActiveSelf());
    EXPECT_TRUE(freeLook->Enabled());
    EXPECT_TRUE(character->isDie);
    EXPECT_FALSE(gm->isPlayGame);
    FramesFor(0.18f);
    EXPECT_FALSE(gm->isPlayGame);
    FramesFor(0.05f);
    EXPECT_TRUE(gm->isPlayGame);
    EXPECT_FALSE(character->isDie);
}

// The marker is used when checkPoint is set, the first check point when only resetMap is, and the
// current one when neither is. Moving on to the next map lands on the first check point too but
// leaves Reset unset. The names become part of the test names, so they must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Callers, ResetTable,
    ::testing::Values(ResetCase{"replay", false, false, false, {30, 0, 0}, true},
                      ResetCase{"skip", false, true, false, {10, 0, 0}, true},
                      ResetCase{"continueAtMarker", true, true, false, {0, 0, 25}, true},
                      ResetCase{"winPanelNextMap", false, true, true, {10, 0, 0}, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ResetTest, ContactsDuringThe02sAfterAResetAreIgnored) {
    character->ResetCharacter(false, true, false);  // to (10, 0, 0), play paused
    // The character was not dead before this reset, so play is switched off by hand to give the
    // paused state that follows a death.
    gm->isPlayGame = false;
    Box("Blade", "obstacles", {10, 1, 0}, {1, 1, 1}, true);
    Box("Ladder", "Ladder", {10, 1, 0}, {1, 3, 1}, true);
    // Half of the 0.2 s pause, so play cannot have resumed while the contacts are being checked.
    FramesFor(0.1f);
    EXPECT_FALSE(character->isDie);
    EXPECT_FALSE(character->isLadderClimbing);
    // The marker-less continue falls back to the map's start instead of stranding the game.
    gm->pointNear.Reset();
    character->ResetCharacter(true, true, false);
    EXPECT_NEAR(glm::distance(Pos(), glm::vec3(10, 0, 0)), 0.0f, 1e-4f);
}

TEST_F(CharacterTest, WinWhileSwimmingLeavesIdleSwimWithInWaterOff) {
    // The box reaches from y = 0 to y = 3, so the character standing on the floor is inside the
    // water.
    Box("Water", "Water", {0, 1.5f, 0}, {40, 3, 40}, true, kWaterLayer);
    FramesFor(0.1f);
    ASSERT_TRUE(character->isSwimming);
    gm->isPlayGame = false;
    character->CharacterWin(false);
    // After the win the state and the parameter disagree: the state stays a swimming one, but
    // InWater is off, and the animator goes on to Win.
    EXPECT_EQ(character->stateCharacter, StateCharacter::IdleSwim);
    EXPECT_FALSE(Anim().GetBool("InWater"));
    EXPECT_FALSE(Anim().GetBool("Run"));
    EXPECT_FALSE(Anim().GetBool("Jump"));
    FramesFor(0.6f);  // after any running cross-fade
    EXPECT_EQ(Anim().CurrentStateName(), "Win");
}

// A request for the current state is ignored. If the win cleared the Run parameter but left the
// state at Run, the next Run would be dropped as a repeat and the character would slide along
// without its animation.
TEST_F(CharacterTest, RunningAgainAfterAWinWithoutAResetRuns) {
    character->SetStateCharacter(StateCharacter::Run);
    character->CharacterWin(false);
    ASSERT_FALSE(Anim().GetBool("Run"));
    character->SetStateCharacter(StateCharacter::Run);  // carrying on in the same map
    EXPECT_TRUE(Anim().GetBool("Run"));
    EXPECT_EQ(character->stateCharacter, StateCharacter::Run);
}

TEST_F(CharacterTest, LoosePartsTumbleSoundOncePerDeathAndSnapBackOnReset) {
    auto impacts = [&] {
        int n = 0;
        // Adds 1 for each matching clip, because the comparison's bool converts to an int.
        for (auto& name : PlayedClips()) n += name == "audioClipPartImpact";
        return n;
    };
    Object* head = character->partExtraCharacter[0].Get();
    // Kept relative to the parent, so the comparison still holds if the reset moves the whole
    // character.
    glm::vec3 headPose = head->LocalPosition();
    character->GetObject().SetPosition({0, 0.0f, 0});
    for (int death = 0; death < 2; ++death) {
        character->isDie = true;
        character->SetStateCharacter(StateCharacter::Die);
        FramesFor(3.0f);  // fall, bounce, settle
        // The list of played clips keeps growing, so it holds 7 impacts after the first death and
        // 14 after the second. A part that bounces still counts once, and the second death shows
        // that the reset lets each part sound again.
        EXPECT_EQ(impacts(), 7 * (death + 1)) << "death " << death;
        EXPECT_LT(head->Position().y, 0.7f);  // the head fell to the floor
        EXPECT_GT(head->Position().y, -0.1f);
        character->ResetCharacter(false, false, false);
        EXPECT_FALSE(head->ActiveSelf());
        EXPECT_NEAR(glm::distance(head->LocalPosition(), headPose), 0.0f, 1e-4f);
        // Runs past the reset's 0.2 s delay, so the pending resume cannot fall into the next death
        // and clear isDie.
        FramesFor(0.3f);
        character->SetStateCharacter(StateCharacter::Idle);
    }
}

TEST_F(CharacterTest, LoosePartsStaySilentWithSoundOff) {
    // The value 1 means sound off and 0 means on. The setting is static and outlives the fixture,
    // so it is put back at the end.
    game::InfoPlayer::SettingSound = 1;
    character->SetStateCharacter(StateCharacter::Die);
    FramesFor(2.0f);
    for (auto& name : PlayedClips()) EXPECT_NE(name, "audioClipPartImpact");
    game::InfoPlayer::SettingSound = 0;
}

TEST_F(CharacterTest, PartsDressInTheSkinInUse) {
    auto* assets = engine->GetService<Assets>();
    auto box = assets->Get<Mesh>("box"), sphere = assets->Get<Mesh>("sphere");
    auto red = assets->Get<Material>("#ff0000"), blue = assets->Get<Material>("#0000ff");
    auto data = std::make_shared<game::DataGame>();
    using P = game::PartCharacter;
    // Skin 0: two meshes for the head (the first counts), none for the leg.
    data->dataSkinCharacters.push_back(
        {.materialSkin = red,
         .dataPartCharacter = {{P::Head, sphere}, {P::Head, box}, {P::Body, box}}});
    // The second skin gives the head the box mesh, which the first skin lists second for the head,
    // so a wrong pick in either skin shows up as the wrong mesh.
    data->dataSkinCharacters.push_back(
        {.materialSkin = blue, .dataPartCharacter = {{P::Head, box}}});
    gm->dataGame = data;
    // The callbacks are called by hand because the skin data was replaced after the parts had
    // registered them.
    for (auto& cb : character->changeSkinCharacter) cb();
    auto renderer = [](const Ref<Object>& o) { return o->GetComponent<MeshRenderer>(); };
    MeshRenderer* head = renderer(character->partCharacter[0]);
    // Seven body parts; the legs are one part drawn in two halves, each dressing itself.
    EXPECT_EQ(character->changeSkinCharacter.size(), 8u);
    EXPECT_EQ(head->mesh, sphere);
    EXPECT_EQ(head->material, red);
    // The leg has a renderer on each half, so both are collected from the children. A part without
    // an entry in the skin loses its mesh instead of keeping an earlier one.
    for (MeshRenderer* leg : character->partCharacter[6]->GetComponentsInChildren<MeshRenderer>())
        EXPECT_EQ(leg->mesh, nullptr);  // no leg in this skin
    // Death shows the loose pieces in the skin of the moment.
    character->SetStateCharacter(StateCharacter::Die);
    // The loose parts are indexed like the body parts, so index 0 is the head in both lists.
    MeshRenderer* looseHead = renderer(character->partExtraCharacter[0]);
    EXPECT_EQ(looseHead->mesh, sphere);
    // A new skin dresses the hidden model at once, the loose pieces at the next death.
    game::InfoPlayer::SkinPlayer = 1;
    for (auto& cb : character->changeSkinCharacter) cb();
    EXPECT_EQ(head->mesh, box);
    EXPECT_EQ(head->material, blue);
    EXPECT_EQ(looseHead->mesh, sphere);
    // The reset has to come between the two deaths: asking for Die while already in Die does
    // nothing, and the loose pieces would keep the old skin.
    character->ResetCharacter(false, false, false);
    character->SetStateCharacter(StateCharacter::Die);
    EXPECT_EQ(looseHead->mesh, box);
    game::InfoPlayer::SkinPlayer = 0;
}

// Every body part of every skin is a closed surface: seen from any side (a swimmer from below,
// a loose piece tumbling) it never shows an open tube or a hole. Vertices at the same place are
// one point (seams and poles repeat them for their texture coordinates), and then every edge must
// be shared by exactly two triangles.
TEST(SkinMeshes, EveryPartOfEverySkinIsClosed) {
    Engine engine;
    game::InstallGame(engine, {.synthesizeSounds = false});
    auto* assets = engine.GetService<Assets>();
    std::filesystem::path folder = assets->Root() / "meshes" / "character";
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Assets are named by their path below the meshes folder without the extension, so a file
        // with the stem "head" would be looked up as "character/head".
        std::string name = "character/" + entry.path().stem().string();
        auto mesh = assets->Find<Mesh>(name);
        ASSERT_TRUE(mesh) << mesh.error();
        const MeshData& m = mesh.value()->data;
        // Positions are rounded to steps of 0.0001, so tiny float differences do not split a
        // point: 0.50001 becomes 5000.1 and rounds to 5000, the same as 0.5.
        auto point = [&](uint32_t v) {
            glm::ivec3 q = glm::round(m.positions[v] * 1e4f);
            return std::tuple(q.x, q.y, q.z);
        };
        std::map<std::pair<std::tuple<int, int, int>, std::tuple<int, int, int>>, int> edges;
        // Testing t + 2 keeps the reads inside the index list, also when it is empty; the
        // subtraction size() - 2 would wrap around there.
        for (size_t t = 0; t + 2 < m.indices.size(); t += 3)
            for (int k = 0; k < 3; ++k) {
                // The modulo closes the triangle: for k = 2 the second end is corner 0 again.
                auto a = point(m.indices[t + k]), b = point(m.indices[t + (k + 1) % 3]);
                // Two repeated vertices of a seam or pole can be the same point, and an edge
                // between them has no length and borders nothing.
                if (a == b) continue;
                // The ends are put in order, so the edge counts under one key whichever way each
                // triangle runs along it.
                ++edges[a < b ? std::pair(a, b) : std::pair(b, a)];
            }
        int open = 0;
        // One use marks the rim of a hole, and three or more mark surfaces that meet in the same
        // edge; both count as open.
        for (const auto& [edge, uses] : edges) open += uses != 2;
        EXPECT_EQ(open, 0) << name << ": edges not shared by exactly two triangles";
        ++checked;
    }
    // A folder with no meshes would pass the loop without a single check, so at least seven must
    // have been seen.
    EXPECT_GE(checked, 7) << "the skins' part meshes were not found";
}

}  // namespace
}  // namespace hs::test
