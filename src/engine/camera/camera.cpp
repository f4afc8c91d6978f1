/*
 * Builds view and projection matrices from an object's pose and the lens values, and uses them to
 * map points between screen and world. The camera system holds one main camera, which a camera
 * claims on waking and gives up when destroyed. Each late frame it steps the active brains, then
 * sets the engine's focus from that camera.
 */
#include "engine/camera/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/camera/virtual_cameras.h"

namespace hs {

void Camera::Fields(FieldVisitor& v) {
    v("fieldOfView", fieldOfView);
    v("nearClip", nearClip);
    v("farClip", farClip);
    v("clearColor", clearColor);
    v("isMain", isMain);
    // The visitor gets a copy that is written back, so a list of another length is accepted:
    // missing layers become 0 and extra ones are dropped.
    std::vector<float> cull(layerCullDistances.begin(), layerCullDistances.end());
    v("layerCullDistances", cull);
    for (size_t i = 0; i < layerCullDistances.size(); ++i)
        layerCullDistances[i] = i < cull.size() ? cull[i] : 0.0f;
}

// The first main camera to wake keeps the place; later ones do not replace it.
void Camera::Awake() {
    if (!isMain) return;
    if (auto* system = GetEngine().GetService<CameraSystem>(); system && !system->Main())
        system->SetMain(this);
}

void Camera::OnDestroy() {
    if (auto* system = GetEngine().GetService<CameraSystem>(); system && system->Main() == this)
        system->SetMain(nullptr);
}

glm::mat4 Camera::ViewMatrix() const {
    // The world's forward is +Z; GL looks down -Z, so mirror Z after the inverse pose.
    const Object& o = GetObject();
    glm::mat4 pose = glm::translate(glm::mat4(1.0f), o.Position()) * glm::mat4_cast(o.Rotation());
    return glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(pose);
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    return glm::perspective(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

Ray Camera::ScreenPointToRay(glm::vec2 p, const Screen& screen) const {
    // On a 1920x1080 screen, pixel (480, 270) gives (-0.5, 0.5); y is flipped because pixels count
    // downwards.
    float ndcX = 2.0f * p.x / float(screen.width) - 1.0f;
    float ndcY = 1.0f - 2.0f * p.y / float(screen.height);
    glm::mat4 inv = glm::inverse(ProjectionMatrix(screen.Aspect()) * ViewMatrix());
    glm::vec4 a = inv * glm::vec4(ndcX, ndcY, -1.0f, 1.0f);
    glm::vec4 b = inv * glm::vec4(ndcX, ndcY, 1.0f, 1.0f);
    glm::vec3 nearPoint = glm::vec3(a) / a.w;
    glm::vec3 farPoint = glm::vec3(b) / b.w;
    return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world, const Screen& screen) const {
    glm::vec4 clip = ProjectionMatrix(screen.Aspect()) * ViewMatrix() * glm::vec4(world, 1.0f);
    // A point level with the camera has w near 0, which cannot be divided by, so it is reported as
    // behind.
    if (std::abs(clip.w) < 1e-6f) return {0, 0, -1};
    glm::vec3 ndc = glm::vec3(clip) / clip.w;
    return {(ndc.x + 1.0f) * 0.5f * float(screen.width),
            (1.0f - ndc.y) * 0.5f * float(screen.height), clip.w};
}

CameraSystem::CameraSystem(Engine& engine) : engine_(engine) {}
CameraSystem::~CameraSystem() {
    engine_.RemoveSystem(this);
}

void CameraSystem::LateFrame(float dt) {
    for (size_t i = 0; i < brains_.size(); ++i)
        if (brains_[i]->IsActiveAndEnabled()) brains_[i]->Step(dt);
    if (Camera* c = Main()) engine_.SetFocus(c->GetObject().Position(), c->farClip);
}

}  // namespace hs
