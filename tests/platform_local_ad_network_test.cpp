// The local ad network: load time and fill, the house interstitial and rewarded video, banner
// impressions, console steering, the on-screen overlays, and the whole game's ads service
// running on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/content/assets.h"
#include "engine/content/template.h"
#include "engine/platform/analytics_sdk.h"
#include "engine/platform/house_ad_overlays.h"
#include "engine/platform/local_ad_network.h"
#include "engine/platform/platform_setup.h"
#include "engine/ui/ui_setup.h"
#include "engine/ui/ui_system.h"
#include "game/services/applovin_max_manager.h"
#include "support/game_fixture.h"

namespace hs {
namespace {

// Drives the local ad network in simulated time and checks which notices it raises and in what
// order. NoticeLog turns each notice into a string, and NetworkScene ties an engine, a network and
// a log together. A test typically asks for a load or a show, advances the engine, then takes the
// log and compares it. The later tests press the on-screen close button and run the game's own ad
// service on the same network. The times in kQuick are whole seconds, so a run can stop just
// before or just after each one.
constexpr LocalAdNetworkSettings kQuick{.fillRate = 1.0f,
                                        .loadSeconds = 1.0f,
                                        .interstitialCloseDelay = 2.0f,
                                        .rewardedSeconds = 3.0f,
                                        .bannerRefreshSeconds = 10.0f};

// Every notice the network raises, as "kind.notice".
struct NoticeLog {
    // Owner of every subscription made in Watch. The handlers capture this, so the log must stay
    // at the same address once it is watching.
    Lifetime owner;
    std::vector<std::string> seen;

