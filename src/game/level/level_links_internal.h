#pragma once
// What the level objects share: their calls out (sounds, the main camera, 3D text, materials,
// animator parameters), so their headers can keep the engine components forward-declared.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/game_types.h"

namespace hs {
class Camera;
}
namespace hs::game {
class AudioManager;
}

namespace hs::game::level {

/// A source and a clip of the sound player.
using AudioSourceSlot = Ref<AudioSource> AudioManager::*;
using AudioClipSlot = AssetRef<AudioClip> AudioManager::*;
/// Plays a clip once at volume 1 through the sound player, when there is one.
void PlayOnce(AudioSourceSlot source, AudioClipSlot clip);
/// Turns a label so that its readable side faces the main camera.
void FaceMainCamera(Object& object);

/// A label's turning to the main camera, frame by frame. Past the camera's far plane nobody
/// reads it: it is not looked at again until the camera has moved by as much as it lies
/// beyond the plane, so a far label costs a distance test of the camera, not of itself.
class LabelFacing {
public:
    /// Turns the label, or notes how far past the far plane it lies.
    void Face(Object& label);
    /// Turns the label and, while it lies past the far plane, leaves `owner` out of the Update
    /// walk until the focus could have come near.
    void FaceFrom(Component& owner, Object* label);

private:
    float slack2_ = -1.0f;  // squared distance the focus may move before a look again
    // The label, the camera, the eye, and the label's transform version and place when it was
    // last turned or looked at; while the version holds, so does the place.
    const Object* facedLabel_ = nullptr;
    const Camera* facedCamera_ = nullptr;
    glm::vec3 facedEye_{0.0f};
    uint64_t facedVersion_ = 0;
    glm::vec3 facedAt_{0.0f};
};
/// The object a 3D text sits on, or nullptr.
Object* TextObject(const Ref<TextMesh>& text);

/// Sets a bool parameter of an animator, when it is live.
void SetAnimatorBool(const Ref<Animator>& animator, std::string_view name, bool value);
/// Fires a trigger parameter of an animator, when it is live.
void FireAnimatorTrigger(const Ref<Animator>& animator, std::string_view name);
/// Writes a 3D text, when it is live.
void SetText(const Ref<TextMesh>& text, const std::string& value);
/// Sets the render queue of the object's mesh renderer's own material instance; false when
/// the object has no mesh renderer.
bool SetRenderQueue(Object& object, int queue);

/// Declares an animator field to content.
void VisitAnimator(FieldVisitor& v, const char* name, Ref<Animator>& animator);
/// Declares a 3D-text field to content.
void VisitText(FieldVisitor& v, const char* name, Ref<TextMesh>& text);

}  // namespace hs::game::level
