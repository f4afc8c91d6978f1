/*
 * Draws the local network's ads with UI objects that Build makes once, on the first Present; each
 * Present then copies the HouseAdView into them. A press travels the other way: a button calls
 * HouseAdScreen by handler name, which passes it to the LocalAdNetwork, and its effect returns in
 * a later view. The rules about rewards and waiting times live in the network, so nothing here
 * decides when an ad ends. Showing a banner also tells the UiSystem which edge to keep free.
 */
#include "engine/platform/house_ad_overlays.h"

#include <fmt/format.h>

#include <cmath>
#include <functional>

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "engine/ui/ui_system.h"

namespace hs {

namespace {

// The house ads promote the game's own features.
constexpr const char* kTitles[] = {
    "New skins in the shop: run in style!",
    "Spin the lucky wheel for free coins",
    "Replay any stage you reached from Levels",
};

// Gives the position as fractions of the parent, with x growing to the right and y upwards, so
// TopRight is {1, 1}. ReserveBand relies on y being exactly 0, 0.5 or 1.
glm::vec2 Anchor(BannerPosition p) {
    switch (p) {
        case BannerPosition::TopLeft:
            return {0.0f, 1.0f};
        case BannerPosition::TopCenter:
            return {0.5f, 1.0f};
        case BannerPosition::TopRight:
            return {1.0f, 1.0f};
        case BannerPosition::Centered:
            return {0.5f, 0.5f};
        case BannerPosition::CenterLeft:
            return {0.0f, 0.5f};
        case BannerPosition::CenterRight:
            return {1.0f, 0.5f};
        case BannerPosition::BottomLeft:
            return {0.0f, 0.0f};
        case BannerPosition::BottomCenter:
            return {0.5f, 0.0f};
        case BannerPosition::BottomRight:
            return {1.0f, 0.0f};
    }
    // Reached only by a value outside the listed positions; it falls back to the top centre, the
    // view's own default.
    return {0.5f, 1.0f};
}

// The defaults centre a 100 by 100 box in its parent, so callers name only the fields that differ.
struct Place {
    glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, position{0.0f}, size{100.0f};
};

Object* MakeRect(Engine& engine, const char* name, Object* parent, const Place& p) {
    Object* o = engine.CreateObject(name, parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = p.anchorMin, rt->anchorMax = p.anchorMax, rt->pivot = p.pivot;
    rt->anchoredPosition = p.position, rt->sizeDelta = p.size;
    return o;
}

// With blocks false the image takes no pointer presses, and they reach whatever lies beneath it.
Image* MakeImage(Object* o, glm::vec4 color, std::string sprite = "", float radius = 0.0f,
                 bool blocks = true) {
    auto* image = o->AddComponent<Image>();
    image->color = color, image->sprite = std::move(sprite), image->cornerRadius = radius;
    image->raycastTarget = blocks;
    return image;
}

Text* MakeText(Engine& engine, const char* name, Object* parent, const Place& p, float size,
               glm::vec4 color, bool bold = false) {
    auto* text = MakeRect(engine, name, parent, p)->AddComponent<Text>();
    text->fontSize = size, text->color = color, text->bold = bold;
    return text;
}

// The handler is the bare name: "Close" becomes "HouseAdScreen.Close". It must match a name added
// in HouseAdScreen::Handlers, and the target must be the object carrying that component; the
// compiler checks neither.
void BindClick(Object* o, Object* target, const char* handler) {
    auto* button = o->AddComponent<Button>();
    button->playClickSound = false;  // an ad, not a game button
    button->onClick.push_back(
        {.target = Ref<Object>(target), .method = std::string("HouseAdScreen.") + handler});
}

// Anchors on opposite corners with no extra size make the rectangle follow its parent's size.
const Place kStretch{.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}};

}  // namespace

std::string HouseAdBannerText(const std::string& title) {
    return fmt::format("Ad  |  {}", title);
}

std::vector<std::string> HouseAdTitles() {
    return {std::begin(kTitles), std::end(kTitles)};
}

// The line is derived from the id, so a creative keeps its line for the whole run without storing
// a choice: a hash of 7 gives 7 % 3 = 1, the second line. std::hash differs between standard
// libraries, so do not count on a certain id giving a certain line.
const char* HouseAdTitle(const std::string& creative) {
    return kTitles[std::hash<std::string>{}(creative) % std::size(kTitles)];
}

// --- HouseAdScreen ----------------------------------------------------------------------------

void HouseAdScreen::Handlers(HandlerTable& table) {
    table.Add("Close", [this] { Close(); });
    table.Add("Click", [this] { Click(); });
}

// Null when there is no ad service or when it is some other AdSdk; the buttons then do nothing.
LocalAdNetwork* HouseAdScreen::Network() const {
    return dynamic_cast<LocalAdNetwork*>(GetEngine().GetService<AdSdk>());
}

void HouseAdScreen::Close() {
    if (auto* network = Network()) network->PressClose();
}

void HouseAdScreen::Click() {
    if (auto* network = Network()) network->PressAd();
}

// --- HouseAdOverlays --------------------------------------------------------------------------

HouseAdOverlays::HouseAdOverlays(Engine& engine) : engine_(engine) {
    // Reserved before the first banner shows, so nothing moves when it appears.
    ReserveBand(1.0f);
}

void HouseAdOverlays::ReserveBand(float anchorY) {
    auto* ui = engine_.GetService<UiSystem>();
    if (!ui) return;
    // A banner in the middle of the screen (no game asks for one) reserves nothing.
    float height = anchorY == 0.5f ? 0.0f : kBannerHeight;
    // Anchor y 1 reserves 120 units at the top and y 0 the same at the bottom. The exact
    // comparison with 0.5 works because Anchor returns that very constant.
    ui->SetReservedBand({.top = anchorY > 0.5f, .height = height});
}

HouseAdOverlays::~HouseAdOverlays() {
    // The reference reads as null if something else has already destroyed the root, so it is not
    // destroyed twice.
    if (Object* root = root_.Get()) engine_.Destroy(root);
}

// Makes one root with two branches, the banner and the full-screen sheet, which Present switches
// on and off separately. The root carries HouseAdScreen, so it is the target of both buttons.
void HouseAdOverlays::Build() {
    Object* root = engine_.CreateObject("HouseAds");
    engine_.DontDestroyOnLoad(root);
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortOrder = kSortOrder;
    root->AddComponent<HouseAdScreen>();
    root_ = root;

    // The banner sits inside the safe rectangle, in the band the layout keeps free for it.
    Object* bannerArea = MakeRect(engine_, "BannerArea", root, kStretch);
    bannerArea->AddComponent<SafeArea>()->reserveBand = false;
    // The centred placement is provisional: Present sets the anchors and pivot whenever the banner
    // is visible.
    Object* banner = MakeRect(engine_, "Banner", bannerArea, {.size = {1000, kBannerHeight}});
    MakeImage(banner, glm::vec4(1.0f), "", 12.0f, /*blocks=*/false);
    bannerText_ = MakeText(engine_, "Text", banner, kStretch, 40, {0.1f, 0.1f, 0.15f, 1.0f}, true);
    // The new text object is still empty, so the remembered creative must not count as drawn; this
    // makes the next visible Present write the text even if the creative is the same.
    bannerMade_ = false;
    banner_ = banner;

    // A dim sheet over the whole screen takes every press meant for the game beneath.
    Object* sheet = MakeRect(engine_, "Fullscreen", root, kStretch);
    MakeImage(sheet, {0.02f, 0.02f, 0.05f, 0.92f});
    // The card and the close button sit in the safe rectangle (the card shrinks to fit a phone
    // held upright); the close button stays out of the banner's band like every control.
    sheet->AddComponent<SafeArea>()->minSize = {1240.0f, 920.0f};
    // On a sheet of the minimum 1240 by 920 the centred card leaves 20 units at each side and 140
    // above. The close button takes 20 + 110 = 130 units from the top, so the two do not overlap;
    // keep that in mind when changing any of these sizes.
    Object* card = MakeRect(engine_, "Card", sheet, {.size = {1200, 640}});
    MakeImage(card, {0.98f, 0.76f, 0.18f, 1.0f}, "panel", 36.0f);
    BindClick(card, root, "Click");
    MakeText(engine_, "AdLabel", card,
             {.anchorMin = {0, 1},
              .anchorMax = {0, 1},
              .pivot = {0, 1},
              .position = {24, -20},
              .size = {120, 50}},
             32, {0.2f, 0.2f, 0.2f, 1.0f}, true)
        ->text = "Ad";
    // Room for a sales line of two lines: the longest ones wrap on a 4:3 screen.
    title_ = MakeText(engine_, "Title", card, {.position = {0, 150}, .size = {1100, 200}}, 56,
                      {0.1f, 0.1f, 0.2f, 1}, true);
    body_ = MakeText(engine_, "Body", card, {.position = {0, -10}, .size = {1100, 160}}, 48,
                     {0.15f, 0.15f, 0.25f, 1});
    countdown_ = MakeText(engine_, "Countdown", card, {.position = {0, -200}, .size = {1100, 90}},
                          44, {0.1f, 0.1f, 0.2f, 1});
    // A child of the sheet and not of the card, so closing does not also count as a click on the
    // ad. Anchor and pivot share the top right corner, and the offset moves the button 20 units in
    // from both edges.
    Object* close = MakeRect(engine_, "Close", sheet,
                             {.anchorMin = {1, 1},
                              .anchorMax = {1, 1},
                              .pivot = {1, 1},
                              .position = {-20, -20},
                              .size = {420, 110}});
    MakeImage(close, {1, 1, 1, 0.95f}, "", 55.0f);
    BindClick(close, root, "Close");
    closeLabel_ = MakeText(engine_, "Label", close, kStretch, 40, {0.1f, 0.1f, 0.1f, 1}, true);
    closeLabel_->wrap = false;  // "Skip (no reward)" reads as one line
    closeButton_ = close;
    fullscreen_ = sheet;
}

void HouseAdOverlays::Present(const HouseAdView& view) {
    if (!root_) Build();
    Object* banner = banner_.Get();
    Object* sheet = fullscreen_.Get();
    if (!banner || !sheet) return;  // someone destroyed the overlay; ads go on unseen

    banner->SetActive(view.bannerVisible);
    if (view.bannerVisible) {
        auto* rt = banner->GetComponent<RectTransform>();
        // With one point for both anchors and the pivot, and no offset, the banner's own edge or
        // corner lies flush with that of its area.
        rt->anchorMin = rt->anchorMax = rt->pivot = Anchor(view.bannerPosition);
        // Done only while the banner is visible: hiding it leaves the band reserved, so the layout
        // does not jump.
        ReserveBand(rt->anchorMin.y);
        banner->GetComponent<Image>()->color = view.bannerColor;
        // Shown every frame during play: the text is made once per creative.
        if (!bannerMade_ || bannerCreative_ != view.bannerCreative) {
            bannerText_->text = HouseAdBannerText(HouseAdTitle(view.bannerCreative));
            bannerCreative_ = view.bannerCreative;
            bannerMade_ = true;
        }
    }

    const bool rewarded = view.fullscreen == HouseAdView::Fullscreen::Rewarded;
    sheet->SetActive(view.fullscreen != HouseAdView::Fullscreen::None);
    // The card's texts keep their old values while hidden; they are written again before the next
    // ad is seen.
    if (view.fullscreen == HouseAdView::Fullscreen::None) return;
    // Rounded up, so 4.2 s left reads as 5, and 0 appears only once the time has run out.
    const int seconds = int(std::ceil(view.secondsLeft));
    title_->text = HouseAdTitle(view.creative);
    body_->text = rewarded ? "Watch to the end to earn your reward." : "A word from Hopscape.";
    // A rewarded video counts down throughout, although it can be closed from the start. An
    // interstitial drops the line once its close button appears.
    countdown_->text = rewarded        ? fmt::format("Reward in {} s", seconds)
                       : view.canClose ? std::string()
                                       : fmt::format("You can close this ad in {} s", seconds);
    closeButton_->SetActive(view.canClose);
    closeLabel_->text = rewarded ? "Skip (no reward)" : "Close  X";
}

}  // namespace hs