    void Watch(AdSdk& sdk) {
        for (auto [kind, n] :
             {std::pair{"inter", &sdk.notices.interstitial}, {"reward", &sdk.notices.rewarded}}) {
            // Each handler keeps its own copy of the prefix, since it is called long after this
            // loop pass has ended.
            std::string k = kind;
            n->loaded.Subscribe(owner, [this, k](auto&, auto&) { seen.push_back(k + ".loaded"); });
            n->loadFailed.Subscribe(owner,
                                    [this, k](auto&, auto&) { seen.push_back(k + ".loadFailed"); });
            n->displayed.Subscribe(owner,
                                   [this, k](auto&, auto&) { seen.push_back(k + ".displayed"); });
            n->clicked.Subscribe(owner,
                                 [this, k](auto&, auto&) { seen.push_back(k + ".clicked"); });
            n->hidden.Subscribe(owner, [this, k](auto&, auto&) { seen.push_back(k + ".hidden"); });
            n->displayFailed.Subscribe(
                owner, [this, k](auto&, auto&, auto&) { seen.push_back(k + ".displayFailed"); });
            n->revenuePaid.Subscribe(owner,
                                     [this, k](auto&, auto&) { seen.push_back(k + ".revenue"); });
        }
        // These two notices sit outside the per-kind sets, so they are subscribed once each.
        sdk.notices.rewardReceived.Subscribe(
            owner, [this](auto&, auto&, auto&) { seen.push_back("reward.reward"); });
        sdk.notices.bannerRevenuePaid.Subscribe(
            owner, [this](auto&, auto&) { seen.push_back("banner.revenue"); });
    }
    // Hands over the notices and leaves the list empty, so each comparison covers only what
    // happened since the previous call.
    std::vector<std::string> Take() { return std::exchange(seen, {}); }
};

struct NetworkScene {
    explicit NetworkScene(LocalAdNetworkSettings settings = kQuick)
        : network(InstallLocalAdNetwork(engine, settings)) {
        log.Watch(network);
    }
    void Run(float seconds) { engine.Simulate(seconds); }
    // Loads one ad of a kind and waits until it is ready.
    void Ready(bool interstitial) {
        interstitial ? network.LoadInterstitial("i") : network.LoadRewardedAd("r");
        // Just over the 1 s load time of kQuick. Nothing here checks the outcome: with fill off
        // the load simply fails, and its notice is discarded in the same way.
        Run(1.1f);
        log.Take();
    }
    // Members are initialised in this order: the network is installed into the engine, and the
    // constructor body then needs both the network and the log.
    Engine engine;
    LocalAdNetwork& network;
    NoticeLog log;
};

TEST(LocalAdNetwork, LoadsTakeTheirTimeAndFillAsConfigured) {
    struct Case {
        bool fill;
        float fillRate;
        const char* notice;
    };
    // An ad fills only if the switch and the rate both allow it: a rate of 0 fails with the switch
    // on, and the switch off beats a rate of 1.
    for (const Case& c : {Case{true, 1.0f, "inter.loaded"}, Case{true, 0.0f, "inter.loadFailed"},
                          Case{false, 1.0f, "inter.loadFailed"}}) {
        SCOPED_TRACE(c.notice);
        LocalAdNetworkSettings settings = kQuick;
        settings.fillRate = c.fillRate;
        NetworkScene s(settings);
        s.network.SetFill(c.fill);
        s.network.LoadInterstitial("i");
        s.network.LoadInterstitial("i");  // one load at a time
        // The two runs straddle the 1 s load: nothing at 0.9 s, one notice by 1.1 s. A second
        // notice would mean the repeated load call was counted.
        s.Run(0.9f);
        EXPECT_TRUE(s.log.seen.empty());
        s.Run(0.2f);
        EXPECT_EQ(s.log.Take(), std::vector<std::string>{c.notice});
        // The std::string makes this compare text; two const char pointers would compare
        // addresses.
        EXPECT_EQ(s.network.IsInterstitialReady("i"), c.notice == std::string("inter.loaded"));
    }
    // A partial fill rate fills about that share, drawn from the engine's seeded source.
    LocalAdNetworkSettings half = kQuick;
    half.fillRate = 0.5f;
    // With no load time, a single frame settles each request in the loop below.
    half.loadSeconds = 0.0f;
    NetworkScene s(half);
    int filled = 0;
    for (int i = 0; i < 200; ++i) {
        s.network.LoadRewardedAd("r");
        s.engine.Frame(1.0f / 60.0f);
        filled += s.network.IsRewardedAdReady("r");
        // A filled ad is shown and closed at once to use it up, so the next pass starts with
        // nothing ready and makes a new draw.
        if (s.network.IsRewardedAdReady("r"))
            s.network.ShowRewardedAd("r"), s.network.CloseRewardedVideo();
    }
    // 200 draws at 0.5 average 100 with a standard deviation of about 7, so 70 and 130 lie some
    // four deviations out.
    EXPECT_GT(filled, 70);
    EXPECT_LT(filled, 130);
}

TEST(LocalAdNetwork, InterstitialClosesOnlyAfterItsWait) {
    NetworkScene s;
    s.network.ShowInterstitial("i");  // nothing loaded
    s.Run(0.02f);
    EXPECT_EQ(s.log.Take(), std::vector<std::string>{"inter.displayFailed"});

    s.Ready(true);
    s.network.ShowInterstitial("i");
    // Showing uses up the loaded ad inside the call itself, while the notices wait for the next
    // frame.
    EXPECT_FALSE(s.network.IsInterstitialReady("i"));
    EXPECT_TRUE(s.log.seen.empty());  // notices come in the frame, not inside the call
    s.Run(0.02f);
    EXPECT_EQ(s.log.Take(), (std::vector<std::string>{"inter.displayed", "inter.revenue"}));
    EXPECT_EQ(s.network.View().fullscreen, HouseAdView::Fullscreen::Interstitial);
    EXPECT_FALSE(s.network.View().canClose);
    // About 0.02 s into the 2 s wait this press is ignored, so no hidden notice follows. The press
    // on the ad counts as a click and leaves it open.
    s.network.PressClose();
    s.network.PressAd();
    s.Run(1.5f);
    EXPECT_EQ(s.log.Take(), std::vector<std::string>{"inter.clicked"});
    // Brings the time on screen to about 2.12 s, past the 2 s wait; before this run it was about
    // 1.52 s.
    s.Run(0.6f);
    EXPECT_TRUE(s.network.View().canClose);
    s.network.PressClose();
    s.Run(0.02f);
    EXPECT_EQ(s.log.Take(), std::vector<std::string>{"inter.hidden"});
    EXPECT_EQ(s.network.View().fullscreen, HouseAdView::Fullscreen::None);
}

TEST(LocalAdNetwork, RewardedVideoGrantsItsRewardOnlyAtTheEnd) {
    struct Case {
        const char* name;
        std::function<void(NetworkScene&)> act;
        std::vector<std::string> after;
    };
    // The video lasts 3 s, so 3.1 s plays it out, while a close after about 1 s ends it without a
    // reward. Unlike the interstitial, it accepts that early close. When a reward is due it comes
    // before the hidden notice, and the exact comparison pins that order.
    const std::vector<Case> cases{
        {"watched", [](NetworkScene& s) { s.Run(3.1f); }, {"reward.reward", "reward.hidden"}},
        {"closed early",
         [](NetworkScene& s) { s.Run(1.0f), s.network.PressClose(), s.Run(0.1f); },
         {"reward.hidden"}},
        {"console complete",
         [](NetworkScene& s) { s.network.ConsoleCommand("reward complete"), s.Run(0.02f); },
         {"reward.reward", "reward.hidden"}},
        {"console close",
         [](NetworkScene& s) { s.network.ConsoleCommand("reward close"), s.Run(0.02f); },
         {"reward.hidden"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for every case, so no playing time or loaded ad carries over.
        NetworkScene s;
        s.Ready(false);
        s.network.ShowRewardedAd("r");
        s.Run(0.02f);
        EXPECT_EQ(s.log.Take(), (std::vector<std::string>{"reward.displayed", "reward.revenue"}));
        c.act(s);
        EXPECT_EQ(s.log.Take(), c.after);
        EXPECT_EQ(s.network.View().fullscreen, HouseAdView::Fullscreen::None);
    }
}

TEST(LocalAdNetwork, ConsoleSteersFillAndRejectsWhatItDoesNotKnow) {
    NetworkScene s;
    EXPECT_EQ(s.network.ConsoleCommand("fill off"), "fill off");
    s.Ready(false);
    EXPECT_FALSE(s.network.IsRewardedAdReady("r"));
    // Each reply must begin with "error:". The first two commands are known ones but have no ad on
    // screen to act on; the third is unknown.
    EXPECT_EQ(s.network.ConsoleCommand("reward complete").rfind("error:", 0), 0u);
    EXPECT_EQ(s.network.ConsoleCommand("inter close").rfind("error:", 0), 0u);
    EXPECT_EQ(s.network.ConsoleCommand("explode").rfind("error:", 0), 0u);
    s.network.ConsoleCommand("fill on");
    s.Ready(false);
    EXPECT_TRUE(s.network.IsRewardedAdReady("r"));
    // The rewarded ad loaded just above has not been shown, so it counts as ready.
    EXPECT_EQ(s.network.ConsoleCommand("status"),
              "fill on showing none ready interstitial 0 rewarded 1 banner hidden");
}

TEST(LocalAdNetwork, ShownBannerPaysAnImpressionAtEveryRefresh) {
    NetworkScene s;
    s.network.ShowBanner("b");  // never created: ignored
    s.network.CreateBanner("b", BannerPosition::BottomCenter);
    s.network.SetBannerBackgroundColor("b", {0, 0, 1, 1});
    // A created banner stays hidden and earns nothing until it is shown.
    s.Run(0.1f);
    EXPECT_FALSE(s.network.View().bannerVisible);
    EXPECT_TRUE(s.log.seen.empty());
    s.network.ShowBanner("b");
    // One impression is paid on showing and one at the 10 s refresh, so 10.05 s gives exactly two.
    s.Run(10.05f);
    EXPECT_EQ(s.log.Take(), (std::vector<std::string>{"banner.revenue", "banner.revenue"}));
    EXPECT_TRUE(s.network.View().bannerVisible);
    EXPECT_EQ(s.network.View().bannerPosition, BannerPosition::BottomCenter);
    s.network.HideBanner("b");
    // Long enough for two refreshes, so an empty log shows that hiding stops the payments.
    s.Run(20.0f);
    EXPECT_TRUE(s.log.seen.empty());
}

// --- overlays -------------------------------------------------------------------------------

TEST(HouseAdOverlays, FullScreenAdTakesThePointerAndClosesByItsButton) {
    Engine engine;
    UiSystem& ui = InstallUi(engine);
    LocalAdNetwork& network = InstallLocalAdNetwork(engine, kQuick);
    NoticeLog log;
    log.Watch(network);
    network.LoadInterstitial("i");
    engine.Simulate(1.1f);
    const glm::vec2 centre = ui.ScreenSize() * 0.5f;
    EXPECT_EQ(ui.TestPoint(centre).hit, nullptr);  // nothing on screen yet

    network.ShowInterstitial("i");
    engine.Simulate(0.05f);
    // The cast gives null if some other presenter is attached, which would make the pointer checks
    // below meaningless.
    auto* overlays = dynamic_cast<HouseAdOverlays*>(network.Presenter());
    ASSERT_NE(overlays, nullptr);
    Object* hit = ui.TestPoint(centre).hit;
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->Path().rfind("HouseAds/", 0), 0u) << hit->Path();
    EXPECT_FALSE(ui.FindControl("HouseAdScreen.Close").control);  // the wait is not over

    RecordingPainter painter;
    ui.Paint(painter, 1920, 1080);
    auto summary = painter.Summary();
    // About 1.95 s of the wait remains, and the countdown shows it as a whole 2.
    EXPECT_NE(std::find(summary.begin(), summary.end(), "text:You can close this ad in 2 s"),
              summary.end());

    engine.Simulate(2.0f);
    UiControlLookup close = ui.FindControl("HouseAdScreen.Close");
    ASSERT_TRUE(close.control) << close.error;
    // Drops the notices from showing the ad, so the last comparison sees only the result of the
    // button.
    log.Take();
    // Press and release go in as separate inputs with a frame between them, like a real click.
    ui.ProcessInput({.position = close.screenCenter, .down = true, .wentDown = true});
    engine.Frame(1.0f / 60.0f);
    ui.ProcessInput({.position = close.screenCenter, .down = false, .wentUp = true});
    engine.Frame(1.0f / 60.0f);
    // One more frame, as notices are raised during a frame and not inside the call that causes
    // them.
    engine.Frame(1.0f / 60.0f);
    EXPECT_EQ(log.Take(), std::vector<std::string>{"inter.hidden"});
    EXPECT_EQ(ui.TestPoint(centre).hit, nullptr);
}

// --- the game's service on the local SDKs ------------------------------------------------------

class AdsInGameTest : public test::GameFixture {};

TEST_F(AdsInGameTest, RewardedVideoFromTheTemplatePaysAndIsLogged) {
    auto tmpl = engine->GetService<Assets>()->Get<Template>("services/ads_manager");
    ASSERT_TRUE(tmpl);
    Instantiate(*engine, *tmpl);
    // Looked up only after the template is instantiated, since that is what brings the service
    // into being.
    auto* service = game::ApplovinMaxManager::instance.Get();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->timeDelayAds, 30.0f);
    EXPECT_EQ(service->rewardAdUnitId, "house-rewarded");  // from config/ads.json
    auto* network = dynamic_cast<LocalAdNetwork*>(engine->GetService<AdSdk>());
    ASSERT_NE(network, nullptr);
    EXPECT_TRUE(network->HasSdkKey());
    network->SetFill(true);
    // The first loads take 1.5 s; a missed fill is retried by the service's back-off.
    for (int i = 0; i < 120 && !network->IsRewardedAdReady("house-rewarded"); ++i) Run(1.0f);
    // The wait above is capped at 120 steps of 1 s, so an ad that never fills fails here and does
    // not hang the test.
    ASSERT_TRUE(network->IsRewardedAdReady("house-rewarded"));

    // Collects every call of the callback, so comparing with a single true also proves it was
    // called just once.
    std::vector<bool> answers;
    service->ShowRewardedAd([&](bool ok) { answers.push_back(ok); });
    EXPECT_TRUE(answers.empty());  // showing: no answer until the video ends
    Run(4.0f);
    EXPECT_TRUE(answers.empty());
    // The video is still running after 4 s and has ended by 5.2 s, so the answer comes with its
    // end.
    Run(1.2f);
    EXPECT_EQ(answers, std::vector<bool>{true});

    auto* analytics = dynamic_cast<LocalAnalytics*>(engine->GetService<AnalyticsSdk>());
    ASSERT_NE(analytics, nullptr);
    // Events logged before collection is on are held, so the lines are read only once the check
    // has finished.
    analytics->WaitForDependencyCheck();
    // Unchecked cast: it relies on the game fixture giving the analytics a memory sink.
    auto lines = static_cast<MemoryAnalyticsSink&>(analytics->Sink()).Lines();
    std::vector<std::string> events;
    for (auto& line : lines) events.push_back(nlohmann::json::parse(line)["event"]);
    // Exact equality also shows that loading and any retried fills logged no events of their own.
    EXPECT_EQ(events, (std::vector<std::string>{"VIDEO_REWARD_AD_SHOW", "ad_impression",
                                                "VIDEO_REWARD_AD_COMPLETED"}));
}

}  // namespace
}  // namespace hs
