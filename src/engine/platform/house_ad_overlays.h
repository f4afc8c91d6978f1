#pragma once
// The local ad network's on-screen ads, built as UI objects in code: a top canvas above every
// other (so a full-screen ad takes the pointer from everything beneath), the banner at its
// anchor, and the full-screen card of an interstitial or a rewarded video with its countdown
// and close button. The objects live in the persistent scene, so ads survive scene changes.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/platform/local_ad_network.h"

namespace hs {

class Text;

/// The overlay's buttons call these; bound by name like any UI handler, so the automation
/// console can press them ("HouseAdScreen.Close").
class HouseAdScreen : public Component {
    HS_COMPONENT(HouseAdScreen)
public:
    void Handlers(HandlerTable& table) override;
    /// The close button.
    void Close();
    /// A click on the ad card.
    void Click();

private:
    LocalAdNetwork* Network() const;
};

/// Draws a LocalAdNetwork's view with UI objects.
class HouseAdOverlays final : public HouseAdPresenter {
public:
    /// Sort order of the overlay canvas: above every canvas of the game.
    static constexpr int kSortOrder = 30000;

    /// The banner's height in reference canvas units; its band is kept free for it.
    static constexpr float kBannerHeight = 120.0f;

    explicit HouseAdOverlays(Engine& engine);
    ~HouseAdOverlays() override;
    void Present(const HouseAdView& view) override;
    /// The overlay's root object (nullptr before the first Present).
    Object* Root() const { return root_.Get(); }

private:
    void Build();
    void ReserveBand(float anchorY);

    Engine& engine_;
    Ref<Object> root_, banner_, fullscreen_, closeButton_;
    Ref<Text> bannerText_, title_, body_, countdown_, closeLabel_;
    std::string bannerCreative_;  // what the banner text was made for
    bool bannerMade_ = false;
};

/// Every sales line a house creative may show.
std::vector<std::string> HouseAdTitles();
/// What the banner reads for a sales line.
std::string HouseAdBannerText(const std::string& title);
/// The sales line of a house creative ("house-rewarded-3" and the like).
const char* HouseAdTitle(const std::string& creative);

}  // namespace hs
