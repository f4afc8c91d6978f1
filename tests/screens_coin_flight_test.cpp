// The coin flight in the game scene: coins burst around the start point and land on the coin
// counter; the sounds, the payout and the touch blocker come in order; overlapping flights each
// pay. Also the home panel's buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/flow/ui_manager.h"
#include "game/screens/event_ani_money.h"
#include "game/screens/panel_home.h"
#include "support/game_fixture.h"

namespace hs::test {
namespace {

using game::EventAniMoney;

// Runs against the real GameScene, so the coins, the overlay and the counter are the scene's own.
// A test starts a flight with RunAniMoney, moves time on with Run and then compares the ordered
// strings in events, which the payout callbacks write.
class CoinFlightTest : public GameFixture {
protected:
    CoinFlightTest() {
        LoadScene("GameScene");
        Frames(1);
        flight = EventAniMoney::instance.Get();
    }

    // What happened, in order: sounds of the flight and payouts, each with the blocker's state.
    std::vector<std::string> Log() const {
        std::vector<std::string> out;
        // rfind with start position 0 can match only at the beginning, so this is a prefix test.
        // Clips of other screens drop out and the flight's clips keep their order.
        for (const std::string& clip : PlayedClips())
            if (clip.rfind("audioClipCollectCoin", 0) == 0) out.push_back(clip);
        return out;
    }
    // Builds a callback that writes down the moment it runs: the latest flight sound, its own name
    // and flag, and the blocker's state. Log().back() needs at least one flight sound, which holds
    // because RunAniMoney plays the first one at once. The name is captured by value, since the
    // callback runs long after this call has returned.
    game::BoolCallback Payout(const std::string& name) {
        return [this, name](bool ok) {
            events.push_back(Log().back() + " then " + name + (ok ? "(true)" : "(false)") +
                             (Blocked() ? " blocked" : " unblocked"));
        };
    }
    bool Blocked() const { return flight->lockMoney->ActiveSelf(); }
    // Lists the children whether active or not, so coins that have landed and been hidden can
    // still be checked for their position.
    std::vector<Object*> Coins() const {
        std::vector<Object*> out;
        for (size_t i = 0; i < flight->parentMoney->ChildCount(); ++i)
            out.push_back(flight->parentMoney->Child(i));
        return out;
    }
    // Coins and the counter icon hang under different parents, so their positions are compared in
    // canvas coordinates, not in local ones.
    glm::vec2 CanvasPoint(Object* o) const {
        return o->GetComponent<RectTransform>()->CanvasPosition();
    }

