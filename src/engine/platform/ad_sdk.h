#pragma once
// The seam between the game and an ad-mediation SDK: banner, interstitial and rewarded-video
// calls, and the notices the SDK raises back. The game installs one AdSdk as an engine service
// (LocalAdNetwork in the game, a scripted fake in tests). Every call and every notice happens on
// the main thread.
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ref.h"

namespace hs {

/// Where a banner is anchored on the screen.
enum class BannerPosition : int {
    TopLeft,
    TopCenter,
    TopRight,
    Centered,
    CenterLeft,
    CenterRight,
    BottomLeft,
    BottomCenter,
    BottomRight,
};

/// What a notice tells about the ad it concerns.
struct AdInfo {
    std::string adUnitIdentifier;    ///< the ad unit
    std::string networkName;         ///< the network that served it
    std::string placement;           ///< its placement (sent as the ad format)
    std::string creativeIdentifier;  ///< the creative shown
    double revenue = 0.0;            ///< revenue in USD
};

/// Why an ad failed to load or display.
struct AdError {
    int code = 0;         ///< the network's error code
    std::string message;  ///< the network's message
};

/// The reward a rewarded video grants.
struct AdReward {
    std::string label;  ///< reward name
    int amount = 0;     ///< reward amount
};

/// One kind of notice. Handlers are bound to an owner's life: a destroyed owner's handler is
/// dropped instead of called, so a notice never reaches a dead component.
template <class... Args>
class AdNotice {
public:
    using Handler = std::function<void(const Args&...)>;

    /// Adds a handler that lives as long as owner.
    void Subscribe(const Lifetime& owner, Handler handler) {
        handlers_.push_back({owner.Life(), std::move(handler)});
    }
    /// Removes every handler of owner.
    void Unsubscribe(const Lifetime& owner) {
        std::erase_if(handlers_, [&](const Entry& e) { return e.life.lock() == owner.Life(); });
    }
    /// Calls the live handlers in subscription order; handlers may subscribe or unsubscribe.
    void Raise(const Args&... args) {
        std::erase_if(handlers_, [](const Entry& e) { return !Live(e); });
        std::vector<Entry> now = handlers_;
        for (const Entry& e : now)
            if (Live(e)) e.handler(args...);
    }
    /// Live handlers.
    size_t Count() const {
        size_t n = 0;
        for (const Entry& e : handlers_) n += Live(e) ? 1 : 0;
        return n;
    }

private:
    struct Entry {
        std::weak_ptr<LifeToken> life;
        Handler handler;
    };
    static bool Live(const Entry& e) {
        auto token = e.life.lock();
        return token && token->alive;
    }
    std::vector<Entry> handlers_;
};

/// The notices of one full-screen ad kind (interstitial or rewarded video).
struct FullscreenAdNotices {
    AdNotice<std::string, AdInfo> loaded;                  ///< ready to show
    AdNotice<std::string, AdError> loadFailed;             ///< the load failed
    AdNotice<std::string, AdInfo> displayed;               ///< now on screen
    AdNotice<std::string, AdInfo> clicked;                 ///< the player clicked it
    AdNotice<std::string, AdInfo> hidden;                  ///< closed
    AdNotice<std::string, AdError, AdInfo> displayFailed;  ///< could not be shown
    AdNotice<std::string, AdInfo> revenuePaid;             ///< an impression was paid
};

/// Every notice an ad SDK raises.
struct AdNotices {
    AdNotice<> sdkInitialized;                               ///< the SDK finished starting
    FullscreenAdNotices interstitial;                        ///< interstitial notices
    FullscreenAdNotices rewarded;                            ///< rewarded-video notices
    AdNotice<std::string, AdReward, AdInfo> rewardReceived;  ///< a video's reward is earned
    AdNotice<std::string, AdInfo> bannerRevenuePaid;         ///< a banner impression was paid
};

/// An ad-mediation SDK as the game uses it.
class AdSdk {
public:
    virtual ~AdSdk() = default;

    /// The notices; subscribe here.
    AdNotices notices;

    /// Sets the SDK key (a secret: implementations never log it).
    virtual void SetSdkKey(const std::string& key) = 0;
    /// Starts the SDK; sdkInitialized follows.
    virtual void InitializeSdk() = 0;

    /// Creates a hidden banner for an ad unit.
    virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
    /// Sets the banner's background colour (RGBA 0..1).
    virtual void SetBannerBackgroundColor(const std::string& adUnitId, glm::vec4 color) = 0;
    virtual void ShowBanner(const std::string& adUnitId) = 0;
    virtual void HideBanner(const std::string& adUnitId) = 0;

    virtual void LoadInterstitial(const std::string& adUnitId) = 0;
    virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
    /// Shows a loaded interstitial; displayFailed follows when none is ready.
    virtual void ShowInterstitial(const std::string& adUnitId) = 0;

    virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
    virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
    /// Shows a loaded rewarded video; displayFailed follows when none is ready.
    virtual void ShowRewardedAd(const std::string& adUnitId) = 0;
};

}  // namespace hs
