// Trigger volumes: the enter / stay / exit protocol, run-time switches and what reports.

#include <gtest/gtest.h>

#include <map>

#include "engine/physics/physics_world.h"

namespace hs {
namespace {

// Steps a PhysicsWorld by a fixed 0.02 and checks the trigger events each step leaves behind.
// Recorder carries the open overlaps from step to step, which reveals breaches that one step's
// list can't show, and its counters let tests state how many enters and exits a change must cause.
// The fixture provides a floor, a box trigger at x = 5 and a recorder. Tests using the recorder
// must step through it, since a step it misses could hide an enter or exit and make later events
// look wrong.
constexpr float kStep = 0.02f;

// The top bit marks characters, so body 3 and character 3 get different keys. Only the index is
// used: a later body with the same index would share the key of the earlier one.
uint64_t Key(const ColliderRef& ref) {
    return ref.IsCharacter() ? (1ull << 63) | ref.character.index : ref.body.index;
}

// Replays events as a consumer would and fails on any protocol breach: stay or exit without
// enter, a second enter, or an overlap silently dropped (neither stay nor exit).
class Recorder {
public:
    // Call this exactly once after a step. Reading the same list twice would report its enters as
    // repeated, because open already holds them.
    void Consume(const PhysicsWorld& world) {
        std::map<std::pair<uint64_t, uint64_t>, bool> seen;
        for (const TriggerEvent& event : world.TriggerEvents()) {
            // The pair is ordered, trigger first, so two triggers that report each other count as
            // two different overlaps.
            auto pair = std::make_pair(Key(event.trigger), Key(event.other));
            EXPECT_FALSE(seen.count(pair)) << "two events for one pair in one step";
            seen[pair] = true;
            bool inside = open.count(pair) > 0;
            switch (event.kind) {
                case TriggerEventKind::Enter:
                    EXPECT_FALSE(inside) << "enter twice";
                    open[pair] = event.other.userData;
                    ++enters;
                    break;
                case TriggerEventKind::Stay:
                    EXPECT_TRUE(inside) << "stay without enter";
                    ++stays;
                    break;
                case TriggerEventKind::Exit:
                    EXPECT_TRUE(inside) << "exit without enter";
                    // Without this guard, open[pair] would insert an empty entry for an unknown
                    // pair. The exit must carry the userData stored at enter, even when the body
                    // has since been destroyed.
                    if (inside) {
                        EXPECT_EQ(open[pair], event.other.userData);
                    }
                    open.erase(pair);
                    ++exits;
                    lastExit = event;
                    break;
            }
        }
        // Exited pairs are already erased and new ones are in seen, so what this can catch is an
        // older overlap that got no event.
        for (const auto& [pair, userData] : open)
            EXPECT_TRUE(seen.count(pair)) << "an open overlap got neither stay nor exit";
    }

    void Step(PhysicsWorld& world, int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            world.Step(kStep);
            Consume(world);
        }
    }

    // Maps each trigger and other pair to the userData its enter carried.
    std::map<std::pair<uint64_t, uint64_t>, uint64_t> open;
    int enters = 0, stays = 0, exits = 0;
    TriggerEvent lastExit;
};

class TriggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The floor's top is at y = 0. The trigger spans x from 4 to 6, y from 0 to 2 and z from
        // -1 to 1, and the positions in the tests rely on this.
        world.CreateBody({.shape = BoxShape{{50, 0.5f, 50}}, .position = {0, -0.5f, 0}});
        trigger = world.CreateBody({.shape = BoxShape{{1, 1, 1}},
                                    .position = {5, 1, 0},
                                    .isTrigger = true,
                                    .userData = 100});
    }

    // A moving body parked in the middle of the trigger.
    BodyId MovingInside(uint64_t userData = 7) {
        // The motion type matters: a static body here would report nothing, as WhatReports checks.
        return world.CreateBody({.shape = SphereShape{0.3f},
                                 .position = {5, 1, 0},
                                 .motion = MotionType::Moving,
                                 .userData = userData});
    }

    PhysicsWorld world;
    BodyId trigger;
    Recorder recorder;
};

