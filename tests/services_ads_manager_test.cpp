// The ads service against scripted SDKs: start-up, the interstitial gates, rewarded answers,
// the retry back-off, the analytics catalogue and the time scale.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/ad_config.h"
#include "engine/platform/reachability.h"
#include "engine/platform/social_sdk.h"
#include "engine/store/memory_store.h"
#include "game/services/applovin_max_manager.h"
#include "support/fake_sdks.h"

namespace hs::game {
namespace {

using test::FakeAdSdk;
using test::RecordingAnalytics;

// Records every answer a request gets.
struct Answers {
    // In order of arrival. Empty means the request is still open and two entries mean it was
    // answered twice, which is why the tests compare the whole vector.
    std::vector<bool> got;
    std::function<void(bool)> Callback() {
        // Captures this, so the object must outlive any request that may still answer through it.
        return [this](bool ok) { got.push_back(ok); };
    }
};

// Runs the real service in an engine whose platform services are replaced by fakes. Tests raise
// SDK notices by hand through ads->notices and move time with Frame and Run, so nothing happens
// between two steps unless the test causes it.
class AdsManagerTest : public ::testing::Test {
protected:
    AdsManagerTest() {
        // Installed before any service exists, so start-up lines are caught too. The line is a
        // view, hence the copy into log_ under the lock.
        previousSink_ = SetLogSink([this](LogLevel, std::string_view line) {
            std::lock_guard lock(logMutex_);
            log_.emplace_back(line);
        });
        // The engine owns each service. The fixture keeps a pointer to the concrete type to script
        // it, and that pointer goes stale once a test sets another service of the same kind.
        store = &static_cast<MemoryStore&>(
            engine.SetService<KeyValueStore>(std::make_unique<MemoryStore>()));
        auto fake = std::make_unique<FakeAdSdk>();
        // Taken before the move, after which the unique_ptr is empty.
        ads = fake.get();
        engine.SetService<AdSdk>(std::move(fake));
        auto recorder = std::make_unique<RecordingAnalytics>();
        analytics = recorder.get();
        engine.SetService<AnalyticsSdk>(std::move(recorder));
        social = &static_cast<LocalSocialSdk&>(
            engine.SetService<SocialSdk>(std::make_unique<LocalSocialSdk>()));
        reachability = &static_cast<FixedReachability&>(
            engine.SetService<Reachability>(std::make_unique<FixedReachability>(true)));
    }
    // The sink captures this, and engine, declared first, is destroyed after log_ and the mutex.
    // Without putting the old sink back, a line logged during engine teardown would write into
    // destroyed members.
    ~AdsManagerTest() override { SetLogSink(previousSink_); }

