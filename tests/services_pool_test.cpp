// The effect pool: takes, timed returns, reuse, and the pool manager's self-registration.
#include <gtest/gtest.h>

#include "game/services/delay_hide_fx.h"
#include "game/services/pool_manager.h"
#include "game/services/set_event_animation_character.h"
#include "support/level_fixture.h"

namespace hs::test {
namespace {

using game::poolManager;
using game::PoolObjectType;

class PoolTest : public LevelFixture {};

TEST_F(PoolTest, EmptyPoolMakesACopyThatJoinsThePoolAfterItsDelayAndIsReused) {
    poolManager& pool = Pool();
    Object* star = pool.getPoolObject(PoolObjectType::FxStar);
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->Parent(), &pool.GetObject());  // under the pool's container
    EXPECT_TRUE(pool.listOfPool[0].pool.empty());  // listed only once handed back
    star->SetActive(true);

    // The two runs bracket the delay: at 0.9 s the star is still shown, at 1.1 s it is hidden and
    // back in the list.
    Run(0.9f);  // fx_star hides after 1 s
    EXPECT_TRUE(star->ActiveSelf());
    Run(0.2f);
    EXPECT_FALSE(star->ActiveSelf());
    ASSERT_EQ(pool.listOfPool[0].pool.size(), 1u);

    // The same pointer proves reuse. Taking a copy also removes it from the list, so it cannot be
    // handed out again while in use.
    EXPECT_EQ(pool.getPoolObject(PoolObjectType::FxStar), star);
    EXPECT_FALSE(star->ActiveSelf());  // the caller shows it
    EXPECT_TRUE(pool.listOfPool[0].pool.empty());
}

TEST_F(PoolTest, TwoQuickTakesFromAPoolOfOneGetTheIdleCopyThenANewOne) {
    poolManager& pool = Pool();
    Object* first = pool.getPoolObject(PoolObjectType::FxCoin);
    pool.coolObject(first, PoolObjectType::FxCoin);
    // If the second return were listed too, the next two takes would give the same object to two
    // callers.
    pool.coolObject(first, PoolObjectType::FxCoin);  // returned twice, listed once
    ASSERT_EQ(pool.listOfPool[1].pool.size(), 1u);

    EXPECT_EQ(pool.getPoolObject(PoolObjectType::FxCoin), first);
    // The list is empty again after the first take, so this one has to make a new copy.
    Object* second = pool.getPoolObject(PoolObjectType::FxCoin);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
}

TEST_F(PoolTest, PoolsAreLastInFirstOutAndPreFillMakesIdleCopies) {
    poolManager& pool = Pool();
    pool.runPool();
    ASSERT_EQ(pool.listOfPool[1].pool.size(), 4u);
    for (auto& copy : pool.listOfPool[1].pool) EXPECT_FALSE(copy->ActiveSelf());
    // Lets time pass while the copies lie idle, so that a return timer left over from the pre-fill
    // would fire too early in the next step.
    Run(0.3f);
    // The back of the list is the copy returned last, and so the next one taken.
    Object* newest = pool.listOfPool[1].pool.back().Get();
    EXPECT_EQ(pool.getPoolObject(PoolObjectType::FxCoin), newest);
    newest->SetActive(true);
    // Shown for its full delay: no earlier return pulls it back while it is live.
    Run(0.5f);
    EXPECT_TRUE(newest->ActiveSelf());
    EXPECT_EQ(pool.listOfPool[1].pool.size(), 3u);
    Run(0.2f);
    EXPECT_FALSE(newest->ActiveSelf());
    EXPECT_EQ(pool.listOfPool[1].pool.size(), 4u);
}

TEST_F(PoolTest, ASecondPoolManagerDestroysItselfAndTheFirstStaysRegistered) {
    poolManager& first = Pool();
    // Held through a Ref, which turns false once the object is destroyed; a raw pointer would
    // dangle after the frame.
    Ref<Object> second(Spawn("level/pool_manager"));
    // Checked before the frame ends, while both managers still exist: the newcomer must not take
    // over the registration even briefly.
    EXPECT_EQ(poolManager::Instance(), &first);
    Frames(1);
    EXPECT_FALSE(second);  // deferred destroy done at the frame's end
    EXPECT_TRUE(Ref<Object>(&first.GetObject()));
    EXPECT_EQ(poolManager::Instance(*engine), &first);
}

TEST_F(PoolTest, InstanceMakesAnEmptyPoolManagerOnDemandWhoseReturnsOnlyHide) {
    // Without an engine argument Instance only looks up; given an engine it creates the manager
    // when none is registered, and later calls return that same one.
    EXPECT_EQ(poolManager::Instance(), nullptr);
    poolManager* made = poolManager::Instance(*engine);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetObject().name, "poolManager");
    EXPECT_EQ(poolManager::Instance(*engine), made);

    Object* fx = engine->CreateObject("Loose");
    // A type with no pool still gets its object hidden, but there is no list to keep it in, so the
    // take below finds nothing.
    made->coolObject(fx, PoolObjectType::FxWin);
    EXPECT_FALSE(fx->ActiveSelf());
    EXPECT_EQ(made->getPoolObject(PoolObjectType::FxWin), nullptr);  // no pool: logged, nothing
}

TEST_F(PoolTest, DontDestroyKeepsThePoolManagerAcrossSceneChanges) {
    Object* parent = engine->CreateObject("Services");
    // Left unbuilt so that dontDestroy is already set when FinishConstruction brings the component
    // to life.
    Object* holder = engine->CreateUnbuiltObject("poolManager", parent);
    holder->AddComponent<poolManager>()->dontDestroy = true;
    engine->FinishConstruction(holder);
    Frames(1);
    // Surviving a scene change means leaving the parent as well: the holder becomes a root object
    // of the persistent scene.
    EXPECT_EQ(holder->Parent(), nullptr);
    EXPECT_EQ(&holder->GetScene(), &engine->PersistentScene());
}

TEST_F(PoolTest, SwimEventShowsABubbleAtItsPoint) {
    poolManager& pool = Pool();
    Object* model = engine->CreateObject("Model");
    Object* point = engine->CreateObject("Bubbles", model);
    point->SetPosition({1, 2, 3});
    auto* events = model->AddComponent<game::SetEventAnimationCharacter>();
    events->posBubble = Ref<Object>(point);

    // Calls the event by its name through the handler table, without needing an animation to play.
    HandlerTable handlers;
    events->Handlers(handlers);
    ASSERT_NE(handlers.Find("EventSwim"), nullptr);
    handlers.Find("EventSwim")->call("");

    // The bubble is found below the pool because copies stay parented there; only its position is
    // taken from the point.
    auto bubbles = pool.GetObject().GetComponentsInChildren<game::DelayHideFx>();
    ASSERT_EQ(bubbles.size(), 1u);
    EXPECT_EQ(bubbles[0]->poolObjectType, PoolObjectType::FxBubble);
    EXPECT_TRUE(bubbles[0]->GetObject().ActiveSelf());
    EXPECT_NEAR(glm::distance(bubbles[0]->GetObject().Position(), glm::vec3(1, 2, 3)), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace hs::test
