/*
 * Gathers what the enabled components show into a SceneView each frame and has the Renderer draw
 * it together with the UI. MeshRenderers sit in renderers_ and the other drawing components in
 * others_; both hold plain pointers, which is why components must take themselves out when
 * disabled. Render fixes the order: clear, UI recording, previews, scene, then the recorded UI on
 * top. Previews are models drawn to textures of their own: PreviewTexture marks one as wanted,
 * DrawPreviews draws it, and InPreview keeps its model out of the scene.
 */
#include "engine/render/render_system.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <utility>

#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/physics/physics_system.h"
#include "engine/render/font.h"
#include "engine/render/label_fit.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui_system.h"

namespace hs {

namespace {

// The object itself counts as part of root. A null root matches nothing, because the walk stops
// before comparing null.
bool IsPartOf(const Object& object, const Object* root) {
    for (const Object* o = &object; o; o = o->Parent())
        if (o == root) return true;
    return false;
}

// Between the camera and what it watches: drawn faint, sorted with the other blended things,
// and still casting its shadow.
void SeeThrough(Surface& material) {
    constexpr float kSeeThroughAlpha = 0.25f;
    material.blend = true;
    // Multiplied rather than set, so alpha 1 becomes 0.25 and 0.5 becomes 0.125. BuildView passes
    // the draw item's own copy, so the component's material is untouched.
    material.color.a *= kSeeThroughAlpha;
}

}  // namespace

RenderSystem::RenderSystem(Engine& engine, Renderer& renderer)
    : engine_(engine), renderer_(renderer) {}

RenderSystem::~RenderSystem() {
    // The engine got a bare pointer through AddSystem, so it has to let go of it before this
    // object is gone.
    engine_.RemoveSystem(this);
}

void RenderSystem::Add(MeshRenderer* r) {
    if (std::find(renderers_.begin(), renderers_.end(), r) == renderers_.end())
        renderers_.push_back(r);
}

void RenderSystem::Remove(MeshRenderer* r) {
    auto it = std::find(renderers_.begin(), renderers_.end(), r);
    if (it != renderers_.end()) {
        *it = renderers_.back();
        renderers_.pop_back();
    }
}

// Uploads on first use and then reuses the handle, so later edits to mesh.data do not reach the
// renderer. Each half of a mesh is an upload of its own, because its geometry differs from the
// whole.
MeshHandle RenderSystem::Handle(const Mesh& mesh, int side) {
    auto key = std::make_pair(&mesh, side);
    auto it = meshes_.find(key);
    if (it != meshes_.end()) return it->second;
    MeshHandle h = renderer_.UploadMesh(side == 0 ? mesh.data : mesh::SideOf(mesh.data, side));
    meshes_[key] = h;
    return h;
}

void RenderSystem::BuildView(SceneView& view) {
    auto* cameras = engine_.GetService<CameraSystem>();
    const ViewSubject* subject = cameras && cameras->subject ? &*cameras->subject : nullptr;
    glm::vec3 eye = CameraPositionFromView(view.view);
    for (MeshRenderer* r : renderers_) {
        if (!r->mesh || InPreview(r->GetObject())) continue;
        MeshHandle mesh = Handle(*r->mesh, r->side);
        view.items.push_back(
            {mesh, r->DrawSurface(), r->GetObject().WorldMatrix(), r->GetObject().layer});
        DrawItem& item = view.items.back();
        if (!r->castShadows) item.material.castShadow = false;
        // Parts of the watched object itself are never faded. The test gets the mesh's world
        // bounds, not its triangles, so a ring can fade even when the point shows through its
        // hole.
        if (subject && !IsPartOf(r->GetObject(), subject->object.Get()) &&
            HidesWatchedPoint(renderer_.MeshBounds(mesh).Transformed(item.world), eye,
                              subject->point))
            SeeThrough(item.material);
    }
    auto* physics = engine_.GetService<PhysicsSystem>();
    for (Component* c : others_) {
        auto* t = dynamic_cast<TextMesh*>(c);
        if (!t || t->text.empty()) continue;
        TextLabel3D label;
        label.text = t->text;
        label.world = t->GetObject().WorldMatrix();
        label.size = t->fontSize;
        label.color = t->color;
        label.faceCamera = t->faceCamera;
        label.outlineColor = t->outlineColor;
        label.outlineWidth = t->outlineWidth;
        view.labels.push_back(std::move(label));
    }
    for (Component* c : others_) {
        auto* b = dynamic_cast<BlobShadowCaster*>(c);
        if (!b || !physics) continue;
        // Starting 0.1 above the object's position keeps the ray from beginning right on the
        // ground when that position is at ground level.
        glm::vec3 from = b->GetObject().Position() + glm::vec3(0, 0.1f, 0);
        auto hit = physics->Raycast(from, {0, -1, 0}, b->maxHeight);
        if (!hit) continue;
        // The disc shrinks and fades with height. With radius 0.5, opacity 0.45 and maxHeight 12,
        // a hit at distance 6 gives fade 0.5, so radius 0.5 * 0.8 = 0.4 and opacity 0.225. The
        // 0.02 lift below keeps the disc out of the ground's own plane.
        float fade = 1.0f - std::clamp(hit->distance / b->maxHeight, 0.0f, 1.0f);
        view.blobShadows.push_back({hit->point + glm::vec3(0, 0.02f, 0),
                                    b->radius * (0.6f + 0.4f * fade), b->opacity * fade});
    }
}

void RenderSystem::FitWorldLabels(SceneView& view, const Screen& screen) {
    if (view.labels.empty()) return;
    LabelFitDesc desc{
        .view = view.view,
        .projection = view.projection,
        .screen = {float(screen.width), float(screen.height)},
        .maxLineHeight = kLabelMaxLineShare * float(std::min(screen.width, screen.height))};
    if (auto* ui = engine_.GetService<UiSystem>()) desc.zones = ui->OccupiedRects();
    FontSet fonts = renderer_.Fonts();
    // Without a font the width is estimated as 0.6 of the line height per byte of text: 10 bytes
    // at size 20 measure 120 by 20.
    FitLabels(view.labels, desc, [fonts](std::string_view text, float size, bool bold, float max) {
        const Font* font = fonts.Get(bold ? FontStyle::Bold : FontStyle::Regular);
        return font ? font->Measure(text, size, max)
                    : glm::vec2(size * 0.6f * float(text.size()), size);
    });
}

void RenderSystem::Render() {
    auto* cameras = engine_.GetService<CameraSystem>();
    Screen screen = cameras ? cameras->screen : Screen{};
    Camera* camera = cameras ? cameras->Main() : nullptr;
    SceneLighting* lighting = nullptr;  // the first active one counts
    for (Component* c : others_)
        if ((lighting = dynamic_cast<SceneLighting*>(c))) break;
    glm::vec4 sky = camera ? camera->clearColor : glm::vec4(0.53f, 0.78f, 0.95f, 1.0f);
    if (lighting) sky = lighting->ClearColor(sky);
    renderer_.BeginFrame({screen.width, screen.height}, sky);
    // The UI is laid out before the scene is drawn: what it covers of the scene, and its dims
    // over all of it, decide how the scene is drawn. Painting only records; the previews it
    // asked for are drawn next, before anything samples them.
    Canvas2D canvas(renderer_.Fonts());
    if (paintUi_) paintUi_(canvas);
    previewsDrawn_ = DrawPreviews();
    if (paintUi_)
        renderer_.SetBackdrop(canvas.TakeBackdrop({float(screen.width), float(screen.height)}));
    // Without an active camera the scene is skipped, but the frame is still cleared and the UI
    // still drawn.
    if (camera && camera->GetObject().ActiveInHierarchy()) {
        SceneView view;
        view.view = camera->ViewMatrix();
        view.projection = camera->ProjectionMatrix(screen.Aspect());
        view.farClip = camera->farClip;
        for (size_t i = 0;
             i < view.layerCullDistances.size() && i < camera->layerCullDistances.size(); ++i)
            view.layerCullDistances[i] = camera->layerCullDistances[i];
        if (const SceneLighting* l = lighting) {
            view.light = {glm::normalize(l->sunDirection), l->sunColor};
            view.ambientSky = l->ambientSky;
            view.ambientGround = l->ambientGround;
            view.fog = {l->fogColor, l->fogStart, l->fogEnd};
            view.shadow.enabled = l->shadows;
            view.shadow.radius = l->shadowRadius;
        }
        glm::vec3 fwd = camera->GetObject().Forward();
        // The shadow area centres half a radius ahead of the camera, at the camera's height:
        // radius 25 puts it 12.5 units ahead. Looking almost straight up or down leaves no
        // horizontal direction to normalize, so the centre is then the camera's own position.
        glm::vec3 flat = glm::length(glm::vec2(fwd.x, fwd.z)) > 1e-3f
                             ? glm::normalize(glm::vec3(fwd.x, 0, fwd.z))
                             : glm::vec3(0);
        view.shadow.center = camera->GetObject().Position() + flat * (view.shadow.radius * 0.5f);
        BuildView(view);
        FitWorldLabels(view, screen);
        renderer_.DrawScene(view);
    }
    if (paintUi_) renderer_.DrawCanvas(canvas);
    stats_ = renderer_.Stats();
    screenshots_.Collect();
    if (!screenshotPath_.empty()) {
        auto frame = renderer_.ReadScreenshot();
        if (frame)
            screenshots_.Write(screenshotPath_, std::move(frame).value());
        else
            LogError("screenshot failed: {}", frame.error());
        // Cleared after a failure too, so one request makes one attempt.
        screenshotPath_.clear();
    }
}

// --- previews -------------------------------------------------------------------------------

namespace {

// Multiplies each child's local transform onto its parent's: without rotation or scale, a child at
// (1, 0, 0) whose own child is at (0, 2, 0) puts the latter at (1, 2, 0). An inactive child drops
// its whole branch.
void CollectParts(const Object& object, const glm::mat4& toRoot, std::vector<PreviewPart>& out) {
    for (MeshRenderer* r : object.GetComponents<MeshRenderer>())
        if (r->Enabled() && r->mesh) out.push_back({r, toRoot});
    for (size_t i = 0; i < object.ChildCount(); ++i) {
        const Object& child = *object.Child(i);
        if (!child.ActiveSelf()) continue;
        glm::mat4 local = glm::translate(glm::mat4(1.0f), child.LocalPosition()) *
                          glm::mat4_cast(child.LocalRotation()) *
                          glm::scale(glm::mat4(1.0f), child.LocalScale());
        CollectParts(child, toRoot * local, out);
    }
}

}  // namespace

// Starts from the identity, so the root's own position, rotation and scale are ignored. Its active
// flag is not checked either, so an inactive root still gives its parts.
std::vector<PreviewPart> CollectPreviewParts(const Object& root) {
    std::vector<PreviewPart> out;
    CollectParts(root, glm::mat4(1.0f), out);
    return out;
}

int RenderSystem::AddPreview(PreviewDesc desc) {
    const int id = nextPreviewId_++;
    previews_.push_back({id, std::move(desc), {}});
    return id;
}

void RenderSystem::RemovePreview(int id) {
    std::erase_if(previews_, [this, id](const Preview& p) {
        if (p.id != id) return false;
        renderer_.ReleaseRenderTarget(p.target);
        return true;
    });
}

// Has to be called in each frame that shows the picture: it creates the target on demand and sets
// shown, which DrawPreviews clears again. An unknown id, a lost root, an empty size or a failed
// target gives an empty handle.
TextureHandle RenderSystem::PreviewTexture(int id) {
    for (Preview& p : previews_) {
        if (p.id != id) continue;
        if (!p.desc.root || p.desc.size.x <= 0 || p.desc.size.y <= 0) return {};
        if (!p.target) p.target = renderer_.CreateRenderTarget(p.desc.size.x, p.desc.size.y);
        if (!p.target) return {};
        p.shown = true;
        return renderer_.TargetTexture(p.target);
    }
    return {};
}

bool RenderSystem::InPreview(const Object& object) const {
    if (previews_.empty()) return false;
    for (const Object* o = &object; o; o = o->Parent())
        for (const Preview& p : previews_)
            if (p.desc.root.Get() == o) return true;
    return false;
}

int RenderSystem::DrawPreviews() {
    // Previews whose model went away are dropped with their targets; their ids then show
    // nothing.
    std::erase_if(previews_, [this](const Preview& p) {
        // This pass must come first, since the drawing loop below dereferences root without a
        // test.
        if (p.desc.root) return false;
        renderer_.ReleaseRenderTarget(p.target);
        return true;
    });
    // A card keeps its previews for when it shows again (building a copy is the slow part); a
    // picture unshown for a few seconds gives its target back and is made again on demand.
    constexpr int kIdleFramesBeforeRelease = 300;
    int drawn = 0;
    for (Preview& p : previews_) {
        // Reads and clears the request in one step, so a preview is redrawn only when it is asked
        // for again.
        if (!std::exchange(p.shown, false)) {
            // Counts frames in a row without a request; at 60 frames a second, 300 of them are 5
            // seconds.
            if (p.target && ++p.idleFrames >= kIdleFramesBeforeRelease) {
                renderer_.ReleaseRenderTarget(p.target);
                p.target = {};
            }
            continue;
        }
        p.idleFrames = 0;
        const PreviewDesc& d = p.desc;
        ++drawn;
        SceneView view;
        view.view = glm::lookAt(d.eye, d.target, glm::vec3(0.0f, 1.0f, 0.0f));
        view.projection = glm::perspective(glm::radians(d.fovDegrees),
                                           float(d.size.x) / float(d.size.y), 0.05f, 100.0f);
        view.farClip = 100.0f;
        view.shadow.enabled = false;
        view.light.direction = glm::normalize(glm::vec3(-0.4f, -0.8f, -0.6f));
        // Parts are collected anew for each drawing, so a changed pose or material shows in the
        // next picture.
        for (const PreviewPart& part : CollectPreviewParts(*d.root))
            view.items.push_back({Handle(*part.renderer->mesh, part.renderer->side),
                                  part.renderer->DrawSurface(), part.toRoot, 0});
        renderer_.DrawSceneToTarget(p.target, view, d.clearColor);
    }
    return drawn;
}

}  // namespace hs
