#pragma once
// The desktop window and its GL context (SDL2). OpenGL ES 3.0 is asked for first; where the
// driver lacks it a desktop GL 3.3 core context runs the same shaders with another #version
// line. The event pump feeds an Input and reports what the app loop must react to.
// Nothing else in the engine needs a window: headless runs simply never create one.

#include <chrono>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/result.h"

namespace hs {

class Input;

/// How to open the window.
struct WindowDesc {
    std::string title = "Hopscape";  ///< title bar text
    int width = 1280;                ///< client width in window pixels
    int height = 720;                ///< client height in window pixels
    bool resizable = true;           ///< user may resize
    bool highDpi = true;             ///< full-resolution drawable on high-DPI screens
    bool fullscreen = false;         ///< start in desktop fullscreen
    bool vsync = true;               ///< sync swaps to the display where the driver can
    bool hidden = false;             ///< do not show (tools rendering off-screen)
    bool allowDesktopGl = true;      ///< fall back to GL 3.3 core when ES 3.0 is missing
    bool forceDesktopGl = false;     ///< skip ES (tools use it to check the fallback path)
    int msaaSamples = 4;             ///< multisampling; retried without when refused
    bool msaaOnSoftwareGl = false;   ///< keep multisampling on a CPU rasterizer (costly there)
};

/// Which GL the context speaks.
enum class GlFlavor { Es30, Desktop33 };

/// A finger beyond the one SDL turns into the mouse pointer went down, moved or lifted.
struct TouchChange {
    int id = 1;             ///< 1 and up, reused once lifted (the pointer is 0)
    glm::vec2 position{0};  ///< window pixels
    bool down = true;       ///< false: lifted
};

/// What happened during one PumpEvents.
struct WindowEvents {
    bool quitRequested = false;        ///< close button, Alt+F4 or the OS asked to quit
    bool resized = false;              ///< size or drawable size changed
    bool minimized = false;            ///< went to the task bar (pause the clock)
    bool restored = false;             ///< came back from minimized
    bool focusGained = false;          ///< keyboard focus arrived
    bool focusLost = false;            ///< keyboard focus left
    std::vector<TouchChange> touches;  ///< extra fingers, in the order they happened
};

/// An SDL window with a current GL context; game-pads are opened and closed as they come and go.
class Window {
public:
    /// Opens the window and makes its context current. Fails with SDL's reason.
    static Result<std::unique_ptr<Window>> Create(const WindowDesc& desc);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Handles all pending events: feeds `input`, toggles fullscreen on F11 and Alt+Enter,
    /// opens and closes game-pads. Call after input.BeginFrame().
    const WindowEvents& PumpEvents(Input& input);
    /// Events of the last PumpEvents.
    const WindowEvents& Events() const { return events_; }
    /// Shows the frame drawn since the last swap.
    void SwapBuffers();

    /// Client size in window pixels (pointer coordinates use these).
    glm::ivec2 Size() const;
    /// Drawable size in framebuffer pixels (viewport and canvas use these).
    glm::ivec2 DrawableSize() const;
    /// Framebuffer pixels per window pixel (above 1 on high-DPI screens).
    float PixelScale() const;
    /// Edges of the drawable the system keeps (notches, rounded corners), framebuffer pixels.
    /// A desktop window has none; SDL 2 offers no query, so this reports zero everywhere here.
    glm::vec4 SafeInsets() const { return glm::vec4(0.0f); }
    /// True while minimized.
    bool IsMinimized() const { return minimized_; }
    /// True while in fullscreen.
    bool IsFullscreen() const;
    /// Switches between desktop fullscreen and windowed.
    void SetFullscreen(bool on);
    /// GL dialect of the context.
    GlFlavor Flavor() const { return flavor_; }
    /// True when swaps wait for the display.
    bool HasVsync() const { return vsync_; }

private:
    struct Pads;
    Window() = default;
    void HandleKey(const void* sdlEvent, Input& input);
    void HandleFinger(const void* sdlEvent);

    void* window_ = nullptr;   // SDL_Window
    void* context_ = nullptr;  // SDL_GLContext
    GlFlavor flavor_ = GlFlavor::Es30;
    bool vsync_ = false;
    bool minimized_ = false;
    // Swaps still to look for a CPU rasteriser's threads after (they are named as they start).
    int rasterThreadLooks_ = 0;
    WindowEvents events_;
    // The finger SDL turns into the mouse (one going down while no finger is the mouse), and the
    // others with the id each was given.
    std::optional<int64_t> pointerFinger_;
    std::vector<std::pair<int64_t, int>> fingers_;
    std::shared_ptr<Pads> pads_;  // shared only with weak rumble sinks
};

/// Sleeps so frames start no faster than a target rate. Uses a steady clock; a frame that
/// overran does not make the next ones hurry (no catch-up bursts).
class FrameLimiter {
public:
    using Clock = std::chrono::steady_clock;
    /// Limits to `fps` frames per second; 0 or less disables the limit.
    explicit FrameLimiter(double fps = 60.0) { SetTargetFps(fps); }
    /// Changes the target rate.
    void SetTargetFps(double fps);
    /// Waits until the next frame is due and returns the time since the previous call.
    double WaitForNextFrame();
    /// How long to sleep when a frame ends at `now`; pure, for tests.
    Clock::duration SleepNeeded(Clock::time_point now) const;
    /// Schedules the next frame after one that ended at `now`; pure, for tests.
    void Advance(Clock::time_point now);

private:
    Clock::duration period_{};
    Clock::time_point next_{};
    Clock::time_point last_{};
    bool started_ = false;
};

}  // namespace hs