TEST_F(TriggerTest, CharacterWalkingThroughReportsEnterStaysExit) {
    CharacterId character = world.CreateCharacter({.userData = 9, .position = {0, 0.1f, 0}});
    int insideSteps = 0;
    // A hundred steps of 0.1 carry the character from x = 0 to 10, well past 6.5 where its capsule
    // leaves the trigger.
    for (int i = 0; i < 100; ++i) {
        world.Move(character, {0.1f, -0.05f, 0});  // 5 units/s
        recorder.Step(world);
        for (const TriggerEvent& event : world.TriggerEvents()) {
            EXPECT_EQ(event.trigger.body, trigger);
            EXPECT_EQ(event.trigger.userData, 100u);
            EXPECT_TRUE(event.other.character == character);
            EXPECT_EQ(event.other.userData, 9u);
            if (event.kind != TriggerEventKind::Exit) ++insideSteps;
        }
    }
    EXPECT_EQ(recorder.enters, 1);
    EXPECT_EQ(recorder.exits, 1);
    // insideSteps counts the enter as well as the stays, hence one less.
    EXPECT_EQ(recorder.stays, insideSteps - 1);
    // Trigger width 2 plus capsule diameter 1, at 0.1 per step.
    EXPECT_NEAR(insideSteps, 30, 2);
}

TEST_F(TriggerTest, DestroyedOrDisabledOtherExitsNextStep) {
    // Both rounds share one world and recorder, so each must end with no open overlap. That is why
    // the disabled body is destroyed and stepped once more at the end of its round.
    for (bool destroy : {true, false}) {
        SCOPED_TRACE(destroy ? "destroy" : "disable");
        BodyId body = MovingInside();
        recorder.Step(world, 3);
        ASSERT_EQ(recorder.open.size(), 1u);
        if (destroy)
            world.DestroyBody(body);
        else
            world.SetEnabled(body, false);
        recorder.Step(world);
        EXPECT_TRUE(recorder.open.empty());
        EXPECT_EQ(recorder.lastExit.kind, TriggerEventKind::Exit);
        // The exit still names the body and its userData, although in the destroy round the id is
        // no longer valid.
        EXPECT_EQ(recorder.lastExit.other.body, body);
        EXPECT_EQ(recorder.lastExit.other.userData, 7u);
        EXPECT_EQ(world.IsValid(body), !destroy);
        // The exit must be reported once only; with no other overlap present, the list is then
        // empty.
        recorder.Step(world, 2);
        EXPECT_TRUE(world.TriggerEvents().empty());
        if (!destroy) {
            world.SetEnabled(body, true);  // re-enabling reports a fresh enter
            recorder.Step(world);
            EXPECT_EQ(recorder.open.size(), 1u);
            world.DestroyBody(body);
            recorder.Step(world);
        }
    }
    EXPECT_EQ(recorder.enters, recorder.exits);
}

TEST_F(TriggerTest, DestroyedOrDisabledTriggerExitsNextStep) {
    MovingInside();
    recorder.Step(world, 2);
    world.SetEnabled(trigger, false);
    // The first step reports the exit and the second must add nothing, so the count stays at 1.
    recorder.Step(world, 2);
    EXPECT_EQ(recorder.exits, 1);
    world.SetEnabled(trigger, true);
    recorder.Step(world);
    EXPECT_EQ(recorder.enters, 2);
    world.DestroyBody(trigger);
    recorder.Step(world);
    EXPECT_EQ(recorder.exits, 2);
    // The trigger is gone by now, so its id and userData must have outlived it in the event.
    EXPECT_EQ(recorder.lastExit.trigger.body, trigger);
    EXPECT_EQ(recorder.lastExit.trigger.userData, 100u);
    EXPECT_TRUE(recorder.open.empty());
}

