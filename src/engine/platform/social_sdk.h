#pragma once
// The seam between the game and a social SDK (start-up and app activation only), and the local
// one: it starts at once and its hide callback follows the window losing and regaining focus
// (the app loop calls NotifyFocus; a minimized window counts as unfocused).
#include <functional>

namespace hs {

/// A social SDK as the game uses it.
class SocialSdk {
public:
    virtual ~SocialSdk() = default;
    virtual bool IsInitialized() const = 0;
    /// Starts the SDK; onInitComplete runs when done, onHide whenever the game is hidden
    /// (false) or shown again (true).
    virtual void Init(std::function<void()> onInitComplete,
                      std::function<void(bool isGameShown)> onHide) = 0;
    /// Reports the app as activated.
    virtual void ActivateApp() = 0;
};

/// The local social SDK.
class LocalSocialSdk final : public SocialSdk {
public:
    /// failInit: the start-up fails (for tests of that path).
    explicit LocalSocialSdk(bool failInit = false) : failInit_(failInit) {}

    bool IsInitialized() const override { return initialized_; }
    void Init(std::function<void()> onInitComplete,
              std::function<void(bool isGameShown)> onHide) override;
    void ActivateApp() override { ++activations_; }

    /// The window gained (true) or lost (false) focus, or was minimized (false). Repeats of the
    /// same state are ignored, so the hide callback sees each change once.
    void NotifyFocus(bool focused);
    /// Times the app was activated.
    int Activations() const { return activations_; }

private:
    bool failInit_ = false;
    bool initialized_ = false;
    bool focused_ = true;
    int activations_ = 0;
    std::function<void(bool)> onHide_;
};

}  // namespace hs
