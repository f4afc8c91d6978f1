/*
 * Opens the SDL window with its GL context, turns SDL's events into input state and per-frame
 * flags, and paces frames. Create walks a list of context attempts until one holds, and the other
 * Window methods work on the window and context it leaves behind. PumpEvents drains SDL's queue
 * into the given Input, passing keys to HandleKey and touches to HandleFinger. The open game-pads
 * sit in a shared Pads, so that a rumble sink can notice when the window is gone. FrameLimiter is
 * independent of the window and works on clock times alone.
 */
#include "engine/platform/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/input/input.h"
#include "engine/platform/raster_threads.h"

namespace hs {

// Window owns this through a shared_ptr while rumble sinks hold weak ones, so resetting it closes
// the pads. They stay in the order they were opened, and just the first one drives the game.
struct Window::Pads {
    std::vector<SDL_GameController*> open;
    const Input* boundInput = nullptr;  // compared only, never dereferenced

    // -1 stands for no pad: SDL's instance ids start at 0, so no pad event can match it.
    SDL_JoystickID FirstId() const {
        return open.empty() ? -1 : SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(open[0]));
    }
    ~Pads() {
        for (SDL_GameController* c : open) SDL_GameControllerClose(c);
    }
};

namespace {

// Non-zero also marks a window as open, which Create checks before it starts another.
Uint32 gSubsystems = 0;  // what Create initialised, so the destructor can undo just that

struct ContextAttempt {
    GlFlavor flavor;
    int samples;
};

// True when the current context renders on the CPU (Mesa's llvmpipe or softpipe).
bool IsSoftwareGl() {
    using GetString = const unsigned char* (*)(unsigned int);
    // glGetString needs a current context, so this may run only after SDL_GL_CreateContext, which
    // makes the new one current.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) return false;
    const unsigned char* renderer = getString(0x1F01);  // GL_RENDERER
    if (renderer == nullptr) return false;
    std::string name(reinterpret_cast<const char*>(renderer));
    for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (name.find(cpu) != std::string::npos) return true;
    return false;
}

void SetGlAttributes(const ContextAttempt& a) {
    // Attributes are global to SDL and last until changed, so each attempt starts from the
    // defaults. They must be set before the window is created, because its pixel format is chosen
    // from them.
    SDL_GL_ResetAttributes();
    bool es = a.flavor == GlFlavor::Es30;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // canvas masks
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, a.samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, a.samples);
}

// Names the face buttons by place, so A is South. Count means there is no match, and the caller
// must drop the event.
PadButton FromSdl(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return PadButton::South;
        case SDL_CONTROLLER_BUTTON_B:
            return PadButton::East;
        case SDL_CONTROLLER_BUTTON_X:
            return PadButton::West;
        case SDL_CONTROLLER_BUTTON_Y:
            return PadButton::North;
        case SDL_CONTROLLER_BUTTON_BACK:
            return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_GUIDE:
            return PadButton::Guide;
        case SDL_CONTROLLER_BUTTON_START:
            return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return PadButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return PadButton::RightStick;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadButton::DpadRight;
        default:
            return PadButton::Count;
    }
}

PadAxis FromSdlAxis(Uint8 a) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return PadAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY:
            return PadAxis::LeftY;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            return PadAxis::RightX;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            return PadAxis::RightY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return PadAxis::TriggerLeft;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return PadAxis::TriggerRight;
        default:
            return PadAxis::Count;
    }
}

}  // namespace