TEST_F(TriggerTest, TurningTriggerOffEndsItsOverlaps) {
    BodyId body = MovingInside();
    recorder.Step(world);
    world.SetTrigger(trigger, false);
    recorder.Step(world);
    EXPECT_EQ(recorder.exits, 1);
    world.SetTrigger(trigger, true);
    recorder.Step(world);
    EXPECT_EQ(recorder.enters, 2);
    // This exit comes from plain movement: x = 20 is far outside the trigger, which is switched on
    // again.
    world.SetTransform(body, {20, 1, 0}, {1, 0, 0, 0});
    recorder.Step(world);
    EXPECT_EQ(recorder.exits, 2);
}

TEST_F(TriggerTest, WhatReports) {
    // Static colliders inside a static trigger never report; a dynamic body falling through
    // and a moving trigger sweeping over static boxes do.
    world.CreateBody({.shape = BoxShape{{0.2f, 0.2f, 0.2f}}, .position = {5, 1, 0}});
    world.CreateBody(
        {.shape = BoxShape{{0.2f, 0.2f, 0.2f}}, .position = {5, 1, 0.5f}, .isTrigger = true});
    recorder.Step(world, 3);
    EXPECT_EQ(recorder.enters, 0);

    // At z = -0.6 with radius 0.2 the ball reaches only to -0.4. It passes the static box, which
    // starts at -0.2, and the second trigger, which starts at 0.3, so one enter is expected.
    BodyId falling = world.CreateBody(
        {.shape = SphereShape{0.2f}, .position = {5, 3, -0.6f}, .motion = MotionType::Dynamic});
    recorder.Step(world, 40);
    EXPECT_EQ(recorder.enters, 1);
    EXPECT_EQ(recorder.open.size(), 1u);  // it rests on the floor inside the trigger
    // Destroying the ball and stepping closes its overlap, so the count of open pairs below
    // belongs to the sweeper alone.
    world.DestroyBody(falling);
    recorder.Step(world);

    BodyId sweeper = world.CreateBody({.shape = BoxShape{{0.5f, 0.5f, 0.5f}},
                                       .position = {-5, 1, 0},
                                       .motion = MotionType::Moving,
                                       .isTrigger = true});
    int before = recorder.enters;
    // The jump goes straight into the trigger with no step on the way. The sweeper's underside is
    // at y = 0.5, clear of the floor, which would otherwise make a fourth pair.
    world.SetTransform(sweeper, {5, 1, 0}, {1, 0, 0, 0});
    recorder.Step(world);
    // The static box, the static trigger and the trigger itself, each pair once.
    EXPECT_EQ(recorder.enters - before, 3);
    EXPECT_EQ(recorder.open.size(), 3u);
}

TEST_F(TriggerTest, LayerMatrixSilencesTriggers) {
    world.SetLayer(trigger, 4);
    world.SetLayersCollide(4, 5, false);
    BodyId body = MovingInside();
    world.SetLayer(body, 5);
    recorder.Step(world, 2);
    EXPECT_EQ(recorder.enters, 0);
    // Nothing moves here, so the changed matrix alone must bring the enter at the next step.
    world.SetLayersCollide(4, 5, true);
    recorder.Step(world);
    EXPECT_EQ(recorder.enters, 1);
    EXPECT_EQ(world.TriggerEvents()[0].other.layer, 5u);
}

