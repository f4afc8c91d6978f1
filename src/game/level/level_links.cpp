#include "game/level/level_links_internal.h"

#if HS_LEVEL_HAS_ANIMATOR
#include "engine/anim/animator.h"
#endif
#if HS_LEVEL_HAS_TEXT_MESH
#include "engine/render/text_mesh.h"
#endif
#if HS_LEVEL_HAS_MESH_RENDERER
#include "engine/render/mesh_renderer.h"
#endif

#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "game/player/controler_player.h"
#include "game/services/audio_manager.h"

namespace hs::game::level {

void PlayOnce(AudioSourceSlot source, AudioClipSlot clip) {
    if (AudioManager* audio = AudioManager::instance.Get()) audio->PlayAudio(true, false, 1.0f, audio->*source, audio->*clip);
}

void FaceMainCamera(Object& object) {
    Camera* camera = nullptr;
    if (ControlerPlayer* player = ControlerPlayer::instance.Get()) camera = player->cameraGame.Get();
    if (!camera)
        if (auto* cameras = object.GetEngine().GetService<CameraSystem>()) camera = cameras->Main();
    if (camera) object.LookAt(camera->GetObject().Position());
}

#if HS_LEVEL_HAS_ANIMATOR
void SetAnimatorBool(const Ref<Animator>& animator, std::string_view name, bool value) {
    if (Animator* a = animator.Get()) a->SetBool(name, value);
}
void FireAnimatorTrigger(const Ref<Animator>& animator, std::string_view name) {
    if (Animator* a = animator.Get()) a->SetTrigger(name);
}
void VisitAnimator(FieldVisitor& v, const char* name, Ref<Animator>& animator) { v(name, animator); }
#else
void SetAnimatorBool(const Ref<Animator>&, std::string_view, bool) {}
void FireAnimatorTrigger(const Ref<Animator>&, std::string_view) {}
void VisitAnimator(FieldVisitor&, const char*, Ref<Animator>&) {}
#endif

#if HS_LEVEL_HAS_TEXT_MESH
void SetText(const Ref<TextMesh>& text, const std::string& value) {
    if (TextMesh* t = text.Get()) t->text = value;
}
void VisitText(FieldVisitor& v, const char* name, Ref<TextMesh>& text) { v(name, text); }
Object* TextObject(const Ref<TextMesh>& text) { return text ? &text->GetObject() : nullptr; }
#else
Object* TextObject(const Ref<TextMesh>&) { return nullptr; }
void SetText(const Ref<TextMesh>&, const std::string&) {}
void VisitText(FieldVisitor&, const char*, Ref<TextMesh>&) {}
#endif

#if HS_LEVEL_HAS_MESH_RENDERER
bool SetRenderQueue(Object& object, int queue) {
    MeshRenderer* renderer = object.GetComponent<MeshRenderer>();
    if (!renderer) return false;
    renderer->MaterialInstance().renderQueue = queue;
    return true;
}
#else
bool SetRenderQueue(Object&, int) { return false; }
#endif

}  // namespace hs::game::level
