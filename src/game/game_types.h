#pragma once
// Small types every game area shares, and the engine types the game's headers name. The engine
// components are only forward-declared here: game headers hold them through Ref<T> / AssetRef<T>,
// and each area's .cpp includes the engine header it really calls into.
#include <functional>
#include <glm/glm.hpp>

#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/handlers.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace hs {

// UI
class Text;
class Image;
class RectTransform;
class Button;
class Slider;
class Joystick;
class Canvas;
struct PointerEventData;
// animation
class Animator;
// audio
class AudioSource;
struct AudioClip;
// physics
class CharacterController;
class Collider;
class Rigidbody;
// rendering
class Camera;
class MeshRenderer;
struct Material;
struct Mesh;
class TextMesh;
struct Sprite;
// cameras
class FreeLookCamera;
class FirstPersonCamera;
class CameraBrain;
// content and storage
struct Template;
class KeyValueStore;

}  // namespace hs

namespace hs::game {

/// A plain callback without arguments (screen wipe steps, spin end, skin change).
using Callback = std::function<void()>;
/// A completion callback with a success flag (ads, coin flight).
using BoolCallback = std::function<void(bool)>;

/// What a drag handler keeps of a pointer drag: where it was pressed, where it is now and how
/// far it moved since the previous event, in screen pixels. A copy, so nothing dangles.
struct DragSample {
    glm::vec2 pressPosition{0.0f};  ///< where the pointer went down
    glm::vec2 position{0.0f};       ///< latest pointer position
    glm::vec2 delta{0.0f};          ///< movement since the previous pointer update
};

}  // namespace hs::game