TEST_F(TriggerTest, MadeTriggerStopsBlockingAtOnce) {
    BodyId wall = world.CreateBody({.shape = BoxShape{{0.1f, 1, 5}}, .position = {2, 1, 0}});
    CharacterId character = world.CreateCharacter({.position = {0, 0.1f, 0}});
    world.Move(character, {3, 0, 0});
    // The wall's near face is at x = 1.9 and the capsule's radius is 0.5, so its centre should
    // stop near 1.4. A further move of 2 then ends near 3.4, past the 3.0 tested below.
    EXPECT_LT(world.GetPosition(character).x, 1.5f);
    world.SetTrigger(wall, true);  // no step in between
    world.Move(character, {2, 0, 0});
    EXPECT_GT(world.GetPosition(character).x, 3.0f);

    // A resting dynamic body falls through a floor turned trigger in the next steps.
    BodyId ledge = world.CreateBody({.shape = BoxShape{{1, 0.1f, 1}}, .position = {-5, 3, 0}});
    BodyId box = world.CreateBody({.shape = BoxShape{{0.2f, 0.2f, 0.2f}},
                                   .position = {-5, 3.4f, 0},
                                   .motion = MotionType::Dynamic});
    recorder.Step(world, 50);
    // The ledge's top is at 3.1 and the box has half height 0.2, so it rests at 3.3 after a drop
    // of 0.1.
    EXPECT_NEAR(world.GetTransform(box).position.y, 3.3f, 0.02f);
    world.SetTrigger(ledge, true);
    recorder.Step(world, 50);
    // Under 1.0 the box has passed right through the ledge, whose underside is at 2.9, so it isn't
    // merely sinking into it.
    EXPECT_LT(world.GetTransform(box).position.y, 1.0f);
}

TEST_F(TriggerTest, CharacterOverlapFollowsTheShapes) {
    // A turned box trigger and the default capsule (radius 0.5, segment 1 long) placed around
    // it, in the box's own frame: the overlap is the shapes' own, deep in and clear out as
    // near its faces, edges and top.
    const glm::quat turn = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
    // Placed at x = 20 to keep clear of the fixture's own trigger; the checks below also filter by
    // zone.
    const glm::vec3 boxAt{20, 1, 0}, half{1.5f, 1, 0.8f};
    BodyId zone = world.CreateBody(
        {.shape = BoxShape{half}, .position = boxAt, .rotation = turn, .isTrigger = true});
    CharacterId character = world.CreateCharacter({.userData = 9, .position = {-20, 0, 0}});
    struct Case {
        glm::vec3 center;  // the capsule's centre in the box's frame
        bool inside;
    };
    // These are the capsule centre's distances at first touch. Sideways it is 1.5 + 0.5 = 2; at
    // the top, half the segment and the radius add 1 to the half height, also giving 2.
    const float side = half.x + 0.5f, top = half.y + 1.0f;
    // The margins go down to 0.004 to catch a padded or shrunken shape. At the edges, offsets of
    // 0.3 and 0.3 are 0.424 apart from the edge, inside the radius, while 0.4 and 0.4 give 0.566,
    // outside it.
    const Case cases[] = {
        {{0, 0, 0}, true},
        {{side - 0.03f, 0, 0}, true},
        {{side + 0.03f, 0, 0}, false},
        {{-side + 0.004f, 0.2f, 0}, true},
        {{-side - 0.004f, 0.2f, 0}, false},
        {{0.3f, top - 0.03f, 0.2f}, true},
        {{0.3f, top + 0.03f, 0.2f}, false},
        // Beside a vertical edge: within the radius along each axis, not across the corner.
        {{half.x + 0.3f, 0, half.z + 0.3f}, true},
        {{half.x + 0.4f, 0, -half.z - 0.4f}, false},
    };
    for (const Case& c : cases) {
        // The offset is turned from the box's frame into the world's. A character's position is
        // the foot of its capsule, which is 2 tall, so 1 is taken off to put the centre at the
        // wanted place.
        world.SetPosition(character, boxAt + turn * c.center - glm::vec3(0, 1, 0));
        world.Step(kStep);
        bool seen = false;
        for (const TriggerEvent& event : world.TriggerEvents())
            seen |= event.trigger.body == zone && event.kind != TriggerEventKind::Exit;
        EXPECT_EQ(seen, c.inside) << "capsule centre " << c.center.x << ", " << c.center.y << ", "
                                  << c.center.z;
        // Leaving and stepping between cases ends the overlap, so each case starts from outside
        // and doesn't inherit the last one's state.
        world.SetPosition(character, {-20, 0, 0});
        world.Step(kStep);
    }
}

}  // namespace
}  // namespace hs
