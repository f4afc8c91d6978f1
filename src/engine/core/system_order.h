#pragma once
// The one order of the engine's systems. Engine::Frame (engine.h) runs the phases FixedStep,
// Animate, LateFrame and Render at fixed points of the frame; within each phase the systems run
// in this order, lowest first. A system overrides only the phases it needs.
namespace hs {

/// Where an engine system runs among the others; the gaps leave room for test systems.
enum class SystemOrder : int {
    Physics = 0,           ///< FixedStep: the physics step, then trigger and collision callbacks
    Cameras = 50,          ///< LateFrame: virtual cameras and the brain, after LateUpdate moved
                           ///< what they follow
    Audio = 90,            ///< Render: the device's clock, before the frame is drawn
    Render = 100,          ///< Render: the 3D scene, its previews and the UI canvases
    Animators = 200,       ///< Animate: animator state machines and their clips
    Tweens = 210,          ///< Animate: after the animators, so code tweens win over clips
    Ui = 800,              ///< LateFrame: releases presses and drags on objects hidden this frame
    LocalAdNetwork = 850,  ///< LateFrame: raises ad notices after the UI, so overlays built this
                           ///< frame are laid out by the next one at the latest
};

}  // namespace hs
