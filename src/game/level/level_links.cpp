#include <cmath>

#include "engine/anim/animator.h"
#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/render/render_components.h"
#include "game/level/level_links_internal.h"
#include "game/player/controler_player.h"
#include "game/services/audio_manager.h"

namespace hs::game::level {

void PlayOnce(AudioSourceSlot source, AudioClipSlot clip) {
    if (AudioManager* audio = AudioManager::instance.Get())
        audio->PlayAudio(true, false, 1.0f, audio->*source, audio->*clip);
}

namespace {

Camera* FacedCamera(Engine& engine) {
    Camera* camera = nullptr;
    if (ControlerPlayer* player = ControlerPlayer::instance.Get())
        camera = player->cameraGame.Get();
    if (!camera)
        if (auto* cameras = engine.GetService<CameraSystem>()) camera = cameras->Main();
    return camera;
}

}  // namespace

void FaceMainCamera(Object& object) {
    // Past the camera's far plane nobody reads it; it turns again once the player comes near.
    if (object.GetEngine().BeyondFocus(object.Position())) return;
    // Text reads correctly looking along its +Z, so +Z points from the camera through the label.
    if (Camera* camera = FacedCamera(object.GetEngine()))
        object.LookAt(2.0f * object.Position() - camera->GetObject().Position());
}

void LabelFacing::FaceFrom(Component& owner, Object* label) {
    if (!label) return;
    Face(*label);
    if (slack2_ > 0.0f)
        owner.GetEngine().UpdateAgainAfterFocusTravel(&owner, 0.999f * std::sqrt(slack2_));
}

void LabelFacing::Face(Object& label) {
    Engine& engine = label.GetEngine();
    // Turning a label does not move it: until its transform changes, its place is the one noted.
    bool unmoved = &label == facedLabel_ && label.TransformVersion() == facedVersion_;
    glm::vec3 at = unmoved ? facedAt_ : label.Position();
    if (engine.BeyondFocus(at)) {
        float slack = glm::length(at - engine.FocusPoint()) - engine.FocusReach();
        slack2_ = slack * slack;
        return;
    }
    slack2_ = -1.0f;
    // Neither the camera nor the label moved since it was turned: it would turn the same way.
    Camera* camera = FacedCamera(engine);
    if (!camera) return;
    glm::vec3 eye = camera->GetObject().Position();
    if (unmoved && camera == facedCamera_ && eye == facedEye_) return;
    // LookAt(2 * at - eye), its place already known.
    label.LookAlong((2.0f * at - eye) - at);
    facedLabel_ = &label;
    facedCamera_ = camera;
    facedEye_ = eye;
    facedVersion_ = label.TransformVersion();
    facedAt_ = at;
}

void SetText(const Ref<TextMesh>& text, const std::string& value) {
    if (TextMesh* t = text.Get()) t->text = value;
}

Object* TextObject(const Ref<TextMesh>& text) {
    return text ? &text->GetObject() : nullptr;
}

void VisitText(FieldVisitor& v, const char* name, Ref<TextMesh>& text) {
    v(name, text);
}

bool SetRenderQueue(Object& object, int queue) {
    MeshRenderer* renderer = object.GetComponent<MeshRenderer>();
    if (!renderer) return false;
    renderer->MaterialInstance().renderQueue = queue;
    return true;
}

void SetAnimatorBool(const Ref<Animator>& animator, std::string_view name, bool value) {
    if (Animator* a = animator.Get()) a->SetBool(name, value);
}
void FireAnimatorTrigger(const Ref<Animator>& animator, std::string_view name) {
    if (Animator* a = animator.Get()) a->SetTrigger(name);
}
void VisitAnimator(FieldVisitor& v, const char* name, Ref<Animator>& animator) {
    v(name, animator);
}

}  // namespace hs::game::level
