// Physics and audio as components: contacts reach both objects, bodies follow their objects,
// sources play through the recording device.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/audio/audio_setup.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_setup.h"
#include "engine/physics/physics_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"

namespace hs {
namespace {

// Exercises trigger contacts, character movement, rigid bodies, component lookup and audio
// playback on a live engine, building each object in code. The physics tests share a fixture that
// owns an engine with physics installed; they place boxes and a character, then drive the
// character with Move and the world with Frame or Simulate. The log component is attached to an
// object under test and records the tag carried by each enter and exit contact, so tests read
// order from its list and presence from its counter. The last two tests create their own engine
// and install just the system they need.
class ContactLog : public Component {
    HS_COMPONENT(ContactLog)
public:
    std::vector<std::string> events;
    void OnTriggerEnter(const Contact& c) override { events.push_back("enter:" + c.tag); }
    void OnTriggerStay(const Contact&) override { ++stays; }
    void OnTriggerExit(const Contact& c) override { events.push_back("exit:" + c.tag); }
    int stays = 0;
};

struct PhysicsFixture : ::testing::Test {
    Engine engine;
    // Members are initialised in declaration order, so the engine must stay declared above this
    // reference, whose initialiser uses it.
    PhysicsSystem& physics = InstallPhysics(engine);

    Object* Character(glm::vec3 at) {
        Object* o = engine.CreateObject("Character");
        o->tag = "Character";
        o->SetPosition(at);
        o->AddComponent<CharacterController>();
        return o;
    }
    // Size and trigger flag are set between creation and FinishConstruction, so the collider is
    // complete when construction ends. The position is the box's centre: a floor at y = -0.5 with
    // height 1 has its top at y = 0.
    Object* Box(const char* name, const char* tag, glm::vec3 at, glm::vec3 size, bool trigger) {
        Object* o = engine.CreateUnbuiltObject(name, nullptr);
        o->tag = tag;
        o->SetPosition(at);
        auto* box = o->AddComponent<BoxCollider>();
        box->size = size;
        box->isTrigger = trigger;
        engine.FinishConstruction(o);
        return o;
    }
};

TEST_F(PhysicsFixture, TriggerCallbacksReachBothObjectsWithTags) {
    Box("Floor", "Untagged", {0, -0.5f, 0}, {20, 1, 20}, false);
    Object* water = Box("Water", "Water", {3, 1, 0}, {2, 2, 2}, true);
    auto* waterLog = water->AddComponent<ContactLog>();
    Object* ch = Character({0, 0, 0});
    auto* chLog = ch->AddComponent<ContactLog>();
    auto* cc = ch->GetComponent<CharacterController>();
    // Sixty moves of 0.1 carry the character to about x = 6. The water spans x = 2 to 4, so the
    // walk both enters and leaves it. The small downward part presses the character onto the
    // floor.
    for (int i = 0; i < 60; ++i) {
        cc->Move({0.1f, -0.05f, 0});
        engine.Frame(1 / 60.f);
    }
    // Fatal, because the next lines index the list.
    ASSERT_GE(chLog->events.size(), 2u);
    EXPECT_EQ(chLog->events[0], "enter:Water");
    EXPECT_EQ(chLog->events[1], "exit:Water");
    EXPECT_EQ(waterLog->events[0], "enter:Character");
    EXPECT_GT(chLog->stays, 0);
}

TEST_F(PhysicsFixture, TeleportedCharacterMovesFromItsNewPlace) {
    Box("Floor", "Untagged", {0, -0.5f, 0}, {100, 1, 100}, false);
    Object* ch = Character({0, 0, 0});
    auto* cc = ch->GetComponent<CharacterController>();
    cc->Move({0, -0.1f, 0});
    EXPECT_TRUE(cc->isGrounded());
    // The position is set on the object, not through the controller. A controller that went on
    // from its own remembered place would end near x = 1, z = 0 instead of x = 11, z = 10.
    ch->SetPosition({10, 0, 10});
    cc->Move({1, -0.1f, 0});
    EXPECT_NEAR(ch->Position().x, 11, 0.05);
    EXPECT_NEAR(ch->Position().z, 10, 0.05);
}

TEST_F(PhysicsFixture, DoorMadeTriggerStopsBlockingAndMovedWallBlocks) {
    Object* door = Box("Door", "Door", {2, 1, 0}, {0.2f, 2, 4}, false);
    Box("Floor", "Untagged", {0, -0.5f, 0}, {100, 1, 100}, false);
    Object* ch = Character({0, 0, 0});
    auto* cc = ch->GetComponent<CharacterController>();
    // These moves ask for 6 units in total, so only the door, whose near face is at x = 1.9, can
    // keep the character below x = 2. No frame runs in between: Move finds its obstacles by
    // itself.
    for (int i = 0; i < 30; ++i) cc->Move({0.2f, -0.01f, 0});
    EXPECT_LT(ch->Position().x, 2.0f);
    door->GetComponent<BoxCollider>()->SetTrigger(true);
    for (int i = 0; i < 30; ++i) cc->Move({0.2f, -0.01f, 0});
    EXPECT_GT(ch->Position().x, 3.0f);
    // A wall moved by code blocks at its new place after the next step.
    door->GetComponent<BoxCollider>()->SetTrigger(false);
    door->SetPosition({8, 1, 0});
    // The collider takes up the object's new position during a physics step, so a frame long
    // enough to contain one must run before the moves.
    engine.Frame(1 / 30.f);
    // The character is already past x = 3 and is asked to go 8 units further, which would take it
    // beyond 11 if the door were not blocking at x = 8.
    for (int i = 0; i < 40; ++i) cc->Move({0.2f, -0.01f, 0});
    EXPECT_LT(ch->Position().x, 8.0f);
}

TEST_F(PhysicsFixture, CollidersDestroyedAfterTheirObjectsMovedAreLeftOut) {
    // Moved, then destroyed before the next step (a frame too short for one): the step places
    // the other collider only.
    Object* gone = Box("Gone", "Untagged", {0, 1, 0}, {1, 1, 1}, false);
    Object* kept = Box("Kept", "Untagged", {5, 1, 0}, {1, 1, 1}, false);
    Object* part = Box("Part", "Untagged", {9, 1, 0}, {1, 1, 1}, false);
    engine.Frame(1 / 30.f);
    gone->SetPosition({0, 1, 3});
    kept->SetPosition({5, 1, 3});
    part->SetPosition({9, 1, 3});
    engine.Destroy(gone);
    // Only the collider goes here while its object lives on; the line above destroys a whole
    // object. Both ways must drop the pending move.
    engine.Destroy(part->GetComponent<BoxCollider>());
    engine.Frame(0.001f);
    engine.Frame(1 / 30.f);
    const glm::vec3 down{0, -1, 0};
    // The ray runs from y = 5 down to y = -5, so it crosses the height of the boxes, which are
    // centred at y = 1.
    auto hit = physics.Raycast({5, 5, 3}, down, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, kept);
    EXPECT_FALSE(physics.Raycast({0, 5, 3}, down, 10));
    EXPECT_FALSE(physics.Raycast({9, 5, 3}, down, 10));
    // Also checks the place the part had before it moved, where no collider may linger.
    EXPECT_FALSE(physics.Raycast({9, 5, 0}, down, 10));
}

TEST_F(PhysicsFixture, RigidbodyFallsAndFreezes) {
    Box("Floor", "Untagged", {0, -0.5f, 0}, {100, 1, 100}, false);
    Object* part = engine.CreateUnbuiltObject("Part", nullptr);
    part->SetPosition({0, 3, 0});
    part->AddComponent<Rigidbody>();
    part->AddComponent<BoxCollider>()->size = glm::vec3(0.4f);
    engine.FinishConstruction(part);
    engine.Simulate(2.0f);
    // A cube of side 0.4 resting on the floor top at y = 0 has its centre at 0.2.
    EXPECT_NEAR(part->Position().y, 0.2f, 0.05f);
    // A kinematic body is not pulled down, so the height set by code must still hold after a
    // simulated second.
    part->GetComponent<Rigidbody>()->SetKinematic(true);
    part->SetPosition({0, 5, 0});
    engine.Simulate(1.0f);
    EXPECT_NEAR(part->Position().y, 5.0f, 1e-4);
}

TEST_F(PhysicsFixture, SpinningAndTurnedStaticTriggersStillReport) {
    Box("Floor", "Untagged", {0, -0.5f, 0}, {100, 1, 100}, false);
    // A coin spinning in place keeps its bounds; a bar turned a quarter reaches a new place.
    Object* coin = engine.CreateUnbuiltObject("Coin", nullptr);
    coin->tag = "Coin";
    coin->SetPosition({2, 1, 0});
    coin->AddComponent<SphereCollider>()->isTrigger = true;
    engine.FinishConstruction(coin);
    Object* bar = Box("Bar", "Bar", {0, 1, 6}, {6, 2, 0.5f}, true);
    Object* ch = Character({0, 0, 0});
    auto* log = ch->AddComponent<ContactLog>();
    auto* cc = ch->GetComponent<CharacterController>();
    auto walk = [&](glm::vec3 step, int frames) {
        for (int i = 0; i < frames; ++i) {
            // The angle changes by 7 degrees a frame, so the trigger is turned while the character
            // walks into it.
            coin->SetEulerAngles({0, float(i) * 7.0f, 0});
            cc->Move(step + glm::vec3(0, -0.05f, 0));
            engine.Frame(1 / 60.f);
        }
    };
    walk({0.05f, 0, 0}, 40);  // through the coin at x = 2
    ASSERT_FALSE(log->events.empty());
    EXPECT_EQ(log->events.front(), "enter:Coin");
    // Turned along the z axis, the bar covers x = 0, z = 3..9; unturned it would miss z = 8.
    bar->SetEulerAngles({0, 90, 0});
    ch->SetPosition({-3, 0, 8});
    // Drops the coin's events, so that what is found below comes from the second walk.
    log->events.clear();
    // Sixty steps of 0.06 lead from x = -3 to about 0.6, across the turned bar, which is 0.5 thick
    // around x = 0.
    walk({0.06f, 0, 0}, 60);
    // Searches the whole list, since leaving the coin may be logged ahead of the bar.
    EXPECT_NE(std::find(log->events.begin(), log->events.end(), "enter:Bar"), log->events.end());
}

TEST(ComponentLookupTest, FamiliesFindTheirMembersAndNothingElse) {
    Engine engine;
    InstallPhysics(engine);
    Object* o = engine.CreateObject("Mixed");
    auto* sphere = o->AddComponent<SphereCollider>();
    auto* image = o->AddComponent<Image>();
    auto* text = o->AddComponent<Text>();
    o->AddComponent<ContactLog>();
    EXPECT_EQ(o->GetComponent<Collider>(), sphere);
    EXPECT_EQ(o->GetComponent<SphereCollider>(), sphere);  // derived from a family head
    EXPECT_EQ(o->GetComponent<BoxCollider>(), nullptr);
    // Image and Text both belong to this family; the one added first is returned.
    EXPECT_EQ(o->GetComponent<Graphic>(), image);
    EXPECT_EQ(o->GetComponent<Text>(), text);
    EXPECT_EQ(o->GetComponents<Graphic>().size(), 2u);
    EXPECT_EQ(o->GetComponents<Image>().size(), 1u);
    EXPECT_EQ(o->GetComponent<Canvas>(), nullptr);
    EXPECT_NE(o->GetComponent<ContactLog>(), nullptr);  // outside any family
    // An object knows which families it holds: losing one member keeps the others findable.
    engine.Destroy(image);
    // The lookups are checked after a frame has run, when the destroyed component is gone.
    engine.Frame(1 / 60.0f);
    EXPECT_EQ(o->GetComponent<Graphic>(), text);
    EXPECT_EQ(o->GetComponent<Image>(), nullptr);
    engine.Destroy(text);
    engine.Frame(1 / 60.0f);
    EXPECT_EQ(o->GetComponent<Graphic>(), nullptr);
    auto* again = o->AddComponent<Image>();
    EXPECT_EQ(o->GetComponent<Graphic>(), again);
    EXPECT_EQ(o->GetComponent<Collider>(), sphere);
}

TEST(AudioSourceTest, PlaysThroughTheRecordingDevice) {
    Engine engine;
    auto& audio = InstallAudio(engine, {});
    auto clip = std::make_shared<AudioClip>("beep", std::vector<float>(4800, 0.5f));
    Object* o = engine.CreateUnbuiltObject("audioGame", nullptr);
    auto* src = o->AddComponent<AudioSource>();
    src->clip = clip;
    // Set before FinishConstruction, which starts the clip: the checks below see it playing before
    // any frame has run.
    src->playOnAwake = true;
    engine.FinishConstruction(o);
    EXPECT_EQ(audio.NullDevice()->PlayedClips(), std::vector<std::string>{"beep"});
    EXPECT_TRUE(src->IsPlaying());
    // The 4800 samples last 0.1 s, so twice that time is enough for the source to stop.
    engine.Simulate(0.2f);
    EXPECT_FALSE(src->IsPlaying()) << "0.1 s clip ended";
}

}  // namespace
}  // namespace hs