Result<std::unique_ptr<Window>> Window::Create(const WindowDesc& desc) {
    if (gSubsystems != 0) return Fail("window: only one window can be open at a time");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return Fail(std::string("window: cannot start video: ") + SDL_GetError());
    // Recorded at once, so that the destructor can stop video again if a later step fails.
    gSubsystems = SDL_INIT_VIDEO;
    // Game-pads are optional; a system without joystick support still gets a window.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) gSubsystems |= SDL_INIT_GAMECONTROLLER;

    // From here on a failing return destroys w, and ~Window quits the subsystems and clears
    // gSubsystems, so Create can be called again.
    std::unique_ptr<Window> w(new Window());
    w->pads_ = std::make_shared<Pads>();
    Uint32 flags = SDL_WINDOW_OPENGL | (desc.resizable ? SDL_WINDOW_RESIZABLE : 0) |
                   (desc.highDpi ? SDL_WINDOW_ALLOW_HIGHDPI : 0) |
                   (desc.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) |
                   (desc.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    // Mesa told to rasterize on the CPU will refuse multisampling below anyway: skip the
    // multisampled attempt instead of building a context only to throw it away.
    const char* forcedSoftware = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    // Unset, empty and "0" count as not forced; other values, such as "1", count as forced.
    bool knownSoftware = forcedSoftware != nullptr && std::string(forcedSoftware) != "0" &&
                         std::string(forcedSoftware) != "";
#ifdef __EMSCRIPTEN__
    // A canvas keeps the first context made on it, so the page asks the browser's renderer on a
    // scratch canvas before the game's context exists (pre.js: a CPU one, such as SwiftShader).
    knownSoftware = knownSoftware ||
                    EM_ASM_INT({
                        return Module.hopscapeSoftwareGl && Module.hopscapeSoftwareGl() ? 1 : 0;
                    }) != 0;
#endif
    bool tryMsaa = desc.msaaSamples > 0 && (desc.msaaOnSoftwareGl || !knownSoftware);
    std::vector<ContextAttempt> attempts;
    // ES 3.0 goes first, and each flavour tries multisampling before plain. With 4 samples wanted,
    // desktop GL allowed and no CPU renderer known, the order is ES 4x, ES plain, GL 3.3 4x, GL
    // 3.3 plain; forceDesktopGl leaves the last two.
    for (GlFlavor flavor : {GlFlavor::Es30, GlFlavor::Desktop33}) {
        if (flavor == GlFlavor::Desktop33 && !desc.allowDesktopGl) continue;
        if (flavor == GlFlavor::Es30 && desc.forceDesktopGl) continue;
        if (tryMsaa) attempts.push_back({flavor, desc.msaaSamples});
        attempts.push_back({flavor, 0});
    }
    std::string reasons;
    for (const ContextAttempt& a : attempts) {
        SetGlAttributes(a);
        // The window is made again for every attempt: on X11 the GL kind picks the visual.
        SDL_Window* sw =
            SDL_CreateWindow(desc.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(1, desc.width), std::max(1, desc.height), flags);
        if (sw == nullptr) {
            reasons += std::string(" [window: ") + SDL_GetError() + "]";
            continue;
        }
        SDL_GLContext ctx = SDL_GL_CreateContext(sw);
        if (ctx == nullptr) {
            // The error text is read before the window is destroyed, since later SDL calls may
            // replace it.
            reasons += std::string(" [") + (a.flavor == GlFlavor::Es30 ? "ES 3.0" : "GL 3.3") +
                       ": " + SDL_GetError() + "]";
            SDL_DestroyWindow(sw);
            continue;
        }
        // The renderer can be asked only once a context exists. The next attempt is the same
        // flavour without samples, so dropping this one loses no GL version and adds nothing to
        // reasons.
        if (a.samples > 0 && !desc.msaaOnSoftwareGl && IsSoftwareGl()) {
            // A CPU rasterizer shades and stores every sample: 4x costs it a third of a frame.
            SDL_GL_DeleteContext(ctx);
            SDL_DestroyWindow(sw);
            continue;
        }
        w->window_ = sw;
        w->context_ = ctx;
        w->flavor_ = a.flavor;
        // Lets SwapBuffers look for the raster threads up to three times.
        if (IsSoftwareGl()) w->rasterThreadLooks_ = 3;
        break;
    }
    if (w->context_ == nullptr) return Fail("window: no usable GL context:" + reasons);
#ifdef __EMSCRIPTEN__
    // The page's animation frames are the display's; the swap interval belongs to the main loop,
    // which does not exist yet.
    w->vsync_ = true;
#else
    // Acts on the context just made current. A driver that refuses the interval leaves vsync_
    // false even though vsync was asked for.
    w->vsync_ = desc.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!desc.vsync) (void)SDL_GL_SetSwapInterval(0);
#endif
    return w;
}

// The order matters: pads close while the controller subsystem still runs, the context goes before
// its window, and the subsystems stop last. The null checks cover a Create that failed halfway.
Window::~Window() {
    pads_.reset();  // rumble sinks handed out hold weak references and go quiet
    if (context_ != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_ != nullptr) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    if (gSubsystems != 0) SDL_QuitSubSystem(gSubsystems);
    gSubsystems = 0;
}

// raw must point to an SDL key event. Input gets the key's state first, repeats and the fullscreen
// shortcuts included.
void Window::HandleKey(const void* raw, Input& input) {
    const auto& e = *static_cast<const SDL_Event*>(raw);
    bool down = e.type == SDL_KEYDOWN;
    input.SetKey(int(e.key.keysym.scancode), down);
    // Only a fresh press may toggle: a held F11 sends repeats, which would flip the window back
    // and forth.
    if (!down || e.key.repeat != 0) return;
    bool altEnter = e.key.keysym.scancode == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT);
    if (e.key.keysym.scancode == SDL_SCANCODE_F11 || altEnter) SetFullscreen(!IsFullscreen());
}

