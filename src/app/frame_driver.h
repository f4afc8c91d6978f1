#pragma once
// One frame of the game as both the window and the headless console run it: the pointer goes
// to the UI before the engine frame (so Update sees this frame's buttons and joystick), then the
// engine runs its frame.
#include <glm/glm.hpp>
#include <optional>
#include <vector>

namespace hs {
class Engine;
class Input;
class UiSystem;
class CameraSystem;
}  // namespace hs

namespace hs::app {

/// The screen a run without a window lays the game out for, unless told otherwise.
inline constexpr glm::ivec2 kHeadlessScreen{1920, 1080};

/// Feeds input to the UI and runs engine frames.
class FrameDriver {
public:
    explicit FrameDriver(Engine& engine);
    /// The screen (drawable) size; the pointer is given in the same pixels.
    void SetScreen(glm::ivec2 size);
    /// The insets the platform reports (left, top, right, bottom), screen pixels.
    void SetPlatformInsets(glm::vec4 insets);
    /// Insets that replace the platform's (the command line and the console set them to lay
    /// the game out as on a phone with a notch); nullopt goes back to the platform's.
    void OverrideInsets(std::optional<glm::vec4> insets);
    /// The insets in use.
    glm::vec4 Insets() const { return override_.value_or(platformInsets_); }
    /// Runs one frame of dt seconds with the Input service's current pointer.
    void Frame(float dt, float pointerScale = 1.0f);
    Input& GetInput() { return *input_; }
    /// Holds a second finger (id 1 and up) at a screen point, or lifts it with nullopt. Touches
    /// go to the UI beside the Input service's pointer, as on a phone where one thumb holds the
    /// joystick while the other taps. A touch lifted before any frame saw it down still
    /// lands: it is down for one frame and lifts in the next.
    void SetTouch(int id, std::optional<glm::vec2> position);
    /// Where a touch is held, or nothing.
    std::optional<glm::vec2> Touch(int id) const;

private:
    Engine& engine_;
    Input* input_;
    UiSystem* ui_;
    CameraSystem* cameras_;
    glm::vec4 platformInsets_{0.0f};
    std::optional<glm::vec4> override_;
    void ApplyInsets();
    struct TouchState {
        int id = 1;
        glm::vec2 position{0.0f};
        bool down = false, wasDown = false;
        bool liftPending = false;  ///< lifted before a frame saw it down
    };
    std::vector<TouchState> touches_;
};

}  // namespace hs::app
