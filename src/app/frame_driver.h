#pragma once
// One frame of the game as both the window and the headless console run it: the pointer goes
// to the UI before the engine frame (so Update sees this frame's buttons and joystick), then the
// engine runs its frame.
#include <glm/glm.hpp>

namespace hs {
class Engine;
class Input;
class UiSystem;
class CameraSystem;
}  // namespace hs

namespace hs::app {

/// Feeds input to the UI and runs engine frames.
class FrameDriver {
public:
    explicit FrameDriver(Engine& engine);
    /// The screen (drawable) size; the pointer is given in the same pixels.
    void SetScreen(glm::ivec2 size);
    /// Runs one frame of dt seconds with the Input service's current pointer.
    void Frame(float dt, float pointerScale = 1.0f);
    Input& GetInput() { return *input_; }

private:
    Engine& engine_;
    Input* input_;
    UiSystem* ui_;
    CameraSystem* cameras_;
};

}  // namespace hs::app