    // A service object as the scene would build it; Awake and OnEnable run at once.
    ApplovinMaxManager* Make(float timeDelayAds = 0.0f) {
        auto component = std::make_unique<ApplovinMaxManager>();
        // The fields are filled before AddComponent, because Awake and OnEnable already read the
        // component during that call. The banner id keeps its default, which is why later tests
        // expect that text in the banner calls.
        component->timeDelayAds = timeDelayAds;
        component->interstitialAdUnitId = "inter-unit";
        component->rewardAdUnitId = "reward-unit";
        Object* object = engine.CreateObject("Ads");
        return static_cast<ApplovinMaxManager*>(object->AddComponent(std::move(component)));
    }
    // A started service (its first frame has run).
    ApplovinMaxManager& Started(float timeDelayAds = 0.0f) {
        ApplovinMaxManager* m = Make(timeDelayAds);
        // The first frame creates the banner, starts both loads and opens the interstitial gate,
        // so requests made before it behave differently.
        Frame();
        return *m;
    }
    void Frame() { engine.Frame(1.0f / 60.0f); }
    void Run(float seconds) { engine.Simulate(seconds); }
    std::vector<std::string> Log() {
        // Returns a copy made under the lock, so callers can walk the lines while the sink goes on
        // adding.
        std::lock_guard lock(logMutex_);
        return log_;
    }
    bool Logged(const std::string& text) {
        for (auto& line : Log())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    // Shows an interstitial and closes it; returns the answers the request got.
    std::vector<bool> ShowAndClose(ApplovinMaxManager& m) {
        Answers a;
        ads->interstitialReady = true;
        m.ShowInterstitial(a.Callback());
        // No answer yet means the ad is on screen, and closing it brings the true. A refused
        // request has already answered false, and raising the notice then would set off a reload
        // that no ad caused.
        if (a.got.empty())
            ads->notices.interstitial.hidden.Raise("inter-unit", FakeAdSdk::Info("inter-unit"));
        return a.got;
    }
    // Game seconds from a load-failure notice until the service asks for the next load.
    double WaitAfterFailure(bool interstitial) {
        const std::string load = interstitial ? "LoadInterstitial" : "LoadRewardedAd";
        // Counted before the notice is raised, so a load made directly inside the handler would
        // also be seen and give a wait of 0.
        const int before = ads->Count(load);
        auto& kind = interstitial ? ads->notices.interstitial : ads->notices.rewarded;
        kind.loadFailed.Raise(interstitial ? "inter-unit" : "reward-unit", AdError{204, "No fill"});
        const double start = engine.Time();
        while (ads->Count(load) == before && engine.Time() - start < 200.0) Frame();
        // Accurate to about one frame, 1/60 s, which the 0.05 tolerance of the callers covers. The
        // 200 second limit lies well above the longest expected wait of 64, so a retry that never
        // comes fails instead of hanging.
        return engine.Time() - start;
    }

    Engine engine;
    MemoryStore* store = nullptr;
    FakeAdSdk* ads = nullptr;
    RecordingAnalytics* analytics = nullptr;
    LocalSocialSdk* social = nullptr;
    FixedReachability* reachability = nullptr;

private:
    LogSink previousSink_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

TEST_F(AdsManagerTest, StartsTheSdksInOrderAndSurvivesSceneChanges) {
    // Set before Make, since the SDK start reads it. Its ids win over the ones Make writes into
    // the component, as the cfg- names in the calls below show.
    engine.SetService(std::make_unique<AdConfig>(AdConfig{.sdkKey = "secret-key-123",
                                                          .bannerAdUnitId = "cfg-banner",
                                                          .interstitialAdUnitId = "cfg-inter",
                                                          .rewardAdUnitId = "cfg-reward"}));
    ApplovinMaxManager* m = Make();
    EXPECT_EQ(ApplovinMaxManager::instance.Get(), m);
    // Living in the persistent scene is what keeps the service and its subscriptions across scene
    // changes.
    EXPECT_EQ(&m->GetObject().GetScene(), &engine.PersistentScene());
    // Created and active: the SDKs start, nothing is loaded before the first frame.
    EXPECT_EQ(ads->calls, (std::vector<std::string>{"SetSdkKey", "InitializeSdk"}));
    EXPECT_EQ(ads->sdkKey, "secret-key-123");
    EXPECT_EQ(social->Activations(), 1);
    EXPECT_EQ(analytics->checksStarted, 1);
    // One listener for each notice: a second subscription would handle the same notice twice.
    EXPECT_EQ(ads->notices.sdkInitialized.Count(), 1u);

    Frame();
    // The order is part of the check: the SDK is initialised first, then the banner, the rewarded
    // load and the interstitial load follow.
    EXPECT_EQ(ads->calls, (std::vector<std::string>{
                              "SetSdkKey", "InitializeSdk", "CreateBanner:cfg-banner",
                              "SetBannerBackgroundColor:cfg-banner", "LoadRewardedAd:cfg-reward",
                              "LoadInterstitial:cfg-inter"}));
    EXPECT_EQ(ads->bannerPosition, BannerPosition::TopCenter);
    EXPECT_EQ(ads->bannerColor, glm::vec4(1.0f));
    EXPECT_EQ(ads->notices.bannerRevenuePaid.Count(), 1u);
    EXPECT_EQ(ads->notices.rewardReceived.Count(), 1u);

    // The dependency check failing is logged with its status; collection is on anyway.
    analytics->CompleteCheck(DependencyStatus::UnavailableMissing);
    EXPECT_TRUE(analytics->collectionEnabled);
    EXPECT_TRUE(Logged("UnavailableMissing"));
    for (auto& line : Log()) EXPECT_EQ(line.find("secret-key-123"), std::string::npos) << line;
}

TEST_F(AdsManagerTest, ASecondCopyRemovesItselfAndStartsNothing) {
    ApplovinMaxManager& first = Started();
    const size_t callsBefore = ads->calls.size();
    ApplovinMaxManager* second = Make();
    // The raw pointer dangles once the copy is gone, while a Ref turns false, so the later check
    // goes through this.
    Ref<Object> secondObject(&second->GetObject());
    Frame();
    EXPECT_FALSE(secondObject);
    EXPECT_EQ(ApplovinMaxManager::instance.Get(), &first);
    // Compared with the total before Make, so the copy may not reach the ad SDK during its Awake,
    // its OnEnable or the frame that removes it.
    EXPECT_EQ(ads->calls.size(), callsBefore);
    EXPECT_EQ(analytics->checksStarted, 1);
}

TEST_F(AdsManagerTest, SocialStartFailureIsLoggedAndTheHideCallbackPausesTheGame) {
    // The true makes activation fail. It has to be in place before Started, because the service
    // activates the social SDK as it is created.
    auto* failing = &static_cast<LocalSocialSdk&>(
        engine.SetService<SocialSdk>(std::make_unique<LocalSocialSdk>(true)));
    Started();
    EXPECT_EQ(failing->Activations(), 0);
    EXPECT_TRUE(Logged("Failed to Initialize"));

    // A social SDK that did start hands focus changes to the game clock.
    engine.SetService<SocialSdk>(std::make_unique<LocalSocialSdk>());
    auto* working = static_cast<LocalSocialSdk*>(engine.GetService<SocialSdk>());
    // Turning the component off and on by hand repeats the SDK start against the new social
    // service without building a second ApplovinMaxManager, which would remove itself.
    ApplovinMaxManager::instance->OnDisable();
    ApplovinMaxManager::instance->OnEnable();
    working->NotifyFocus(false);
    EXPECT_EQ(engine.GetClock().TimeScale(), 0.0f);
    working->NotifyFocus(true);
    EXPECT_EQ(engine.GetClock().TimeScale(), 1.0f);
}

TEST_F(AdsManagerTest, RemovedAdsHideTheBannerAndRefuseInterstitialsButNotVideos) {
    // Stored before the start, so the service sees the removal from its first frame.
    store->SetInt("removeAds", 1);
    ApplovinMaxManager& m = Started();
    ads->calls.clear();
    // Both ads are ready, so the false answers come from the removal and not from an empty SDK.
    ads->interstitialReady = true;
    ads->rewardedReady = true;
    m.ShowBanner();
    Answers inter, button, video;
    m.ShowInterstitial(inter.Callback());
    m.ShowInterstitialButton(button.Callback());
    EXPECT_EQ(inter.got, std::vector<bool>{false});
    EXPECT_EQ(button.got, std::vector<bool>{false});
    // The whole list is compared: besides the banner being hidden, neither refused request may
    // show or even load an interstitial.
    EXPECT_EQ(ads->calls, std::vector<std::string>{"HideBanner:YOUR_BANNER_AD_UNIT_ID"});
    m.ShowRewardedAd(video.Callback());
    EXPECT_EQ(ads->Count("ShowRewardedAd"), 1);
    // The video has been shown but no reward has arrived, so its request is still open.
    EXPECT_TRUE(video.got.empty());
}

TEST_F(AdsManagerTest, ShowBannerShowsItWhenAdsAreOn) {
    ApplovinMaxManager& m = Started();
    m.ShowBanner();
    EXPECT_EQ(ads->calls.back(), "ShowBanner:YOUR_BANNER_AD_UNIT_ID");
}

TEST_F(AdsManagerTest, InterstitialBeforeTheFirstFrameAnswersFalse) {
    ApplovinMaxManager* m = Make();
    // An ad is ready, which leaves the closed gate as the reason for the false. The same component
    // shows one right after its first frame.
    ads->interstitialReady = true;
    Answers a;
    m->ShowInterstitial(a.Callback());
    EXPECT_EQ(a.got, std::vector<bool>{false});
    EXPECT_EQ(ads->Count("ShowInterstitial"), 0);
    Frame();
    EXPECT_EQ(ShowAndClose(*m), std::vector<bool>{true});
}

TEST_F(AdsManagerTest, InterstitialGateStaysClosedForTimeDelayAdsOfGameTime) {
    ApplovinMaxManager& m = Started(10.0f);
    EXPECT_EQ(ShowAndClose(m), std::vector<bool>{true});
    EXPECT_EQ(analytics->Names(), std::vector<std::string>{"INTER_AD_SHOW"});
    EXPECT_EQ(ads->calls.back(), "LoadInterstitial:inter-unit");  // reloads after the close

    // An ad is ready again but the 10 seconds have just begun, so the refusal comes from the gate.
    EXPECT_EQ(ShowAndClose(m), std::vector<bool>{false});
    // A paused game clock holds the gate shut, however long the pause.
    social->NotifyFocus(false);
    // Simulated time three times the delay, but with the time scale at 0 none of it counts towards
    // the gate.
    Run(30.0f);
    EXPECT_EQ(ShowAndClose(m), std::vector<bool>{false});
    social->NotifyFocus(true);
    // 9.8 seconds of running time are still short of 10, and another 0.3 make 10.1, so the two
    // checks close in on the moment the gate opens.
    Run(9.8f);
    EXPECT_EQ(ShowAndClose(m), std::vector<bool>{false});
    Run(0.3f);
    EXPECT_EQ(ShowAndClose(m), std::vector<bool>{true});
    EXPECT_EQ(ads->Count("ShowInterstitial"), 2);
}

TEST_F(AdsManagerTest, InterstitialWithNoneReadyAnswersFalseAndLoads) {
    ApplovinMaxManager& m = Started();
    const int loads = ads->Count("LoadInterstitial");
    Answers a;
    m.ShowInterstitial(a.Callback());
    EXPECT_EQ(a.got, std::vector<bool>{false});
    EXPECT_EQ(ads->Count("LoadInterstitial"), loads + 1);
    // The show event belongs to an ad that is really shown. A refused request must not be counted
    // in the analytics.
    EXPECT_TRUE(analytics->events.empty());
}

TEST_F(AdsManagerTest, InterstitialDisplayFailureAnswersFalseAndReportsOnlyWhenOffline) {
    ApplovinMaxManager& m = Started();
    // The same failure runs twice in one service, so events are cleared and loads counted anew in
    // each pass.
    for (bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "offline");
        reachability->Set(online);
        analytics->events.clear();
        ads->interstitialReady = true;
        Answers a;
        m.ShowInterstitial(a.Callback());
        // Read after the show, so the one extra load is the work of the failure notice.
        const int loads = ads->Count("LoadInterstitial");
        ads->notices.interstitial.displayFailed.Raise("inter-unit", AdError{-1, "x"},
                                                      FakeAdSdk::Info("inter-unit"));
        EXPECT_EQ(a.got, std::vector<bool>{false});
        EXPECT_EQ(ads->Count("LoadInterstitial"), loads + 1);
        std::vector<std::string> expected{"INTER_AD_SHOW"};
        if (!online) expected.push_back("INTER_AD_ERROR");
        EXPECT_EQ(analytics->Names(), expected);
        EXPECT_TRUE(Logged("AdFailedToDisplay"));
        // Called by hand in place of waiting, so that the interstitial gate is open again for the
        // offline pass without running any frame.
        m.checkTimeShowAds();
    }
}

TEST_F(AdsManagerTest, ButtonGateOpensOnlyAfterTheFirstInterstitialAndThenEvery30Seconds) {
    ApplovinMaxManager& m = Started(0.0f);
    // Ready, so the refusal shows the gate itself: it starts closed and is opened by the first
    // ordinary interstitial.
    ads->interstitialReady = true;
    Answers early;
    m.ShowInterstitialButton(early.Callback());
    EXPECT_EQ(early.got, std::vector<bool>{false});
    EXPECT_EQ(ads->Count("ShowInterstitial"), 0);

    EXPECT_EQ(ShowAndClose(m), std::vector<bool>{true});
    analytics->events.clear();
    ads->interstitialReady = true;
    Answers shown;
    m.ShowInterstitialButton(shown.Callback());
    EXPECT_TRUE(shown.got.empty());
    ads->notices.interstitial.hidden.Raise("inter-unit", FakeAdSdk::Info("inter-unit"));
    EXPECT_EQ(shown.got, std::vector<bool>{true});
    EXPECT_TRUE(analytics->events.empty());  // this variant sends no event

    // Its own gate is shut now; the other one is not.
    ads->interstitialReady = true;
    Answers again;
    m.ShowInterstitialButton(again.Callback());
    EXPECT_EQ(again.got, std::vector<bool>{false});
    // Even with a delay of 0 the ordinary gate needs some frames to open again, while the button's
    // gate stays shut for its own 30 seconds.
    Run(0.1f);
    EXPECT_EQ(ShowAndClose(m), std::vector<bool>{true});
    // With the 0.1 above, 30.1 seconds have passed since the button's ad, just over its limit.
    Run(30.0f);
    ads->interstitialReady = true;
    Answers reopened;
    m.ShowInterstitialButton(reopened.Callback());
    EXPECT_EQ(ads->calls.back(), "ShowInterstitial:inter-unit");

    // Open but nothing ready: a load, then false.
    Run(30.5f);
    const int loads = ads->Count("LoadInterstitial");
    Answers none;
    m.ShowInterstitialButton(none.Callback());
    EXPECT_EQ(none.got, std::vector<bool>{false});
    EXPECT_EQ(ads->Count("LoadInterstitial"), loads + 1);
}

TEST_F(AdsManagerTest, RewardedAnswersTrueOnlyForTheReward) {
    ApplovinMaxManager& m = Started();
    struct Case {
        const char* name;
        std::function<void()> notice;
        // An empty list means no answer at all. Closing early or failing to display leaves the
        // request unanswered instead of answering false, so a caller cannot count on hearing back.
        std::vector<bool> expected;
        std::vector<std::string> events;
    };
    const AdInfo info = FakeAdSdk::Info("reward-unit");
    std::vector<Case> cases{
        {"closed early",
         [&] { ads->notices.rewarded.hidden.Raise("reward-unit", info); },
         {},
         {"VIDEO_REWARD_AD_SHOW"}},
        {"display failed",
         [&] {
             ads->notices.rewarded.displayFailed.Raise("reward-unit", AdError{-1, "x"}, info);
         },
         {},
         {"VIDEO_REWARD_AD_SHOW"}},
        {"reward",
         [&] {
             ads->notices.rewardReceived.Raise("reward-unit", AdReward{"coins", 1}, info);
         },
         {true},
         {"VIDEO_REWARD_AD_SHOW", "VIDEO_REWARD_AD_COMPLETED"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        analytics->events.clear();
        ads->rewardedReady = true;
        Answers a;
        m.ShowRewardedAd(a.Callback());
        EXPECT_EQ(ads->calls.back(), "ShowRewardedAd:reward-unit");
        // Taken after the show, so each of the three notices has to bring exactly one new load of
        // its own.
        const int loads = ads->Count("LoadRewardedAd");
        c.notice();
        EXPECT_EQ(a.got, c.expected);
        EXPECT_EQ(ads->Count("LoadRewardedAd"), loads + 1);
        EXPECT_EQ(analytics->Names(), c.events);
    }
}

TEST_F(AdsManagerTest, RewardedWithNoneReadyAnswersFalseOnceAndLoads) {
    ApplovinMaxManager& m = Started();
    const int loads = ads->Count("LoadRewardedAd");
    Answers a;
    m.ShowRewardedAd(a.Callback());
    EXPECT_EQ(a.got, std::vector<bool>{false});
    EXPECT_EQ(ads->Count("LoadRewardedAd"), loads + 1);
    // A video that finishes loading later must neither play for the old request nor answer it
    // again, since the player has already been told no.
    ads->notices.rewarded.loaded.Raise("reward-unit", FakeAdSdk::Info("reward-unit"));
    Run(1.0f);
    EXPECT_EQ(a.got, std::vector<bool>{false});
    EXPECT_TRUE(analytics->events.empty());
}

TEST_F(AdsManagerTest, ClosingAVideoRestoresNormalSpeed) {
    ApplovinMaxManager& m = Started();
    ads->rewardedReady = true;
    m.ShowRewardedAd(nullptr);
    // Stands in for a game paused behind the video. The hidden handler sets the scale to 1, so
    // play resumes even though no callback was given.
    engine.GetClock().SetTimeScale(0.0f);
    ads->notices.rewarded.hidden.Raise("reward-unit", FakeAdSdk::Info("reward-unit"));
    EXPECT_EQ(engine.GetClock().TimeScale(), 1.0f);
}

TEST_F(AdsManagerTest, ShowVideoAnswersNoRequestThatWasAnsweredAlready) {
    ApplovinMaxManager& m = Started();
    Answers a;
    m.ShowRewardedAd(a.Callback());  // none ready: false
    ads->rewardedReady = true;
    // Shows a video without registering a request. The callback from the earlier refusal must be
    // gone by now, or the reward below would reach it.
    m.ShowVideo();
    EXPECT_EQ(ads->calls.back(), "ShowRewardedAd:reward-unit");
    EXPECT_TRUE(analytics->events.empty());
    ads->notices.rewardReceived.Raise("reward-unit", AdReward{}, FakeAdSdk::Info("reward-unit"));
    EXPECT_EQ(a.got, (std::vector<bool>{false})) << "a second answer would pay twice";
    const int loads = ads->Count("LoadRewardedAd");
    m.ShowVideo();  // none ready: a load only
    EXPECT_EQ(ads->Count("LoadRewardedAd"), loads + 1);
}

TEST_F(AdsManagerTest, RetryBackOffIsSharedByBothKinds) {
    Started();
    // From the constructed counter: the first failure waits 16 s.
    EXPECT_NEAR(WaitAfterFailure(false), 16.0, 0.05);
    EXPECT_NEAR(WaitAfterFailure(false), 32.0, 0.05);
    // A success of either kind resets both.
    ads->notices.interstitial.loaded.Raise("inter-unit", FakeAdSdk::Info("inter-unit"));
    // After a reset the wait doubles from 2 and stops at 64. The loop alternates the kinds, so a
    // counter for each kind would give 2, 2, 4, 4 and fail at the second step.
    const double expected[] = {2, 4, 8, 16, 32, 64, 64};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(WaitAfterFailure(i % 2 == 0), expected[i], 0.05);
    }
    // The reset comes from a rewarded load and is measured on an interstitial failure, the reverse
    // of the crossing above.
    ads->notices.rewarded.loaded.Raise("reward-unit", FakeAdSdk::Info("reward-unit"));
    EXPECT_NEAR(WaitAfterFailure(true), 2.0, 0.05);
}

TEST_F(AdsManagerTest, EveryRevenueNoticeSendsAdImpressionWithSixParameters) {
    Started();
    struct Case {
        const char* kind;
        AdNotice<std::string, AdInfo>* notice;
    };
    const Case cases[] = {{"interstitial", &ads->notices.interstitial.revenuePaid},
                          {"rewarded", &ads->notices.rewarded.revenuePaid},
                          {"banner", &ads->notices.bannerRevenuePaid}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        analytics->events.clear();
        // The first argument differs from the unit inside the info, and the name expected below is
        // the one from the info.
        c.notice->Raise("u",
                        FakeAdSdk::Info(std::string("unit-") + c.kind, "NetX", c.kind, 0.0125));
        ASSERT_EQ(analytics->events.size(), 1u);
        const auto& e = analytics->events[0];
        EXPECT_EQ(e.name, "ad_impression");
        // Asserted, not just expected, because the loop indexes six entries and would read past
        // the end of a shorter list.
        ASSERT_EQ(e.parameters.size(), 6u);
        const std::vector<std::pair<std::string, std::variant<std::string, double>>> expected{
            {"ad_platform", std::string("AppLovin")},
            {"ad_source", std::string("NetX")},
            {"ad_unit_name", std::string("unit-") + c.kind},
            {"ad_format", std::string(c.kind)},
            {"value", 0.0125},
            {"currency", std::string("USD")}};
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(e.parameters[i].name, expected[i].first);
            // Variants are equal only if they hold the same type, so the revenue has to be sent as
            // a number; the text 0.0125 would not match.
            EXPECT_EQ(e.parameters[i].value, expected[i].second);
        }
    }
}

TEST_F(AdsManagerTest, NullCallbacksAreNeverInvokedOnAnyPath) {
    // Calling an empty std::function throws: every step must pass without, and the requests
    // must still do their work.
    ApplovinMaxManager* early = Make(5.0f);
    EXPECT_NO_THROW(early->ShowInterstitial(nullptr));  // gate closed before the first frame
    Frame();
    ApplovinMaxManager& m = *early;
    const AdInfo info = FakeAdSdk::Info("u");
    EXPECT_NO_THROW(m.ShowInterstitial(nullptr));        // none ready
    EXPECT_NO_THROW(m.ShowInterstitialButton(nullptr));  // gate closed
    EXPECT_EQ(ads->Count("ShowInterstitial"), 0);
    ads->interstitialReady = true;
    EXPECT_NO_THROW(m.ShowInterstitial(nullptr));  // shown
    EXPECT_EQ(ads->Count("ShowInterstitial"), 1);
    EXPECT_NO_THROW(ads->notices.interstitial.hidden.Raise("u", info));
    // This ad was already closed, so the notice finds no request. It must pass without calling
    // anything, and it still triggers a load.
    EXPECT_NO_THROW(ads->notices.interstitial.displayFailed.Raise("u", AdError{}, info));
    EXPECT_NO_THROW(m.ShowInterstitial(nullptr));  // gate shut by the delay
    ads->interstitialReady = true;
    // The ordinary gate is shut by the 5 second delay, but the button's gate was opened by the
    // first interstitial, so this one shows and the count reaches 2.
    EXPECT_NO_THROW(m.ShowInterstitialButton(nullptr));
    EXPECT_NO_THROW(ads->notices.interstitial.hidden.Raise("u", info));
    EXPECT_EQ(ads->Count("ShowInterstitial"), 2);
    EXPECT_NO_THROW(m.ShowRewardedAd(nullptr));  // none ready
    EXPECT_EQ(ads->Count("ShowRewardedAd"), 0);
    ads->rewardedReady = true;
    EXPECT_NO_THROW(m.ShowRewardedAd(nullptr));
    EXPECT_EQ(ads->Count("ShowRewardedAd"), 1);
    EXPECT_NO_THROW(ads->notices.rewardReceived.Raise("u", AdReward{}, info));
    EXPECT_NO_THROW(ads->notices.rewarded.hidden.Raise("u", info));
    // Each closed ad was loaded again, and the game runs again after the last one.
    EXPECT_EQ(ads->calls.back(), "LoadRewardedAd:reward-unit");
    // One load at the start, one for the request with none ready, and one for each of the three
    // closing or failure notices make 5. The requests refused by a gate add none.
    EXPECT_EQ(ads->Count("LoadInterstitial"), 5);
    EXPECT_EQ(engine.GetClock().TimeScale(), 1.0f);
}

TEST_F(AdsManagerTest, ACallbackMayStartTheNextRequest) {
    ApplovinMaxManager& m = Started();
    std::vector<bool> second;
    ads->interstitialReady = true;
    // The inner request starts while the first one is still being answered. The service has to let
    // go of the stored callback before calling it, or it would mix up the two requests.
    m.ShowInterstitial([&](bool ok) {
        EXPECT_TRUE(ok);
        m.ShowInterstitial(
            [&](bool again) { second.push_back(again); });  // replaces the stored one
    });
    ads->notices.interstitial.hidden.Raise("inter-unit", FakeAdSdk::Info("inter-unit"));
    // The inner request is refused at once, so its answer arrives without a notice of its own.
    EXPECT_EQ(second, std::vector<bool>{false});
    // A late notice answers nobody: that request had its answer.
    ads->notices.interstitial.hidden.Raise("inter-unit", FakeAdSdk::Info("inter-unit"));
    EXPECT_EQ(second, std::vector<bool>{false});
}

TEST_F(AdsManagerTest, EachInterstitialRequestIsAnsweredExactlyOnce) {
    ApplovinMaxManager& m = Started(30.0f);
    Answers shown, refused, failed;
    ads->interstitialReady = true;
    m.ShowInterstitial(shown.Callback());
    // The first ad is still on screen. The refusal must go to this callback without replacing the
    // stored one, or the closed notice below would answer the wrong request.
    m.ShowInterstitial(refused.Callback());  // within the delay between ads: false at once
    EXPECT_EQ(refused.got, std::vector<bool>{false});
    ads->notices.interstitial.hidden.Raise("inter-unit", FakeAdSdk::Info("inter-unit"));
    EXPECT_EQ(shown.got, std::vector<bool>{true}) << "the closed notice belongs to the shown one";
    EXPECT_EQ(refused.got, std::vector<bool>{false});
    // The button's variant: shown, then failing to display, answers false once.
    m.ShowInterstitialButton(failed.Callback());
    ads->notices.interstitial.displayFailed.Raise("inter-unit", AdError{},
                                                  FakeAdSdk::Info("inter-unit"));
    // A hidden notice following the display failure finds the request already answered, so no true
    // may come after the false.
    ads->notices.interstitial.hidden.Raise("inter-unit", FakeAdSdk::Info("inter-unit"));
    EXPECT_EQ(failed.got, std::vector<bool>{false});
    EXPECT_EQ(shown.got.size() + refused.got.size(), 2u);
}

TEST_F(AdsManagerTest, NoticesStopReachingADestroyedService) {
    ApplovinMaxManager& m = Started();
    engine.Destroy(&m.GetObject());
    // The object is gone after the next frame, and its listeners have to go with it: the SDK
    // outlives the service and would otherwise call into a destroyed component.
    Frame();
    EXPECT_EQ(ads->notices.interstitial.hidden.Count(), 0u);
    ads->notices.rewardReceived.Raise("u", AdReward{}, FakeAdSdk::Info("u"));
    // The social SDK still holds the callback it was given at activation, so that callback may not
    // depend on the service being alive.
    social->NotifyFocus(false);  // the hide callback outlives the service safely
    EXPECT_TRUE(analytics->events.empty());
}

}  // namespace
}  // namespace hs::game