    EventAniMoney* flight = nullptr;
    std::vector<std::string> events;
};

TEST_F(CoinFlightTest,
       CoinsBurstAroundTheStartAndLandOnTheCounterThenTheSecondSoundThePayoutAndTheUnblock) {
    ASSERT_TRUE(flight);
    // Without this check the loops over the coins would pass on an empty list.
    ASSERT_FALSE(Coins().empty());
    Object* counterIcon = engine->ActiveScene().Find("Canvas/CoinCounter/Icon");
    ASSERT_TRUE(counterIcon);
    const glm::vec2 start{700.0f, 400.0f};
    EXPECT_FALSE(Blocked());

    flight->RunAniMoney({start, 0.0f}, Payout("pay"));
    EXPECT_EQ(Log(), (std::vector<std::string>{"audioClipCollectCoinF"}));
    EXPECT_TRUE(Blocked());
    // This point lies away from the start at (700, 400), so the hit comes from the overlay's own
    // extent and not from a coin.
    EXPECT_EQ(engine->GetService<UiSystem>()->TestPoint({960, 540}).hit, flight->lockMoney.Get())
        << "the overlay takes every touch";
    for (Object* coin : Coins()) {
        EXPECT_TRUE(coin->ActiveSelf());
        EXPECT_NEAR(glm::distance(CanvasPoint(coin), start), 0.0f, 1e-3f)
            << "every coin starts at the point";
    }

    Run(0.7f);  // the burst is ending: each coin sits near its own offset around the start
    for (Object* coin : Coins()) {
        const glm::vec2 offset = CanvasPoint(coin) - start;
        EXPECT_GT(glm::length(offset), 90.0f) << coin->name;
    }
    EXPECT_TRUE(events.empty());

    // 0.7 + 0.79 = 1.49 s since the start, just short of the payout.
    Run(0.79f);
    EXPECT_TRUE(events.empty()) << "no payout before 1.5 s";
    // Now at 1.54 s. The recorded string holds three facts at once: the second sound came first,
    // the callback got true, and the overlay was still up while it ran. The check below then finds
    // it lifted.
    Run(0.05f);
    EXPECT_EQ(events, (std::vector<std::string>{"audioClipCollectCoinS then pay(true) blocked"}));
    EXPECT_FALSE(Blocked()) << "lifted right after the payout";

    // The coins are checked at 1.64 s, a little after the payout, so landing need not fall on the
    // same frame as the callback.
    Run(0.1f);
    for (Object* coin : Coins()) {
        EXPECT_FALSE(coin->ActiveSelf()) << "landed and hidden: " << coin->name;
        EXPECT_NEAR(glm::distance(CanvasPoint(coin), CanvasPoint(counterIcon)), 0.0f, 1.0f)
            << coin->name;
    }
}

TEST_F(CoinFlightTest, WithoutCoinsTheFlightStillSoundsTwiceAndPaysAfterOneAndAHalfSeconds) {
    ASSERT_TRUE(flight);
    // Coins() returns a separate vector, so destroying objects does not disturb the loop. The
    // frame that follows lets the removal take effect before the children are counted.
    for (Object* coin : Coins()) engine->Destroy(coin);
    Frames(1);
    ASSERT_EQ(flight->parentMoney->ChildCount(), 0u);

    flight->RunAniMoney({100.0f, 100.0f, 0.0f}, Payout("pay"));
    // 1.45 s and then 1.55 s bracket the 1.5 s payout, which shows that the timing does not depend
    // on a coin arriving.
    Run(1.45f);
    EXPECT_TRUE(events.empty());
    Run(0.1f);
    EXPECT_EQ(Log(), (std::vector<std::string>{"audioClipCollectCoinF", "audioClipCollectCoinS"}));
    EXPECT_EQ(events, (std::vector<std::string>{"audioClipCollectCoinS then pay(true) blocked"}));
    EXPECT_FALSE(Blocked());

    flight->RunAniMoney({100.0f, 100.0f, 0.0f}, nullptr);  // no callback: nothing to call
    // The blocker has to come down at the end of the flight even when there is no callback to run.
    Run(1.55f);
    EXPECT_FALSE(Blocked());
}

TEST_F(CoinFlightTest, TwoOverlappingFlightsEachPayAndTheBlockerStaysUntilTheLastLands) {
    ASSERT_TRUE(flight);
    auto* gm = game::GameManager::instance.Get();
    ASSERT_TRUE(gm);
    // The payouts are checked as a difference, so the balance the scene starts with does not
    // matter.
    const int before = game::InfoPlayer::CoinPlayer;
    // A bonus collection's flight, then a spin ending half a second later.
    flight->RunAniMoney({300.0f, 300.0f, 0.0f}, [&](bool) {
        // The callbacks capture locals by reference, which holds because both flights end before
        // this test returns.
        gm->UpdateCoin(true, 50);
        events.push_back(std::string("bonus") + (Blocked() ? " blocked" : " unblocked"));
    });
    Run(0.5f);
    flight->RunAniMoney({900.0f, 500.0f, 0.0f}, [&](bool) {
        gm->UpdateCoin(true, 200);
        events.push_back(std::string("spin") + (Blocked() ? " blocked" : " unblocked"));
    });
    // The first flight is now 1.55 s old and has paid; the second is 1.05 s old and has not.
    Run(1.05f);
    EXPECT_EQ(events, (std::vector<std::string>{"bonus blocked"}));
    EXPECT_TRUE(Blocked()) << "the second flight is still in the air";
    // The second flight reaches 1.55 s. Its payout still sees the blocker, which falls only
    // afterwards.
    Run(0.5f);
    EXPECT_EQ(events, (std::vector<std::string>{"bonus blocked", "spin blocked"}));
    EXPECT_FALSE(Blocked());
    EXPECT_EQ(game::InfoPlayer::CoinPlayer, before + 250) << "both payouts arrived";
    EXPECT_EQ(Log(), (std::vector<std::string>{"audioClipCollectCoinF", "audioClipCollectCoinF",
                                               "audioClipCollectCoinS", "audioClipCollectCoinS"}));
    EXPECT_EQ(flight->FlightsInAir(), 0u);
}

TEST_F(CoinFlightTest, HomeButtonsShowTheirPanelThenPlayTheirSound) {
    auto* ui = game::UiManager::instance.Get();
    auto* gm = game::GameManager::instance.Get();
    ASSERT_TRUE(ui && gm);
    auto* home = ui->panelHome->GetComponent<game::PanelHome>();
    ASSERT_TRUE(home);
    // Pairs a button handler with the panel member it must show and the clip it must play, both as
    // member pointers, so one loop serves the four buttons.
    struct Case {
        void (game::PanelHome::*press)();
        Ref<Object> game::UiManager::*panel;
        const char* clip;
    };
    const Case cases[] = {
        {&game::PanelHome::OpenShop, &game::UiManager::panelShop, "audioClipClick"},
        {&game::PanelHome::OpenSelectLevel, &game::UiManager::PanelSelectLevel, "audioClipClick"},
        {&game::PanelHome::OpenSpin, &game::UiManager::PanelSpin, "audioClipClick"},
        {&game::PanelHome::TapToPlay, &game::UiManager::panelGamePlay, "audioClipClickPlay"},
    };
    for (const Case& c : cases) {
        // Starts the case from the home panel again, because the previous press has hidden it.
        ui->LoadPanel(ui->panelHome);
        const size_t clips = PlayedClips().size();
        (home->*c.press)();
        EXPECT_TRUE((ui->*c.panel)->ActiveSelf()) << c.clip;
        EXPECT_FALSE(ui->panelHome->ActiveSelf());
        // Exactly one new clip: a second sound from the same press would fail here, before the
        // name is compared.
        ASSERT_EQ(PlayedClips().size(), clips + 1);
        EXPECT_EQ(PlayedClips().back(), c.clip);
        // True is expected in the play case alone. That case stands last, as nothing in this loop
        // sets isPlayGame back to false.
        EXPECT_EQ(gm->isPlayGame, c.panel == &game::UiManager::panelGamePlay)
            << "only play starts play";
    }
    EXPECT_FALSE(gm->uiChangeScene->GetObject().Parent()->ActiveSelf())
        << "play starts without a wipe";
}

}  // namespace
}  // namespace hs::test
