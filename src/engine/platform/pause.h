#pragma once
// The engine's pause: the clock stands still (no game time, physics, routines or game-time
// tweens) and play input is gated, while the UI keeps working for a menu over the game. The game
// keeps its own play flag; it says when a pause may start and shows its card on a change.
//
// What starts and ends a pause, read once per frame before the UI and the engine frame:
// | this frame                          | running          | paused          |
// | Esc, P or a pad's Start went down    | pause            | resume          |
// | the window lost focus                | pause            | stays paused    |
// | Pause() / Resume() from code         | pause / nothing  | nothing / resume |
// A pause starts only while CanPause() says so (during play); a resume always works.
#include <functional>
#include <vector>

namespace hs {

class Engine;
class Input;

/// Pauses and resumes the game for an engine (a service).
class PauseService {
public:
    explicit PauseService(Engine& engine);
    ~PauseService();
    PauseService(const PauseService&) = delete;
    PauseService& operator=(const PauseService&) = delete;

    bool Paused() const { return paused_; }
    /// Pauses when allowed; true when the game is paused afterwards.
    bool Pause();
    /// Ends a pause.
    void Resume();
    /// Reads the pause keys and buttons of this frame, and the window's focus loss.
    void Poll(const Input& input, bool focusLost = false);
    /// Whether a pause may start now; unset: always.
    void SetCanPause(std::function<bool()> canPause) { canPause_ = std::move(canPause); }
    /// Called with the new state on every change.
    void AddListener(std::function<void(bool paused)> listener) {
        listeners_.push_back(std::move(listener));
    }

private:
    void Set(bool paused);
    Engine& engine_;
    bool paused_ = false;
    std::function<bool()> canPause_;
    std::vector<std::function<void(bool)>> listeners_;
};

/// Adds the pause service to an engine.
PauseService& InstallPause(Engine& engine);

}  // namespace hs
