/*
 * Simulates an ad network from timers and a queue of notices. Calls from the game or the overlay
 * change the slots, banners and showing_ at once, while the matching notices wait for LateFrame.
 * LateFrame advances the timers, delivers the queue, rebuilds view_ and hands it to the presenter,
 * in that order. At most one full-screen ad is up at a time, held in showing_, and showing it uses
 * up the loaded slot. Nothing here locks, so calls must come from the thread that runs LateFrame.
 */
#include "engine/platform/local_ad_network.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/platform/house_ad_overlays.h"
#include "engine/ui/ui_system.h"

namespace hs {

namespace {

constexpr int kNoFill = 204;
constexpr int kAnotherAdShowing = -23;
constexpr int kNotReady = -24;

const char* FormatName(bool interstitial) {
    return interstitial ? "INTER" : "REWARDED";
}

}  // namespace

LocalAdNetwork::LocalAdNetwork(Engine& engine, LocalAdNetworkSettings settings)
    : engine_(engine), settings_(std::move(settings)) {}

LocalAdNetwork::~LocalAdNetwork() {
    // The engine must not call LateFrame on a destroyed object. Notices still queued are dropped
    // undelivered.
    engine_.RemoveSystem(this);
}

void LocalAdNetwork::InitializeSdk() {
    if (sdkKey_.empty())
        LogWarn("ads: no SDK key is configured; the local network serves house ads anyway");
    // A repeated call raises no second notice. Loads and shows do not look at this flag.
    if (initialized_) return;
    initialized_ = true;
    Post([this] { notices.sdkInitialized.Raise(); });
}

// --- banner ---------------------------------------------------------------------------------

void LocalAdNetwork::CreateBanner(const std::string& adUnitId, BannerPosition position) {
    // Creating the same unit again moves the banner and gives it a new creative, but keeps its
    // colour, its timer and whether it is shown.
    Banner& banner = banners_[adUnitId];
    banner.position = position;
    banner.info = {.adUnitIdentifier = adUnitId,
                   .networkName = settings_.networkName,
                   .placement = "BANNER",
                   .creativeIdentifier = fmt::format("house-banner-{}", ++served_),
                   .revenue = settings_.bannerRevenue};
}

void LocalAdNetwork::SetBannerBackgroundColor(const std::string& adUnitId, glm::vec4 color) {
    auto it = banners_.find(adUnitId);
    if (it == banners_.end()) {
        LogWarn("ads: background colour for a banner that was never created");
        return;
    }
    it->second.color = color;
}

void LocalAdNetwork::ShowBanner(const std::string& adUnitId) {
    auto it = banners_.find(adUnitId);
    if (it == banners_.end()) {
        LogWarn("ads: show for a banner that was never created");
        return;
    }
    // A repeated show while visible must not pay a second impression; hiding and showing again
    // does pay one.
    if (it->second.shown) return;
    it->second.shown = true;
    BannerImpression(adUnitId, it->second);
}

void LocalAdNetwork::HideBanner(const std::string& adUnitId) {
    auto it = banners_.find(adUnitId);
    // The entry stays, so ShowBanner can bring the banner back without another CreateBanner.
    if (it != banners_.end()) it->second.shown = false;
}

void LocalAdNetwork::BannerImpression(const std::string& unit, Banner& banner) {
    // Restarts from zero and drops any excess: with a refresh of 10 s, a timer at 10.3 loses the
    // 0.3. One long frame therefore pays one impression and not several.
    banner.sinceImpression = 0;
    // The info is copied because CreateBanner may replace it before the notice goes out.
    Post([this, unit, info = banner.info] { notices.bannerRevenuePaid.Raise(unit, info); });
}

void LocalAdNetwork::AdvanceBanners(float dt) {
    for (auto& [unit, banner] : banners_) {
        if (!banner.shown) continue;
        banner.sinceImpression += dt;
        if (banner.sinceImpression >= settings_.bannerRefreshSeconds)
            BannerImpression(unit, banner);
    }
}

// --- full-screen ads ------------------------------------------------------------------------

bool LocalAdNetwork::IsInterstitialReady(const std::string& adUnitId) const {
    // Looks up without inserting, so asking about an unknown unit creates no slot.
    auto it = interstitials_.find(adUnitId);
    return it != interstitials_.end() && it->second.ready;
}

bool LocalAdNetwork::IsRewardedAdReady(const std::string& adUnitId) const {
    auto it = rewarded_.find(adUnitId);
    return it != rewarded_.end() && it->second.ready;
}

void LocalAdNetwork::ShowInterstitial(const std::string& adUnitId) {
    Show(Kind::Interstitial, adUnitId);
}
void LocalAdNetwork::ShowRewardedAd(const std::string& adUnitId) {
    Show(Kind::Rewarded, adUnitId);
}

void LocalAdNetwork::Load(std::map<std::string, Slot>& slots, const std::string& unit) {
    Slot& slot = slots[unit];
    // One load at a time per unit; a loaded ad stays until shown.
    if (slot.loading || slot.ready) return;
    slot.loading = true;
    // Even a load time of 0 finishes in a LateFrame and not inside this call.
    slot.loadLeft = settings_.loadSeconds;
}

// Takes the next serving number, which banners share, so call it only when an ad is really put up.
// The load and failure notices build their own info, without a creative or revenue.
AdInfo LocalAdNetwork::MakeInfo(Kind kind, const std::string& unit) {
    const bool inter = kind == Kind::Interstitial;
    return {.adUnitIdentifier = unit,
            .networkName = settings_.networkName,
            .placement = FormatName(inter),
            .creativeIdentifier =
                fmt::format("house-{}-{}", inter ? "interstitial" : "rewarded", ++served_),
            .revenue = inter ? settings_.interstitialRevenue : settings_.rewardedRevenue};
}

void LocalAdNetwork::Show(Kind kind, const std::string& unit) {
    auto& slots = kind == Kind::Interstitial ? interstitials_ : rewarded_;
    // An unknown unit gets an empty slot here, which is not ready and so ends in the "Ad not
    // ready" error.
    Slot& slot = slots[unit];
    AdInfo info{.adUnitIdentifier = unit,
                .networkName = settings_.networkName,
                .placement = FormatName(kind == Kind::Interstitial)};
    // If both reasons apply, the ad already showing is the one reported. A refused show leaves a
    // ready slot ready, so the same ad can be shown later.
    if (showing_ || !slot.ready) {
        AdError error = showing_ ? AdError{kAnotherAdShowing, "Another ad is showing"}
                                 : AdError{kNotReady, "Ad not ready"};
        Post([this, kind, unit, error, info] {
            NoticesOf(kind).displayFailed.Raise(unit, error, info);
        });
        return;
    }
    // The slot is free from here on, so the next ad can start loading while this one is still up.
    slot.ready = false;
    showing_ = Showing{.kind = kind, .unit = unit, .info = MakeInfo(kind, unit)};
    // One queued notice raises both, so displayed comes before revenuePaid with nothing in
    // between. It carries a copy of the info, as showing_ may be gone by then.
    Post([this, kind, unit, shown = showing_->info] {
        NoticesOf(kind).displayed.Raise(unit, shown);
        NoticesOf(kind).revenuePaid.Raise(unit, shown);
    });
}

void LocalAdNetwork::AdvanceLoads(Kind kind, float dt) {
    for (auto& entry : kind == Kind::Interstitial ? interstitials_ : rewarded_) {
        // A named reference, not a structured binding: the lambdas below capture it.
        const auto& unit = entry.first;
        auto& slot = entry.second;
        if (!slot.loading) continue;
        slot.loadLeft -= dt;
        if (slot.loadLeft > 0) continue;
        slot.loading = false;
        // The fill switch is read when the load ends, so turning it off also fails loads under
        // way. At a fillRate of 0.25 a draw of 0.1 fills and 0.6 does not; at 1 or more no number
        // is drawn, which leaves the engine's random sequence untouched.
        const bool filled = settings_.fill && (settings_.fillRate >= 1.0f ||
                                               engine_.GetRandom().Value() < settings_.fillRate);
        // After a failed load the slot is neither loading nor ready, so a new Load on it is
        // accepted.
        slot.ready = filled;
        if (filled) {
            AdInfo info{.adUnitIdentifier = unit,
                        .networkName = settings_.networkName,
                        .placement = FormatName(kind == Kind::Interstitial)};
            Post([this, kind, unit = unit, info] { NoticesOf(kind).loaded.Raise(unit, info); });
        } else {
            Post([this, kind, unit = unit] {
                NoticesOf(kind).loadFailed.Raise(unit, AdError{kNoFill, "No fill"});
            });
        }
    }
}

void LocalAdNetwork::AdvanceShowing(float dt) {
    if (!showing_) return;
    showing_->elapsed += dt;
    // Only a rewarded video ends by itself. An interstitial just gathers time towards its close
    // delay and stays until closed.
    if (showing_->kind == Kind::Rewarded && showing_->elapsed >= settings_.rewardedSeconds)
        Finish(true);
}

// Needs an ad in showing_; the callers check that first.
void LocalAdNetwork::Finish(bool rewarded) {
    Showing done = std::move(*showing_);
    // Cleared before the notices go out, so a handler of either one can show the next ad.
    showing_.reset();
    if (rewarded) {
        // Queued ahead of the hidden notice, so a game that acts on hidden already knows whether
        // the reward came.
        AdReward reward{settings_.rewardLabel, settings_.rewardAmount};
        Post([this, done, reward] { notices.rewardReceived.Raise(done.unit, reward, done.info); });
    }
    Post([this, done] { NoticesOf(done.kind).hidden.Raise(done.unit, done.info); });
}

void LocalAdNetwork::PressClose() {
    if (!showing_) return;
    // The wait is enforced here as well as in the view, since the handler can be called by name
    // without the button being visible.
    if (showing_->kind == Kind::Interstitial &&
        showing_->elapsed < settings_.interstitialCloseDelay)
        return;
    Finish(false);
}

void LocalAdNetwork::PressAd() {
    if (!showing_) return;
    // The ad stays up after a click, and further presses each post another notice.
    Post([this, kind = showing_->kind, unit = showing_->unit, info = showing_->info] {
        NoticesOf(kind).clicked.Raise(unit, info);
    });
}

bool LocalAdNetwork::CompleteRewardedVideo() {
    if (!showing_ || showing_->kind != Kind::Rewarded) return false;
    Finish(true);
    return true;
}

bool LocalAdNetwork::CloseRewardedVideo() {
    if (!showing_ || showing_->kind != Kind::Rewarded) return false;
    Finish(false);
    return true;
}

bool LocalAdNetwork::CloseInterstitial() {
    if (!showing_ || showing_->kind != Kind::Interstitial) return false;
    Finish(false);
    return true;
}

// --- frame ----------------------------------------------------------------------------------

void LocalAdNetwork::LateFrame(float) {
    // Unscaled time is taken from the clock, and the parameter is ignored. The timers run before
    // the queue is emptied, so a load that ends in this frame is also announced in it.
    const float dt = engine_.GetClock().UnscaledDeltaTime();
    AdvanceLoads(Kind::Interstitial, dt);
    AdvanceLoads(Kind::Rewarded, dt);
    AdvanceShowing(dt);
    AdvanceBanners(dt);
    // Only what is queued now: notices posted by handlers go out next frame, as they would
    // from a real SDK, and a handler that reloads on every notice cannot spin here.
    auto due = std::move(queued_);
    // A moved-from vector has unspecified contents, so it is emptied before handlers post into it.
    queued_.clear();
    for (auto& notice : due) notice();
    // Comes after the handlers, so an ad that one of them shows is drawn in this same frame,
    // though its displayed notice waits for the next.
    UpdateView();
    // The overlays come with the UI: a bare engine (unit tests) shows nothing.
    if (!presenter_ && autoPresenter_ && engine_.GetService<UiSystem>())
        presenter_ = std::make_unique<HouseAdOverlays>(engine_);
    if (presenter_) presenter_->Present(view_);
}

void LocalAdNetwork::UpdateView() {
    view_.bannerVisible = false;
    // The view has room for one banner: if several are shown, the first by ad unit id wins.
    for (auto& [unit, banner] : banners_) {
        if (!banner.shown) continue;
        view_.bannerVisible = true;
        view_.bannerPosition = banner.position;
        view_.bannerColor = banner.color;
        view_.bannerCreative = banner.info.creativeIdentifier;
        break;
    }
    if (!showing_) {
        view_.fullscreen = HouseAdView::Fullscreen::None;
        view_.creative.clear();
        view_.secondsLeft = 0;
        view_.canClose = false;
        return;
    }
    const bool inter = showing_->kind == Kind::Interstitial;
    const float length = inter ? settings_.interstitialCloseDelay : settings_.rewardedSeconds;
    view_.fullscreen =
        inter ? HouseAdView::Fullscreen::Interstitial : HouseAdView::Fullscreen::Rewarded;
    view_.creative = showing_->info.creativeIdentifier;
    // An interstitial can stay up past its delay: 7 s elapsed with a delay of 5 gives 0 and not
    // -2.
    view_.secondsLeft = std::max(0.0f, length - showing_->elapsed);
    // Agrees with the test in PressClose, so the button appears in the first view in which a press
    // would work.
    view_.canClose = !inter || view_.secondsLeft <= 0.0f;
}

// --- console --------------------------------------------------------------------------------

std::string LocalAdNetwork::ConsoleCommand(std::string_view command) {
    // Commands are matched whole and exactly; extra spaces or capitals lead to the error reply.
    if (command == "fill on" || command == "fill off") {
        SetFill(command == "fill on");
        return std::string(command);
    }
    if (command == "reward complete")
        return CompleteRewardedVideo() ? "rewarded video completed"
                                       : "error: no rewarded video is showing";
    if (command == "reward close")
        return CloseRewardedVideo() ? "rewarded video closed"
                                    : "error: no rewarded video is showing";
    if (command == "inter close")
        return CloseInterstitial() ? "interstitial closed" : "error: no interstitial is showing";
    if (command == "status") {
        // Taken from the view of the last LateFrame, so an ad shown since then still reads as
        // "none", while the ready counts below come straight from the slots.
        const char* shown = view_.fullscreen == HouseAdView::Fullscreen::Interstitial
                                ? "interstitial"
                            : view_.fullscreen == HouseAdView::Fullscreen::Rewarded ? "rewarded"
                                                                                    : "none";
        int readyInter = 0, readyRewarded = 0;
        for (auto& [unit, slot] : interstitials_) readyInter += slot.ready;
        for (auto& [unit, slot] : rewarded_) readyRewarded += slot.ready;
        return fmt::format("fill {} showing {} ready interstitial {} rewarded {} banner {}",
                           settings_.fill ? "on" : "off", shown, readyInter, readyRewarded,
                           view_.bannerVisible ? "shown" : "hidden");
    }
    return "error: expected fill on|off, reward complete|close, inter close or status";
}

}  // namespace hs
