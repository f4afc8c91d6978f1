/*
 * Keeps one paused flag in step with the engine clock and the input gate. Poll turns the frame's
 * keys, pad button and focus loss into Pause or Resume, and both go through Set, which applies the
 * state and then tells the listeners.
 */
#include "engine/platform/pause.h"

#include <memory>

#include "engine/core/engine.h"
#include "engine/input/input.h"

namespace hs {

PauseService::PauseService(Engine& engine) : engine_(engine) {}

// Going away while paused would leave the clock stopped and the input gated, so the pause is ended
// first.
PauseService::~PauseService() {
    if (paused_) Set(false);
}

bool PauseService::Pause() {
    if (!paused_ && (!canPause_ || canPause_())) Set(true);
    return paused_;
}

void PauseService::Resume() {
    if (paused_) Set(false);
}

void PauseService::Poll(const Input& input, bool focusLost) {
    static const int kEscape = Input::ScancodeFromName("escape").value_or(-1);
    static const int kP = Input::ScancodeFromName("p").value_or(-1);
    // Set gates the input during a pause, so an ordinary read could miss the press that should end
    // it.
    bool toggle = input.KeyDownUngated(kEscape) || input.KeyDownUngated(kP) ||
                  input.PadButtonDownUngated(PadButton::Start);
    if (toggle && paused_)
        Resume();
    else if (toggle || focusLost)
        Pause();
}

void PauseService::Set(bool paused) {
    paused_ = paused;
    engine_.GetClock().SetPaused(paused);
    if (auto* input = engine_.GetService<Input>()) input->SetGated(paused);
    // A listener may add another; index so the walk survives it.
    for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i](paused);
}

PauseService& InstallPause(Engine& engine) {
    return engine.SetService(std::make_unique<PauseService>(engine));
}

}  // namespace hs
