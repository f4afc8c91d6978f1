#include "app/frame_driver.h"

#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/ui/ui_system.h"

namespace hs::app {

FrameDriver::FrameDriver(Engine& engine)
    : engine_(engine),
      input_(engine.GetService<Input>() ? engine.GetService<Input>() : &engine.SetService(std::make_unique<Input>())),
      ui_(engine.GetService<UiSystem>()),
      cameras_(engine.GetService<CameraSystem>()) {}

void FrameDriver::SetScreen(glm::ivec2 size) {
    if (cameras_) cameras_->screen = {size.x, size.y};
    if (ui_) ui_->SetScreenSize(glm::vec2(size));
}

void FrameDriver::Frame(float dt, float pointerScale) {
    if (ui_)
        ui_->ProcessInput({.id = 0,
                           .position = input_->PointerPosition() * pointerScale,
                           .down = input_->PointerHeld(),
                           .wentDown = input_->PointerDown(),
                           .wentUp = input_->PointerUp()});
    engine_.Frame(dt);
}

}  // namespace hs::app
