#pragma once
// The player controller: joystick and buttons to capsule motion, gravity, jump and water, and
// the tap that presses keypad buttons.
#include <glm/glm.hpp>
#include <string>

#include "game/game_types.h"

namespace hs::game {

class CharacterManager;

/// Moves the character from player input; reached through its instance slot.
class ControlerPlayer : public Component {
    HS_COMPONENT(ControlerPlayer)

    /// The single controller.
    static inline Ref<ControlerPlayer> instance;

    /// On-screen joystick giving two axes in [-1, 1].
    Ref<Joystick> joystick;
    /// The character's state machine; set by the character when it is created.
    Ref<CharacterManager> characterManager;
    /// The third-person free-look camera.
    Ref<FreeLookCamera> freeLookCamera;
    /// The first-person camera.
    Ref<FirstPersonCamera> firstPersonCamera;
    /// Run speed, world units per second.
    float speedMove = 0.0f;
    /// Turning rate, degrees per second.
    float speedRotate = 0.0f;
    /// Jump height parameter, world units.
    float jumpHeight = 0.0f;
    /// The capsule's grounded flag, refreshed at the start of every frame.
    bool groundedPlayer = false;
    /// Layers that hold keypad buttons.
    int layerPassword = 0;
    /// The main camera, looked up when created.
    Ref<Camera> cameraGame;
    /// Layers that hold water volumes.
    int waterMask = 0;
    /// The jump button.
    Ref<Object> btnJump;
    /// The group of the swim-up and swim-down buttons.
    Ref<Object> btnSwimUpDown;
    /// True while the first-person view is selected.
    bool isFpp = false;
    /// Switches between the two views (triggers "CameraTpp", "CameraFpp").
    Ref<Animator> aniChangeCamera;
    /// Height above the origin where the water probe starts.
    float submergenceOffset = 0.5f;
    /// Depth over which submergence goes from 0 to 1 (at least 0.1).
    float submergenceRange = 1.0f;
    /// Last evaluated submergence ratio (1 = fully under water).
    float submergence = 0.0f;
    /// Velocity damping per second at full submergence (0 to 10).
    float waterDrag = 1.0f;
    /// How much of gravity submergence cancels (at least 0).
    float buoyancy = 1.0f;
    /// The last started swim up/down routine.
    RoutineHandle lastRoutine;

    /// Button: requests a jump.
    void EventJump();
    /// Pointer-down on a swim button: starts swimming up (true) or down (false).
    void EventDownUpDownSwim(bool isUp);
    /// Pointer-up on a swim button: stops the swim routine.
    void EventUpUpDownSwim();
    /// Probes the water depth and applies drag and buoyancy for this physics step.
    void EvaluateSubmergence();
    /// Shows the swim buttons instead of the jump button (true), or the reverse.
    void ActiveSwim(bool isSwim);
    /// Zeroes the velocity and the submergence.
    void ResetVelocity();
    /// This frame's movement, facing and movement state.
    void EventControlPlayer();
    /// Presses the keypad button under a fresh pointer tap.
    void EventSelectPassword();

    /// Registers the instance, finds the main camera, caps the frame rate and cull distances.
    void Awake() override;
    /// Runs movement and keypad taps while alive and in play.
    void Update() override;
    void Fields(FieldVisitor& v) override;
    void Handlers(HandlerTable& t) override;

private:
    // Swims up or down every frame until stopped.
    Routine RunUpDownSwim(bool isUp);
    // This frame's stick: the larger of the on-screen joystick and the keys or pad.
    glm::vec2 ReadStick();
    // Keys and pad buttons standing for the jump and swim buttons.
    void ReadButtonKeys();
    // Step 1 of the move: the grounded flag; landing clears the fall speed and allows a jump.
    void Ground(CharacterController& cc);
    // Gravity for this frame, also while play is off.
    void Fall(const CharacterManager& cm, CharacterController& cc, float dt);

    bool canJump = false;
    bool wasGroundedPlayer = false;  // standing last frame, to tell a landing
    // Squashes the drawn model on a landing from a fall of that speed (negative down).
    void SquashOnLanding(CharacterManager& cm, float fallSpeed);
    glm::vec3 playerVelocity{0.0f};
    float gravityValue = -9.81f;
    bool clickJump = false;
    glm::vec3 moveDir{0.0f};
    float GetAxisX = 0.0f;
    float GetAxisY = 0.0f;
    float speed = 0.0f;
    bool swimButtons = false;  // the swim buttons are shown instead of the jump button
    bool keySwimHeld = false;  // a key or pad button holds a swim routine
    bool warnedNoController = false;
    bool warnedNoKey = false;
};

}  // namespace hs::game
