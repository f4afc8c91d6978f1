#pragma once
// Input state for one frame: primary pointer, keys, named axes and virtual buttons, one game-pad.
// It knows nothing of SDL's event loop: the window's event pump feeds it, and so do tests and
// the automation console, through the same Set* calls.
//
// Edges of a key, pad button or the pointer; BeginFrame clears Down and Up:
// | what happened during the frame     | Down | Held | Up  |
// | pressed                            | yes  | yes  | no  |
// | nothing, still pressed             | no   | yes  | no  |
// | released                           | no   | no   | yes |
// | pressed and released in one frame  | yes  | no   | yes |
// | pressed again while held (repeat)  | no   | yes  | no  |

#include <array>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace hs {

/// Game-pad buttons by position (south = the bottom face button).
enum class PadButton : uint8_t {
    South,
    East,
    West,
    North,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Count
};

/// Game-pad axes; sticks in [-1,1] with y down as the hardware reports it, triggers in [0,1].
enum class PadAxis : uint8_t { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight, Count };

/// Number of key slots; matches SDL's scancode range.
constexpr int kKeyCount = 512;
/// Stick values below this magnitude read as zero.
constexpr float kStickDeadzone = 0.2f;

/// One frame's input.
class Input {
public:
    /// Clears this frame's edges and remembers the pointer position for the next delta.
    void BeginFrame();

    // -- Pointer (mouse or the first touch), window pixels, origin top-left --------------------
    /// The pointer went down this frame.
    bool PointerDown() const { return pointer_.down; }
    /// The pointer went up this frame.
    bool PointerUp() const { return pointer_.up; }
    /// The pointer is pressed.
    bool PointerHeld() const { return pointer_.held; }
    /// Pointer position in window pixels.
    glm::vec2 PointerPosition() const { return pointerPos_; }
    /// Movement since the last BeginFrame.
    glm::vec2 PointerDelta() const { return pointerPos_ - pointerPosAtFrameStart_; }
    /// Mouse-wheel notches turned this frame, away from the user positive.
    float Wheel() const { return wheel_; }

    // -- Keys by scancode or by name ("w", "space", "left", "f12", "enter") --------------------
    /// The key went down this frame.
    bool KeyDown(int scancode) const;
    /// The key went up this frame.
    bool KeyUp(int scancode) const;
    /// The key is pressed.
    bool KeyHeld(int scancode) const;
    /// KeyDown by name; unknown names read false (and log once).
    bool KeyDown(std::string_view name) const;
    /// KeyUp by name.
    bool KeyUp(std::string_view name) const;
    /// KeyHeld by name.
    bool KeyHeld(std::string_view name) const;
    /// Scancode for a key name, case-insensitive.
    static std::optional<int> ScancodeFromName(std::string_view name);

    // -- Named axes and virtual buttons -------------------------------------------------------
    /// "Horizontal", "Vertical" (WASD, arrows, left stick) or "LookX", "LookY" (right stick),
    /// in [-1,1], up and right positive; unknown names read 0.
    float GetAxis(std::string_view name) const;
    /// Right stick as (x, y), up positive.
    glm::vec2 Look() const { return {GetAxis("LookX"), GetAxis("LookY")}; }
    /// Virtual buttons: "Jump" (space, south), "Submit" (enter, south), "Cancel" (escape, east),
    /// or a pad button name ("south", "start"...). Down this frame.
    bool ButtonDown(std::string_view name) const;
    /// Virtual button released this frame.
    bool ButtonUp(std::string_view name) const;
    /// Virtual button pressed.
    bool ButtonHeld(std::string_view name) const;

    // -- Game-pad ------------------------------------------------------------------------------
    /// A pad is connected.
    bool HasGamepad() const { return padConnected_; }
    /// Pad button went down this frame.
    bool PadButtonDown(PadButton b) const { return !gated_ && pad_[size_t(b)].down; }
    /// Pad button went up this frame.
    bool PadButtonUp(PadButton b) const { return !gated_ && pad_[size_t(b)].up; }
    /// Pad button is pressed.
    bool PadButtonHeld(PadButton b) const { return !gated_ && pad_[size_t(b)].held; }
    /// Raw axis value as fed.
    float PadAxisValue(PadAxis a) const { return padAxes_[size_t(a)]; }
    /// Pad button for a name ("south", "a", "start", "dpup"...).
    static std::optional<PadButton> PadButtonFromName(std::string_view name);
    /// Rumbles the first pad (strengths in [0,1]); nothing happens without a pad.
    void Rumble(float lowFrequency, float highFrequency, int milliseconds);

    // -- Gate: while the game is paused, play input reads as nothing ---------------------------
    /// Gated, keys, pad buttons, named axes and virtual buttons read as released and centred;
    /// the pointer is not gated (menus over the paused game need it).
    void SetGated(bool gated) { gated_ = gated; }
    bool Gated() const { return gated_; }
    /// KeyDown through the gate (the pause keys themselves).
    bool KeyDownUngated(int scancode) const;
    /// PadButtonDown through the gate.
    bool PadButtonDownUngated(PadButton b) const { return pad_[size_t(b)].down; }

    // -- Feeding: window event pump, tests, automation -----------------------------------------
    /// Pointer pressed or released at a position.
    void SetPointer(bool down, glm::vec2 position);
    /// Pointer moved without a change of button state.
    void MovePointer(glm::vec2 position) { pointerPos_ = position; }
    /// Wheel notches turned (adds up until the next BeginFrame).
    void AddWheel(float notches) { wheel_ += notches; }
    /// Key by scancode pressed or released; out-of-range scancodes are ignored.
    void SetKey(int scancode, bool down);
    /// Key by name; returns false for an unknown name.
    bool SetKey(std::string_view name, bool down);
    /// Pad plugged in or out; unplugging releases its buttons and centres its axes.
    void SetPadConnected(bool connected);
    /// Pad button state.
    void SetPadButton(PadButton button, bool down);
    /// Pad axis value (clamped to [-1,1]).
    void SetPadAxis(PadAxis axis, float value);
    /// Forces a named axis to a value (clamped) or, with nullopt, back to the devices.
    void SetAxisOverride(std::string_view name, std::optional<float> value);
    /// Who performs rumble requests (the window's pad); empty = no-op.
    void SetRumbleSink(std::function<void(float, float, int)> sink) { rumble_ = std::move(sink); }

private:
    struct Edge {
        bool held = false, down = false, up = false;
        void Set(bool pressed);
    };
    float KeyAxis(int negative1, int negative2, int positive1, int positive2) const;
    glm::vec2 Stick(PadAxis x, PadAxis y) const;

    Edge pointer_;
    glm::vec2 pointerPos_{0.0f}, pointerPosAtFrameStart_{0.0f};
    float wheel_ = 0.0f;
    std::array<Edge, kKeyCount> keys_{};
    std::array<Edge, size_t(PadButton::Count)> pad_{};
    std::array<float, size_t(PadAxis::Count)> padAxes_{};
    bool padConnected_ = false;
    bool gated_ = false;
    bool edgesSet_ = false;  // a key or pad button was set since the last BeginFrame
    std::unordered_map<std::string, float> overrides_;
    std::function<void(float, float, int)> rumble_;
};

/// Applies the radial dead zone to a stick and rescales the rest to [0,1] magnitude.
glm::vec2 ApplyDeadzone(glm::vec2 stick, float deadzone = kStickDeadzone);

}  // namespace hs