// Splits the fingers in two: one is the pointer and reaches the game through SDL's mouse events,
// so it is left out here; the others become touches with ids of their own. raw must point to an
// SDL finger event.
void Window::HandleFinger(const void* raw) {
    const auto& e = static_cast<const SDL_Event*>(raw)->tfinger;
    const int64_t finger = e.fingerId;
    auto held = std::find_if(fingers_.begin(), fingers_.end(),
                             [&](const auto& f) { return f.first == finger; });
    // The pointer role is free once its finger lifts, so a later finger can take it while others
    // are still down; those keep their ids.
    if (e.type == SDL_FINGERDOWN && !pointerFinger_ && held == fingers_.end()) {
        pointerFinger_ = finger;  // SDL sends it as the mouse
        return;
    }
    if (pointerFinger_ == finger) {
        if (e.type == SDL_FINGERUP) pointerFinger_.reset();
        return;
    }
    // SDL gives finger positions as fractions of the window: (0.5, 0.25) in an 800 by 600 window
    // becomes (400, 150), the units the mouse events use.
    glm::vec2 at = glm::vec2(e.x, e.y) * glm::vec2(Size());
    if (e.type == SDL_FINGERDOWN && held == fingers_.end()) {
        // Takes the lowest free id from 1 up: with 1 and 3 in use, the new finger gets 2.
        int id = 1;
        while (std::any_of(fingers_.begin(), fingers_.end(),
                           [&](const auto& f) { return f.second == id; }))
            ++id;
        fingers_.emplace_back(finger, id);
        events_.touches.push_back({.id = id, .position = at, .down = true});
    } else if (held != fingers_.end()) {
        // The id is read before the erase, which invalidates held. A move or lift of an unrecorded
        // finger matches neither branch and is dropped.
        events_.touches.push_back(
            {.id = held->second, .position = at, .down = e.type != SDL_FINGERUP});
        if (e.type == SDL_FINGERUP) fingers_.erase(held);
    }
}

// The returned reference is to events_, which the next call clears, so read it before pumping
// again. Flags add up over the whole queue: a focus loss and gain within one call show as both.
const WindowEvents& Window::PumpEvents(Input& input) {
    events_ = {};
    if (pads_->boundInput != &input) {
        pads_->boundInput = &input;
        // The Input may outlive the window; the sink then finds the pads gone and does nothing.
        std::weak_ptr<Pads> weak = pads_;
        // low and high must lie in 0 to 1 to fit SDL's 16-bit range: 0.6 becomes 39321. The pad
        // that rumbles is the one whose buttons are read.
        input.SetRumbleSink([weak](float low, float high, int ms) {
            auto pads = weak.lock();
            if (!pads || pads->open.empty()) return;
            SDL_GameControllerRumble(pads->open[0], Uint16(low * 65535.0f), Uint16(high * 65535.0f),
                                     Uint32(ms));
        });
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                events_.quitRequested = true;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                // Being sent to the background counts as being minimized.
                minimized_ = true;
                events_.minimized = true;
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                minimized_ = false;
                events_.restored = true;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        events_.resized = true;
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        minimized_ = true;
                        events_.minimized = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        // Maximizing a normal window also lands here; without an earlier minimize
                        // it must not count as a restore.
                        if (minimized_) events_.restored = true;
                        minimized_ = false;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        events_.focusGained = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        events_.focusLost = true;
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        events_.quitRequested = true;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                HandleKey(&e, input);
                break;
            // Touches arrive here too: SDL turns the first finger into mouse events.
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT)
                    input.SetPointer(e.type == SDL_MOUSEBUTTONDOWN,
                                     {float(e.button.x), float(e.button.y)});
                break;
            case SDL_MOUSEWHEEL:
                // Natural and flipped directions both reach the game as "up is positive".
                input.AddWheel(
                    float(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y));
                break;
            case SDL_MOUSEMOTION:
                input.MovePointer({float(e.motion.x), float(e.motion.y)});
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                HandleFinger(&e);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                // For an added device, which is an index to open it by; the removal, button and
                // axis events carry the instance id instead. A pad that cannot be opened is
                // skipped.
                if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                    pads_->open.push_back(c);
                    input.SetPadConnected(true);
                }
                break;
            case SDL_CONTROLLERDEVICEREMOVED: {
                auto& open = pads_->open;
                // Has to be asked before the erase, since FirstId looks at the front of the list.
                bool wasFirst = pads_->FirstId() == e.cdevice.which;
                auto it = std::find_if(open.begin(), open.end(), [&](SDL_GameController* c) {
                    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) ==
                           e.cdevice.which;
                });
                if (it != open.end()) {
                    SDL_GameControllerClose(*it);
                    open.erase(it);
                }
                // The next pad takes over from a clean state.
                if (wasFirst) input.SetPadConnected(false);
                // With pads 5 and 7 open, losing 5 reports disconnected and then connected, and 7
                // drives the game from then on; losing 7 only repeats connected.
                if (!open.empty()) input.SetPadConnected(true);
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                // Other pads stay open, but their input is dropped until they become the first.
                if (e.cbutton.which == pads_->FirstId() &&
                    FromSdl(e.cbutton.button) != PadButton::Count)
                    input.SetPadButton(FromSdl(e.cbutton.button),
                                       e.type == SDL_CONTROLLERBUTTONDOWN);
                break;
            case SDL_CONTROLLERAXISMOTION:
                // Stick values run from -32768 to 32767, so one end gives 1 and the other lands a
                // hair below -1.
                if (e.caxis.which == pads_->FirstId() &&
                    FromSdlAxis(e.caxis.axis) != PadAxis::Count)
                    input.SetPadAxis(FromSdlAxis(e.caxis.axis), float(e.caxis.value) / 32767.0f);
                break;
            default:
                break;
        }
    }
    return events_;
}

