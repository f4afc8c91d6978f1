#include "engine/platform/social_sdk.h"

namespace hs {

void LocalSocialSdk::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHide) {
    initialized_ = !failInit_;
    // A failed start-up keeps no hide callback: the SDK never got far enough to watch the window.
    if (initialized_) onHide_ = std::move(onHide);
    if (onInitComplete) onInitComplete();
}

void LocalSocialSdk::NotifyFocus(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    if (onHide_) onHide_(focused);
}

}  // namespace hs
