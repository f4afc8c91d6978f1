// The map controller: random doors, character placement, the keypad door's start rule, the
// stage's mission boxes and the vent.
#include <gtest/gtest.h>

#include <set>

#include "engine/anim/animator.h"
#include "engine/content/assets.h"
#include "engine/physics/colliders.h"
#include "engine/render/render_components.h"
#include "game/level/box_mission.h"
#include "game/level/door_wood.h"
#include "game/level/map_manager.h"
#include "game/level/password_manager.h"
#include "game/level/random_next_map.h"
#include "game/player/character_manager.h"
#include "game/player/controler_player.h"
#include "support/level_fixture.h"

namespace hs::test {
namespace {

using game::MapManager;

// Builds small maps by hand and checks what the map controller makes of them. Tests fill the root
// and the controller's lists inside MakeMap, which only then finishes the object; most run a frame
// and read back tags, colliders, poses or active flags. The stage comes from At, called before the
// step that reads it. The mission tests derive from this fixture, add data and anchors, and call
// LoadMission themselves. The last tests leave the controller aside and measure content templates:
// wall, vent frame and sky colour.
class MapTest : public LevelFixture {
protected:
    // A map copy: the root with its controller, built by fill before its lifecycle starts.
    template <class Fill>
    MapManager* MakeMap(Fill fill) {
        Object* root = engine->CreateUnbuiltObject("Map", nullptr);
        auto* map = root->AddComponent<MapManager>();
        fill(*root, *map);
        // Must come after fill. Creation already has effects, since gm->mapNow names the new map
        // before any frame has run, so children and lists have to be complete by this point.
        engine->FinishConstruction(root);
        return map;
    }
    Object* Child(Object& parent, const char* name, glm::vec3 at = {}) {
        Object* o = engine->CreateUnbuiltObject(name, &parent);
        o->SetPosition(at);
        return o;
    }
    // A candidate door: solid collider, deadly tag, a first child where the marker goes.
    Object* Door(Object& group, int i) {
        // Each door gets its own place and its mark its own yaw, so a marker's pose tells which
        // door was picked. Door 0 has its mark at x 0 turned 30 degrees, door 2 at x 6 turned 90
        // degrees. No mark has a yaw of zero, so a marker that was never turned cannot pass for a
        // placed one.
        Object* door = Child(group, "Door", {3.0f * i, 0, 0});
        door->tag = "DoorMonster";
        door->AddComponent<BoxCollider>();
        // Has to be the door's first child, because the tests look for the mark with Child(0).
        Object* mark = Child(*door, "Mark", {3.0f * i, 3, 0.5f});
        mark->SetEulerAngles({0, 30.0f * (i + 1), 0});
        return door;
    }
    // Plain pointers into the map's tree, good only while its root lives. Finish reading them
    // before destroying the root.
    struct Group {
        Object* parent = nullptr;
        Object* marker = nullptr;
    };
    // Loads a map with one group of three doors.
    Group LoadThreeDoorMap() {
        Group g;
        MakeMap([&](Object& root, MapManager& map) {
            g.parent = Child(root, "Doors");
            for (int i = 0; i < 3; ++i) Door(*g.parent, i);
            g.marker = Child(root, "Marker");
            // Ties the parent of the candidates to the object that is to be moved onto the chosen
            // one. The doors themselves are not listed; they are found as the parent's children.
            map.randomDoors.push_back(
                {.prRandom = Ref<Object>(g.parent), .invRandom = Ref<Object>(g.marker)});
            map.checkPoint.emplace_back(Child(root, "CheckPoint0"));
        });
        // Runs before the group is returned, so callers see the doors after the choice and not in
        // their starting state.
        Frames(1);
        return g;
    }
};

TEST_F(MapTest, BecomesTheCurrentMapWhenCreatedAndPlacesTheCharacterOnTheStageCheckpoint) {
    Object* player = engine->CreateUnbuiltObject("Player", nullptr);
    // The player root is inactive before it is finished, and the links the map needs,
    // characterManager and the static instance, are then set by hand instead of being left to the
    // player's own start.
    player->SetActive(false);
    auto* controller = player->AddComponent<game::ControlerPlayer>();
    Object* body = engine->CreateUnbuiltObject("Body", player);
    auto* characterManager = body->AddComponent<game::CharacterManager>();
    engine->FinishConstruction(player);
    controller->characterManager = Ref<game::CharacterManager>(characterManager);
    game::ControlerPlayer::instance = Ref<game::ControlerPlayer>(controller);

    // The first pair is the map and stage being played, the second pair the furthest map and stage
    // reached. Here both are map 0, stage 1, which should select checkPoint[1].
    At(0, 1, 0, 1);
    MapManager* map = MakeMap([&](Object& root, MapManager& m) {
        m.checkPoint.emplace_back(Child(root, "CheckPoint0", {0, 0, 0}));
        // Lies away from the origin on all three axes, so a character left where it was created,
        // or put on checkpoint 0, fails the distance check.
        m.checkPoint.emplace_back(Child(root, "CheckPoint1", {5, 1, 20}));
    });
    // Checked before the first frame on purpose: the map registers itself on creation, while the
    // character's place is checked after a frame.
    EXPECT_EQ(gm->mapNow.Get(), map);
    Frames(1);
    EXPECT_NEAR(glm::distance(body->Position(), glm::vec3(5, 1, 20)), 0.0f, 1e-4f);
}

TEST_F(MapTest, WithoutRandomDoorGroupsNoDoorIsTouched) {
    Object* door = nullptr;
    MakeMap([&](Object& root, MapManager& map) {
        // Looks just like a candidate door but is in no randomDoors entry. Its tag and solid
        // collider must therefore keep their starting values.
        door = Door(*Child(root, "Doors"), 0);
        map.checkPoint.emplace_back(Child(root, "CheckPoint0"));
    });
    Frames(1);
    EXPECT_EQ(door->tag, "DoorMonster");
    EXPECT_FALSE(door->GetComponent<BoxCollider>()->isTrigger);
}

TEST_F(MapTest, ExactlyOneOfThreeDoorsBecomesPassableAndUntaggedWithTheMarkerOnIt) {
    Group g = LoadThreeDoorMap();
    // -1 means that no passable door has been seen yet. It catches both errors: a second passable
    // door finds it already set, and no passable door leaves it at -1.
    int chosen = -1;
    for (size_t i = 0; i < 3; ++i) {
        Object* door = g.parent->Child(i);
        bool passable = door->GetComponent<BoxCollider>()->isTrigger;
        // The two changes must go together on every door. A door with only one of them, passable
        // yet still tagged or untagged yet still solid, fails here.
        EXPECT_EQ(passable, door->tag == "Untagged") << "door " << i;
        if (passable) {
            EXPECT_EQ(chosen, -1) << "a second passable door";
            chosen = int(i);
        }
    }
    // Stops the test at this point, since chosen is used as a child index next and -1 would become
    // a huge size_t.
    ASSERT_NE(chosen, -1);
    Object* mark = g.parent->Child(size_t(chosen))->Child(0);
    EXPECT_NEAR(glm::distance(g.marker->Position(), mark->Position()), 0.0f, 1e-4f);
    // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1
    // for a perfect match. The absolute value accepts both.
    EXPECT_NEAR(std::abs(glm::dot(g.marker->Rotation(), mark->Rotation())), 1.0f, 1e-4f);
}

TEST_F(MapTest, EveryMapCopyChoosesAfreshSoAReloadMayPickAnotherDoor) {
    // Collects the distinct door indices over all loads. If the picks are even and independent,
    // twelve equal ones come up about once in 177,000 runs.
    std::set<int> choices;
    for (int load = 0; load < 12; ++load) {
        Group g = LoadThreeDoorMap();
        for (size_t i = 0; i < 3; ++i)
            if (g.parent->Child(i)->tag == "Untagged") choices.insert(int(i));
        // Removes the whole copy through the group's parent, the map root, before the next load.
        // The pointers in g must not be used after this.
        engine->Destroy(g.parent->Parent());
    }
    // Asks for two different doors and not three, because even a fair choice misses one of the
    // three in about 2 percent of runs of twelve.
    EXPECT_GE(choices.size(), 2u);
}

TEST_F(MapTest, AChosenWoodenDoorKeepsItsColliderButLosesItsTag) {
    Object* door = nullptr;
    MakeMap([&](Object& root, MapManager& map) {
        Object* group = Child(root, "Doors");
        door = Door(*group, 0);
        door->AddComponent<game::DoorWood>();
        // With a single door in the group the choice is forced, so the test needs no search. The
        // empty invRandom also covers a group that has no marker to move.
        map.randomDoors.push_back({.prRandom = Ref<Object>(group), .invRandom = {}});
        map.checkPoint.emplace_back(Child(root, "CheckPoint0"));
    });
    Frames(1);
    EXPECT_EQ(door->tag, "Untagged");
    // This is where a wooden door differs from a plain one: a plain chosen door turns into a
    // trigger, while this one stays solid.
    EXPECT_FALSE(door->GetComponent<BoxCollider>()->isTrigger);
}

TEST_F(MapTest, RandomNextMapTagsExactlyOneCandidate) {
    Object* root = engine->CreateUnbuiltObject("Exits", nullptr);
    auto* chooser = root->AddComponent<game::RandomNextMap>();
    for (int i = 0; i < 3; ++i) chooser->objRandom.emplace_back(Child(*root, "Exit"));
    engine->FinishConstruction(root);
    Frames(1);
    int tagged = 0;
    // Each comparison adds 0 or 1, so the sum is the number of tagged exits. Both no tag and
    // several tags fail the check for 1.
    for (auto& exit : chooser->objRandom) tagged += exit->tag == "NextMap";
    EXPECT_EQ(tagged, 1);
}

// Puts the game on stage 1 of map 0 with one anchor for stage 0 and three for stage 1. The setup
// runs a frame but does not call LoadMission, so each test decides when and how often boxes are
// loaded.
class MissionTest : public MapTest {
protected:
    void SetUp() override {
        // The order matters: a mission id is the index into this list, so id 0 gives MissionA and
        // id 2 gives MissionC.
        for (const char* t : {"level/mission_a", "level/mission_b", "level/mission_c"})
            data->dataMissionGame.push_back(engine->GetService<Assets>()->Get<Template>(t));
        data->dataMaps.resize(1);
        data->dataMaps[0].amoutCheckpoint = 3;
        // One entry per stage, matched by index with parentMissionLevel. Stage 1 has four ids for
        // three anchors, so the last id, 1, has no place to go.
        data->dataMaps[0].missionLevels = {{.id = {1}}, {.id = {2, 0, 2, 1}}};
        map = MakeMap([&](Object& root, MapManager& m) {
            m.parentMissionLevel.push_back({.pos = {Ref<Object>(Child(root, "X"))}});
            m.parentMissionLevel.push_back(
                {.pos = {Ref<Object>(Child(root, "A")), Ref<Object>(Child(root, "B")),
                         Ref<Object>(Child(root, "C"))}});
            m.checkPoint = {Ref<Object>(Child(root, "CP0")), Ref<Object>(Child(root, "CP1"))};
        });
        At(0, 1, 0, 1);
        Frames(1);
    }
    // The live boxes under an anchor.
    std::vector<game::BoxMission*> Boxes(size_t anchor) const {
        std::vector<game::BoxMission*> out;
        Object* a = map->parentMissionLevel[1].pos[anchor].Get();
        // A destroyed box can still hang under its anchor until the frame ends, so boxes being
        // destroyed are skipped. Otherwise a second load in the same frame would seem to leave
        // two.
        for (size_t i = 0; i < a->ChildCount(); ++i)
            if (auto* box = a->Child(i)->GetComponent<game::BoxMission>();
                box && !a->Child(i)->IsDestroying())
                out.push_back(box);
        return out;
    }
    MapManager* map = nullptr;
};

TEST_F(MissionTest, SpawnsOneBoxPerAnchorWithTheStageIdsAndHidesOtherStagesAnchors) {
    map->LoadMission();
    EXPECT_EQ(gm->listIdMission, (std::vector<int>{2, 0, 2}));  // ids beyond the anchors unused
    const int expected[] = {2, 0, 2};
    const char* names[] = {"MissionC", "MissionA", "MissionC"};
    for (size_t j = 0; j < 3; ++j) {
        auto boxes = Boxes(j);
        // An assertion and not an expectation, because boxes[0] is read next and would be out of
        // range for an empty anchor.
        ASSERT_EQ(boxes.size(), 1u) << "anchor " << j;
        EXPECT_EQ(boxes[0]->id, expected[j]);
        EXPECT_EQ(boxes[0]->GetObject().name, names[j]);
        EXPECT_TRUE(map->parentMissionLevel[1].pos[j]->ActiveSelf());
    }
    EXPECT_FALSE(map->parentMissionLevel[0].pos[0]->ActiveSelf());
}

TEST_F(MissionTest, LoadingTwiceLeavesOneBoxPerAnchorInTheSameFrameAndAcrossFrames) {
    map->LoadMission();
    // Goes from the box up to its anchor and back to the first child, which is the box itself, the
    // only one there after a single load.
    Object* collected = Boxes(0)[0]->GetObject().Parent()->Child(0);
    collected->SetActive(false);  // a box already picked up stays, hidden
    Frames(1);
    map->LoadMission();
    // Called again with no frame between, when boxes replaced by the call before may still be
    // waiting for removal. The new load must not count or keep them.
    map->LoadMission();
    Frames(1);
    for (size_t j = 0; j < 3; ++j) {
        Object* anchor = map->parentMissionLevel[1].pos[j].Get();
        // Counts raw children without the filter in Boxes. That works only because a frame has
        // passed since the last load and removed the destroyed boxes.
        EXPECT_EQ(anchor->ChildCount(), 1u) << "anchor " << j;
        // The survivor must be a fresh box: the one hidden above would be inactive.
        EXPECT_TRUE(anchor->Child(0)->ActiveSelf());
    }
    // The ids are replaced on each load. Three loads that appended would leave nine.
    EXPECT_EQ(gm->listIdMission.size(), 3u);
}

TEST_F(MissionTest, ACheckpointAfterTheLastStageSpawnsNothing) {
    // Stage 2 is one past the end of both missionLevels and parentMissionLevel, which have two
    // entries each. LoadMission has to cope with the index, and still hide the anchors of both
    // earlier stages.
    At(0, 2, 0, 2);
    map->LoadMission();
    EXPECT_TRUE(gm->listIdMission.empty());
    EXPECT_FALSE(map->parentMissionLevel[0].pos[0]->ActiveSelf());
    EXPECT_FALSE(map->parentMissionLevel[1].pos[0]->ActiveSelf());
}

// An animator with the content's controller on a new object.
Animator* AnimatorFor(Engine& engine, const char* controller) {
    Object* o = engine.CreateUnbuiltObject(controller, nullptr);
    auto* animator = o->AddComponent<Animator>();
    animator->controller = engine.GetService<Assets>()->Get<AnimatorController>(controller);
    engine.FinishConstruction(o);
    return animator;
}

TEST_F(MapTest, TheKeypadDoorStandsOpenWhenTheMapStartsAtStageTwoOrLater) {
    // Each round builds a new keypad and a new map, so an OpenDoor flag set for one stage cannot
    // carry over to the next. The keypad is finished before the map starts.
    for (int stage : {0, 1, 2, 3}) {
        Object* keypadObject = engine->CreateUnbuiltObject("Keypad", nullptr);
        auto* keypad = keypadObject->AddComponent<game::PasswordManager>();
        keypad->aniDoor = Ref<Animator>(AnimatorFor(*engine, "level_keypad_door"));
        engine->FinishConstruction(keypadObject);
        At(0, stage, 0, stage);
        MakeMap([&](Object& root, MapManager& m) {
            // Four checkpoints make every stage from 0 to 3 a valid index.
            for (int i = 0; i <= 3; ++i) m.checkPoint.emplace_back(Child(root, "CP"));
        });
        Frames(1);
        EXPECT_EQ(keypad->aniDoor->GetBool("OpenDoor"), stage >= 2) << "stage " << stage;
    }
}

TEST_F(MapTest, TheVentOpensOnlyAfterTheGamesFirstStage) {
    struct Case {
        int map, stage;
        bool opens;
    };
    // The second and third cases each change one number of the first, so a rule that looked at the
    // map alone or the stage alone would fail one of them.
    for (Case c : {Case{0, 0, true}, Case{0, 1, false}, Case{1, 0, false}}) {
        Animator* vent = AnimatorFor(*engine, "level_vent");
        MapManager* map =
            MakeMap([&](Object&, MapManager& m) { m.aniOpenVent = Ref<Animator>(vent); });
        // Set after the map exists and with no frame run, so OpenVent has to read the stage at the
        // moment it is called.
        At(c.map, c.stage, c.map, c.stage);
        map->OpenVent();
        EXPECT_EQ(vent->GetBool("OpenVent"), c.opens) << "map " << c.map << " stage " << c.stage;
    }
    MakeMap([](Object&, MapManager&) {})->OpenVent();  // a map without a vent: nothing happens
}

// The box a collider blocks, found from its closest points to far-off points on each side.
static Aabb BlockedBox(const Collider& c, glm::vec3 centre) {
    Aabb box;
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            glm::vec3 far = centre;
            // The probe must start outside the collider, as a point inside would be its own
            // closest point. With a half width of 3, the probe at x 100 comes back as x 3 and the
            // one at -100 as -3; six probes give all six faces of a box aligned with the axes.
            far[axis] += side * 100.0f;
            box.Add(c.ClosestPoint(far));
        }
    return box;
}
static Aabb DrawnBox(Object& o) {
    // Takes the mesh's own bounds through the object's world matrix, so the scale and turn of the
    // object and its parents count. The object needs a MeshRenderer with a mesh.
    return o.GetComponent<MeshRenderer>()->mesh->data.Bounds().Transformed(o.WorldMatrix());
}

TEST_F(MapTest, TheFinishWallDrawsWhatItBlocks) {
    Object* wall = Spawn("level/checkpoint")->Find("WallFinish");
    Frames(1);
    Aabb drawn = DrawnBox(*wall);
    Aabb blocked = BlockedBox(*wall->GetComponent<BoxCollider>(), drawn.Center());
    for (int axis = 0; axis < 3; ++axis) {
        // Comparing both ends, and not just the size, also catches a collider of the right size
        // that is shifted.
        EXPECT_NEAR(drawn.min[axis], blocked.min[axis], 1e-3f) << "axis " << axis;
        EXPECT_NEAR(drawn.max[axis], blocked.max[axis], 1e-3f) << "axis " << axis;
    }
    // Extents are half sizes, so 3 here and 2 below stand for 6 m of width and 4 m of height.
    EXPECT_NEAR(drawn.Extents().x, 3.0f, 1e-3f);  // the 6 x 4 m way the missions keep shut
    EXPECT_NEAR(drawn.Extents().y, 2.0f, 1e-3f);
    // The sensor covers the whole wall, a little deeper so the character meets it first.
    Aabb sensed = BlockedBox(*wall->Find("Sensor")->GetComponent<BoxCollider>(), drawn.Center());
    EXPECT_NEAR(sensed.Extents().x, 3.0f, 1e-3f);
    EXPECT_NEAR(sensed.Extents().y, 2.0f, 1e-3f);
    EXPECT_GT(sensed.Extents().z, drawn.Extents().z);
}

TEST_F(MapTest, TheVentFrameStandsUpFacingTheWayThrough) {
    // The ring faces the way through (+Z): as wide as it is tall, and thin along the way.
    Aabb frame = DrawnBox(*Spawn("level/vent")->Find("Frame"));
    // A ring lying flat would be thin in y and deep in z, and would fail both this check and the
    // next.
    EXPECT_NEAR(frame.Extents().x, frame.Extents().y, 1e-2f);
    EXPECT_LT(frame.Extents().z, 0.25f * frame.Extents().y);
}

TEST_F(MapTest, TheSkyIsTheLightingsSkyColourWhereAMapSetsOne) {
    const glm::vec4 cameraClear{0.53f, 0.78f, 0.95f, 1.0f};
    // Lighting that sets no sky colour hands the camera's colour back unchanged.
    EXPECT_EQ(SceneLighting{}.ClearColor(cameraClear), cameraClear);
    // Map 1's sunset: its sky meets its fog at the horizon instead of a blue sky over orange fog.
    auto* sunset = Spawn("maps/map1")->Find("Lighting")->GetComponent<SceneLighting>();
    glm::vec4 sky = sunset->ClearColor(cameraClear);
    // Only red, green and blue are compared with the fog, which has no alpha; the alpha is checked
    // separately and must be fully opaque.
    EXPECT_EQ(glm::vec3(sky), sunset->fogColor);
    EXPECT_EQ(sky.a, 1.0f);
    EXPECT_EQ(Spawn("maps/map0")
                  ->Find("Lighting")
                  ->GetComponent<SceneLighting>()
                  ->ClearColor(cameraClear),
              cameraClear);
}

}  // namespace
}  // namespace hs::test