void Window::SwapBuffers() {
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
    // On a CPU rasteriser each frame waits for the slower of its threads; two of them left on one
    // core while another idles doubled frames. By the first swaps they have started and named
    // themselves.
    if (rasterThreadLooks_ > 0 && SpreadRasterThreads() > 0) rasterThreadLooks_ = 0;
    // Each look scans the thread list, so the number is bounded: three that place nothing count 3
    // down to 0, and one that places a thread ends the search at once.
    if (rasterThreadLooks_ > 0) --rasterThreadLooks_;
}

glm::ivec2 Window::Size() const {
    glm::ivec2 s(0);
    SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &s.x, &s.y);
    return s;
}

// In pixels, which can be more than Size() when the window was made with highDpi.
glm::ivec2 Window::DrawableSize() const {
    glm::ivec2 s(0);
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &s.x, &s.y);
    return s;
}

// Pixels per window unit, taken from the width: 1600 pixels across 800 units give 2. A width of 0
// gives 1 instead of a division by zero.
float Window::PixelScale() const {
    glm::ivec2 size = Size();
    return size.x > 0 ? float(DrawableSize().x) / float(size.x) : 1.0f;
}

bool Window::IsFullscreen() const {
    // SDL's desktop fullscreen flag includes this bit, so the test also holds for the mode
    // SetFullscreen uses.
    return (SDL_GetWindowFlags(static_cast<SDL_Window*>(window_)) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::SetFullscreen(bool on) {
    SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window_),
                            on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// 60 gives a period of about 16.7 ms; zero or less gives a zero period, which turns waiting off.
void FrameLimiter::SetTargetFps(double fps) {
    period_ =
        fps > 0.0
            ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps))
            : Clock::duration::zero();
}

FrameLimiter::Clock::duration FrameLimiter::SleepNeeded(Clock::time_point now) const {
    if (!started_ || period_ == Clock::duration::zero() || next_ <= now)
        return Clock::duration::zero();
    return next_ - now;
}

// Moves the deadline on from the old one, not from now, so small oversleeps do not add up. With a
// 10 ms period and a deadline at 100, waking at 103 sets 110; waking at 125 finds 110 already past
// and sets 135.
void FrameLimiter::Advance(Clock::time_point now) {
    if (!started_) {
        started_ = true;
        next_ = now + period_;
        return;
    }
    next_ += period_;
    // More than a whole frame late: start a fresh cadence instead of rushing to catch up.
    if (next_ < now) next_ = now + period_;
}

// Sleeps until the deadline, sets the next one and returns the seconds since the previous call
// woke, or 0 on the first call.
double FrameLimiter::WaitForNextFrame() {
    Clock::duration sleep = SleepNeeded(Clock::now());
    if (sleep > Clock::duration::zero()) std::this_thread::sleep_for(sleep);
    // Read again because sleep_for may overrun, and both the next deadline and dt must build on
    // the real time.
    Clock::time_point now = Clock::now();
    Advance(now);
    double dt =
        last_ == Clock::time_point{} ? 0.0 : std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return dt;
}

}  // namespace hs
