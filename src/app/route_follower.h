#pragma once
// Plays one stage's route with real input: it holds the on-screen joystick (a second touch)
// toward the next place relative to the camera's yaw, taps the jump button, holds the swim
// buttons, drags the look area to bring a keypad into view and taps its keys. Call BeforeFrame
// once per frame after Input::BeginFrame; it judges the last frame and sets this one's input.
#include <deque>
#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <string>

#include "engine/core/ref.h"
#include "game/autoplay/stage_route.h"

namespace hs {
class Engine;
class Object;
}  // namespace hs

namespace hs::app {

class FrameDriver;

/// Follows a StageRoute step by step.
class RouteFollower {
public:
    /// How the route stands.
    enum class State { Running, Done, Failed };

    RouteFollower(Engine& engine, FrameDriver& driver, const game::StageRoute& route);
    ~RouteFollower();
    RouteFollower(const RouteFollower&) = delete;
    RouteFollower& operator=(const RouteFollower&) = delete;

    /// Judges the last frame and sets this frame's input.
    void BeforeFrame();
    /// Lets go of the joystick, the pointer and held buttons.
    void Release();

    State GetState() const { return state_; }
    /// Why the route failed: the step, where the character was and what went wrong.
    const std::string& Failure() const { return failure_; }
    /// The step being played (the number of steps once done).
    size_t StepIndex() const { return step_; }

private:
    // One step's progress; returns true when the step is finished.
    bool Tick(const game::RouteStep& s, game::RouteAction action);
    bool TickRun(glm::vec3 place, float radius);
    bool TickJump(const game::RouteStep& s);
    bool TickClimb(const game::RouteStep& s);
    bool TickSwim(const game::RouteStep& s, bool up);
    bool TickWait(const game::RouteStep& s);
    bool TickKeypad(const game::RouteStep& s);
    bool TickSafeDoor(const game::RouteStep& s);
    void BeginStep();
    void Fail(const std::string& why);

    // Input through the real paths.
    void Steer(glm::vec3 toward, float magnitude = 1.0f);
    void HoldStick(glm::vec2 axes);
    bool TapControl(const std::string& method, const std::string& argument = "");
    bool HoldControl(const std::string& method, const std::string& argument);
    void ReleasePointer();
    void TapScreen(glm::vec2 screen);
    bool PointerBusy() const { return !pointerFrames_.empty(); }
    // Drags the look area so that a world point comes toward the screen's middle; true when it is
    // well inside the screen.
    bool Aim(glm::vec3 world);

    glm::vec3 CharacterPosition() const;
    double Now() const;

    Engine& engine_;
    FrameDriver& driver_;
    Ref<game::StageRoute> route_;
    size_t step_ = 0;
    State state_ = State::Running;
    std::string failure_;

    // per-step working values
    double stepStart_ = 0.0;
    int phase_ = 0;
    double phaseStart_ = 0.0;
    float lastY_ = 0.0f;
    std::string code_;       // keypad: the keys still to tap (C clear, K confirm)
    std::string codeShown_;  // keypad: the code read from the hidden text
    std::optional<glm::vec3> doorFrom_, doorTo_;  // safeDoor: approach and exit points

    std::deque<std::function<void()>> pointerFrames_;  // pointer input for the next frames
    bool pointerHeld_ = false;
    float aimSign_ = 1.0f;
    float aimLastError_ = -1.0f;
    int aimFrames_ = 0;
};

}  // namespace hs::app
