/*
 * Turns held touches into press and release edges for the UI, then runs the engine frame. SetTouch
 * only records changes between frames; Frame compares each touch with what the previous frame saw,
 * reports it and drops the lifted ones. Screen size and insets are forwarded as soon as they are
 * set.
 */
#include "app/frame_driver.h"

#include <algorithm>

#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/platform/pause.h"
#include "engine/ui/ui_system.h"

namespace hs::app {

// Services are looked up once, so install the UI and cameras first; one added later stays null
// here and is skipped. A missing Input is created.
FrameDriver::FrameDriver(Engine& engine)
    : engine_(engine),
      input_(engine.GetService<Input>() ? engine.GetService<Input>()
                                        : &engine.SetService(std::make_unique<Input>())),
      ui_(engine.GetService<UiSystem>()),
      cameras_(engine.GetService<CameraSystem>()) {}

void FrameDriver::SetScreen(glm::ivec2 size) {
    if (cameras_) cameras_->screen = {size.x, size.y};
    if (ui_) ui_->SetScreenSize(glm::vec2(size));
}

void FrameDriver::SetPlatformInsets(glm::vec4 insets) {
    platformInsets_ = insets;
    ApplyInsets();
}

void FrameDriver::OverrideInsets(std::optional<glm::vec4> insets) {
    override_ = insets;
    ApplyInsets();
}

void FrameDriver::ApplyInsets() {
    // Negative insets count as zero: (-5, 40, 0, 0) gives left 0, top 40.
    glm::vec4 i = glm::max(Insets(), glm::vec4(0.0f));
    if (ui_) ui_->SetSafeInsets({.left = i.x, .top = i.y, .right = i.z, .bottom = i.w});
}

void FrameDriver::Frame(float dt, float pointerScale) {
    if (auto* pause = engine_.GetService<PauseService>()) pause->Poll(*input_);
    if (ui_)
        ui_->ProcessInput({.id = 0,
                           .position = input_->PointerPosition() * pointerScale,
                           .down = input_->PointerHeld(),
                           .wentDown = input_->PointerDown(),
                           .wentUp = input_->PointerUp()});
    // Touch positions are used unscaled, unlike the pointer's, so callers pass drawable pixels.
    for (TouchState& t : touches_) {
        if (ui_)
            ui_->ProcessInput({.id = t.id,
                               .position = t.position,
                               .down = t.down,
                               .wentDown = t.down && !t.wasDown,
                               .wentUp = !t.down && t.wasDown});
        t.wasDown = t.down;
    }
    // Must precede the pending lifts below: a touch lifted there has to survive into the next
    // frame to report wentUp.
    std::erase_if(touches_, [](const TouchState& t) { return !t.down; });
    // A tap shorter than a frame was seen going down; it lifts in the next frame.
    for (TouchState& t : touches_)
        if (t.liftPending) t.down = t.liftPending = false;
    engine_.Frame(dt);
}

void FrameDriver::SetTouch(int id, std::optional<glm::vec2> position) {
    auto it = std::find_if(touches_.begin(), touches_.end(),
                           [&](const TouchState& t) { return t.id == id; });
    if (!position) {
        // Lifted before any frame saw it down: keep it down for one frame so the tap counts.
        if (it != touches_.end() && it->down && !it->wasDown)
            it->liftPending = true;
        else if (it != touches_.end())
            it->down = false;
        return;
    }
    if (it == touches_.end()) it = touches_.insert(touches_.end(), TouchState{.id = id});
    it->position = *position;
    it->down = true;
    // A new press cancels a pending lift, which would otherwise release the held finger after one
    // frame.
    it->liftPending = false;
}

std::optional<glm::vec2> FrameDriver::Touch(int id) const {
    // A touch with a pending lift still counts as held until a frame has run.
    for (const TouchState& t : touches_)
        if (t.id == id && t.down) return t.position;
    return std::nullopt;
}

}  // namespace hs::app
