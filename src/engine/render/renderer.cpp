/*
 * Draws scene views and 2D canvases through OpenGL and owns the GPU meshes, textures and
 * off-screen targets behind the handles it gives out. A frame starts in BeginFrame, which just
 * notes the clear; the first step that draws on the screen carries it out. A view, on screen or in
 * a target, runs through DrawView: PlanDraws culls and orders the items, then come the shadow map,
 * opaque batches, blob shadows, sorted items and labels. The passes share the viewport, the scene
 * uniforms and boundScene, so a pass that binds another program must reset boundScene before
 * UseScene runs again.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <future>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <numeric>
#include <tuple>

#include "engine/core/log.h"
#include "engine/core/tasks.h"
#include "engine/render/renderer_internal.h"

namespace hs {

// Nothing is drawn here: the label waits in the view until DrawView reaches its label step, so it
// must be added before the view is handed to the renderer.
void SceneView::DrawText3D(std::string text, const glm::mat4& world, float size, glm::vec4 color,
                           bool faceCamera) {
    TextLabel3D label;
    label.text = std::move(text);
    label.world = world;
    label.size = size;
    label.color = color;
    label.faceCamera = faceCamera;
    labels.push_back(std::move(label));
}

namespace {

// Distance from the eye to the nearest point of the box: 0 inside it.
float DistanceToBox(const Aabb& box, glm::vec3 eye) {
    // On each axis at most one difference is positive, and the clamp to 0 drops the rest. For a
    // box from 0 to 2 and an eye at 5, the axis gives max(-5, 3) = 3; for an eye at 1 it gives
    // max(-1, -1), clamped to 0.
    return glm::length(glm::max(glm::max(box.min - eye, eye - box.max), glm::vec3(0.0f)));
}

}  // namespace

// Makes no GL calls. worldBounds must run parallel to view.items, one box per item at the same
// index. Both lists of the plan hold indices into view.items, and a culled item is in neither.
DrawPlan PlanDraws(const SceneView& view, const std::vector<Aabb>& worldBounds) {
    DrawPlan plan;
    CullParams cull{Frustum::FromMatrix(view.projection * view.view),
                    CameraPositionFromView(view.view), view.farClip, view.layerCullDistances};
    // Indexed by item, not by place in the plan, so the sorts below can shuffle the lists and
    // still look distances up. Culled items keep 0, which is not read.
    std::vector<float> distance(view.items.size(), 0.0f);
    for (uint32_t i = 0; i < view.items.size(); ++i) {
        const DrawItem& item = view.items[i];
        if (!IsItemVisible(cull, worldBounds[i], item.layer)) {
            ++plan.culled;
            continue;
        }
        if (IsSortedPass(item.material)) {
            // Blended surfaces need one depth per item to be ordered against each other, so the
            // centre is measured here.
            distance[i] = glm::length(worldBounds[i].Center() - cull.cameraPosition);
            plan.sorted.push_back(i);
        } else {
            // The nearest point is what matters for hiding others: a wide floor under the camera
            // counts as close even when its centre is far away.
            distance[i] = DistanceToBox(worldBounds[i], cull.cameraPosition);
            plan.opaque.push_back(i);
        }
    }
    // Opaque: by queue, then the state that splits batches (texture, shading, mesh), each batch
    // near to far; then the batches of a queue by their nearest item. Near things drawn first
    // let the depth test drop the hidden pixels behind them before they are shaded.
    auto batchKey = [&](uint32_t i) {
        // The key covers the mesh, texture and shading that DrawInstanced compares when it joins
        // items, so equal keys become neighbours and one draw. The queue leads because it has to
        // outrank any saving in state changes. A new state that splits draws there belongs in this
        // key too.
        const Surface& m = view.items[i].material;
        return std::make_tuple(EffectiveQueue(m), m.texture.id, SceneShading(m),
                               view.items[i].mesh.index, view.items[i].mesh.generation);
    };
    // Stable, so items with equal key and distance keep their order in view.items and the plan is
    // the same for the same input.
    std::stable_sort(plan.opaque.begin(), plan.opaque.end(), [&](uint32_t a, uint32_t b) {
        auto ka = batchKey(a), kb = batchKey(b);
        if (ka != kb) return ka < kb;
        return distance[a] < distance[b];
    });
    // A half-open range of plan.opaque whose items share one key. Its first item is also its
    // nearest, because the sort above ordered each key by distance.
    struct Batch {
        size_t begin, end;
        int queue;
        float nearest;
    };
    std::vector<Batch> batches;
    for (size_t i = 0; i < plan.opaque.size(); ++i) {
        uint32_t item = plan.opaque[i];
        // Comparing with the first item of the last batch is enough, since the whole batch has
        // that key. Keys A A B give the ranges 0 to 2 and 2 to 3.
        if (batches.empty() || batchKey(plan.opaque[batches.back().begin]) != batchKey(item))
            batches.push_back({i, i, EffectiveQueue(view.items[item].material), distance[item]});
        batches.back().end = i + 1;
    }
    // Batches move as a whole, so near to far holds between batches and not between single items.
    // With A at distances 2 and 9 and B at 5 in one queue, the order is 2, 9, 5: two draws rather
    // than three.
    std::stable_sort(batches.begin(), batches.end(), [](const Batch& a, const Batch& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        return a.nearest < b.nearest;
    });
    // The ranges refer to the old order, so the new order is built in a second list; copying in
    // place would overwrite ranges still to be read.
    std::vector<uint32_t> opaque;
    opaque.reserve(plan.opaque.size());
    for (const Batch& b : batches)
        opaque.insert(opaque.end(), plan.opaque.begin() + ptrdiff_t(b.begin),
                      plan.opaque.begin() + ptrdiff_t(b.end));
    plan.opaque = std::move(opaque);
    // Ordered item by item, without grouping by state, because the result of blending depends on
    // the order. DrawInstanced still joins neighbours that happen to match.
    std::stable_sort(plan.sorted.begin(), plan.sorted.end(), [&](uint32_t a, uint32_t b) {
        return SortedPassBefore(EffectiveQueue(view.items[a].material), distance[a],
                                EffectiveQueue(view.items[b].material), distance[b]);
    });
    return plan;
}

// ---- Renderer::Impl helpers ------------------------------------------------------------------

const GpuMesh* Renderer::Impl::Mesh(MeshHandle h) const {
    // Handles count from 1, so index 0 is the empty handle. A handle with generation 1 finds
    // nothing once its slot holds generation 2. The pointer goes into the vector and must not be
    // kept across UploadMesh, which may move the storage.
    if (h.index == 0 || h.index > meshes.size()) return nullptr;
    const GpuMesh& m = meshes[h.index - 1];
    return m.alive && m.generation == h.generation ? &m : nullptr;
}

const GpuTexture* Renderer::Impl::Texture(TextureHandle h) const {
    // A GL name of 0 marks an entry whose texture was released with its render target. No
    // generation is needed, as AddTexture never refills a slot.
    if (h.id == 0 || h.id > textures.size() || textures[h.id - 1].id == 0) return nullptr;
    return &textures[h.id - 1];
}

// Takes ownership of the GL name: the destructor deletes whatever is in this table. It always
// appends, so an old handle can never come to name a newer texture. flipY records that the
// picture's rows run bottom-up.
TextureHandle Renderer::Impl::AddTexture(GLuint id, glm::ivec2 size, bool flipY) {
    textures.push_back({id, size, flipY});
    return {uint32_t(textures.size())};
}

// Returns a bare GL name that the caller has to store or register, and leaves it bound on the
// active texture unit. Null data allocates the storage with undefined content, as a render target
// needs.
GLuint Renderer::Impl::CreateTexture2D(glm::ivec2 size, GLenum internalFormat, GLenum format,
                                       const void* data, bool linear) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Rows are packed without padding. With GL's default alignment of 4, a one-channel atlas 5
    // pixels wide would be read as 8 bytes per row and come out skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), size.x, size.y, 0, format,
                 GL_UNSIGNED_BYTE, data);
    GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    // The default minifying filter expects mipmaps; none are uploaded, so without this line the
    // texture would be incomplete and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

// ---- Scene shader variants -------------------------------------------------------------------

namespace {

// Turns the feature bits into the define lines of one shader variant. Fog plus textured gives the
// FOG and TEXTURED lines; 0 gives an empty string.
std::string SceneDefines(int features) {
    std::string defines;
    if (features & kSceneShadows) defines += "#define SHADOWS\n";
    if (features & kSceneFog) defines += "#define FOG\n";
    if (features & kSceneTextured) defines += "#define TEXTURED\n";
    if (features & kSceneUnlit) defines += "#define UNLIT\n";
    if (features & kSceneTrim) defines += "#define TRIM\n";
    return defines;
}

// Sampler units are stored in the program, so once after linking is enough. Unit 0 must match the
// bind in DrawInstanced and unit 2 the shadow map bind in DrawView. The program is left in use.
void SetSceneSamplers(const Program& program) {
    glUseProgram(program.id);
    glUniform1i(program.Uniform("uTexture"), 0);
    glUniform1i(program.Uniform("uShadowMap"), 2);
}

}  // namespace

// Binds the scene shader for the view's features plus the batch's extra bits, building it on first
// use, and loads the uniforms. sceneUniforms must be filled before the call.
void Renderer::Impl::UseScene(int extra) {
    int variant = sceneUniforms.features | extra;
    // The same variant is still bound with this view's values. That holds only while nobody else
    // changes the program or sceneUniforms, which is why DrawView sets boundScene to -1 in both
    // cases.
    if (variant == boundScene) return;
    Program& program = sceneVariants[size_t(variant)];
    if (program.id == 0) {
        // The full variant compiled at start-up, so a smaller one only fails on a broken driver.
        auto built =
            BuildProgram(gles, "scene", kSceneVertex, kSceneFragment, SceneDefines(variant));
        if (built) {
            program = built.value();
            SetSceneSamplers(program);
        } else {
            LogOnce(LogLevel::Warn,
                    "render: renderer: " + built.error() + "; using the full scene shader");
            // The full variant takes over from here, and the number changes with it so that
            // boundScene records the program really bound, not the one asked for.
            program = {};
            variant = kSceneFullVariant;
        }
    }
    const Program& p = sceneVariants[size_t(variant)].id != 0 ? sceneVariants[size_t(variant)]
                                                              : sceneVariants[kSceneFullVariant];
    const SceneUniforms& u = sceneUniforms;
    // Uniform values belong to a program, not to the context, so a switch of variant has to load
    // the whole set again.
    glUseProgram(p.id);
    glUniformMatrix4fv(p.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(u.viewProj));
    glUniformMatrix4fv(p.Uniform("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(u.lightViewProj));
    glUniform3fv(p.Uniform("uLightDir"), 1, glm::value_ptr(u.lightDir));
    glUniform3fv(p.Uniform("uLightColor"), 1, glm::value_ptr(u.lightColor));
    glUniform3fv(p.Uniform("uAmbientSky"), 1, glm::value_ptr(u.ambientSky));
    glUniform3fv(p.Uniform("uAmbientGround"), 1, glm::value_ptr(u.ambientGround));
    glUniform3fv(p.Uniform("uFogColor"), 1, glm::value_ptr(u.fogColor));
    glUniform2f(p.Uniform("uFogRange"), u.fogRange.x, u.fogRange.y);
    glUniform3fv(p.Uniform("uCameraPos"), 1, glm::value_ptr(u.cameraPos));
    glUniform1f(p.Uniform("uShadowStrength"), u.shadowStrength);
    glUniform1f(p.Uniform("uShadowTexel"), u.shadowTexel);
    glUniform4fv(p.Uniform("uTint"), 1, glm::value_ptr(u.tint));
    boundScene = variant;
}

// ---- Creation --------------------------------------------------------------------------------

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

namespace {

// The lambda copies the path and settings, so the worker does not depend on the caller's
// RendererDesc staying alive.
std::future<Result<Font>> StartFace(const std::string& path, const RendererDesc& desc) {
    return RunAsync(
        [path, baseSize = desc.fontBaseSize, cache = desc.glyphCacheDir,
         shipped = desc.glyphShippedDir] { return Font::Load(path, baseSize, cache, shipped); });
}

}  // namespace

// Lets a caller start both faces before there is a GL context and pass the futures to Create,
// which waits for them only when it uploads the atlases.
FontBake StartFontBake(const RendererDesc& desc) {
    return {.regular = StartFace(desc.regularFont, desc), .bold = StartFace(desc.boldFont, desc)};
}

// Needs a GL context current on this thread. A shader that does not build, an incomplete shadow
// framebuffer or a GL error fails the whole call; a font that does not load does not.
Result<std::unique_ptr<Renderer>> Renderer::Create(const RendererDesc& desc, FontBake fonts) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version == nullptr) return Fail("renderer: no current GL context");
    auto impl = std::make_unique<Impl>();
    impl->desc = desc;
    // The standard has ES contexts begin their version string with this prefix, while desktop GL
    // begins with the version number.
    impl->gles = std::strncmp(version, "OpenGL ES", 9) == 0;
    // Baking the glyph atlases is the slowest part of start-up and needs no GL: whatever the
    // caller has not started yet bakes on worker threads while the shaders compile here.
    if (!fonts.regular.valid()) fonts.regular = StartFace(desc.regularFont, desc);
    if (!fonts.bold.valid()) fonts.bold = StartFace(desc.boldFont, desc);

    // A CPU rasterizer fills and filters every texel of a shadow map each frame.
    const char* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // GL may return null here, and building a std::string from a null pointer is undefined
    // behaviour.
    std::string name = rendererName != nullptr ? rendererName : "";
    bool software =
        name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos;
    // Settles three things together: whether the depth shader is built, how large the shadow
    // texture is and whether DrawView runs the shadow pass. They must agree, since that pass needs
    // both the shader and a real map.
    impl->shadowsAllowed = !software || desc.softwareShadows;

    // One program to build at start-up; out is where it is stored and also what selects its
    // defines in the loop below.
    struct Source {
        Program* out;
        const char* name;
        const char* vs;
        const char* fs;
    };
    Program& fullScene = impl->sceneVariants[kSceneFullVariant];
    // The full scene variant is built now, not on demand, because UseScene falls back to it when a
    // smaller variant does not build.
    std::vector<Source> sources = {{&fullScene, "scene", kSceneVertex, kSceneFragment},
                                   {&impl->overlay, "overlay", kOverlayVertex, kOverlayFragment}};
    // Only the shadow map pass uses the depth shader: no compile where it never runs.
    if (impl->shadowsAllowed)
        sources.push_back({&impl->depth, "depth", kDepthVertex, kDepthFragment});
    for (const Source& s : sources) {
        auto program = BuildProgram(impl->gles, s.name, s.vs, s.fs,
                                    s.out == &fullScene       ? SceneDefines(kSceneFullVariant)
                                    : s.out == &impl->overlay ? CanvasDefines(kCanvasAll)
                                                              : "");
        if (!program) return Fail("renderer: " + program.error());
        *s.out = program.value();
    }

    glGenBuffers(1, &impl->instanceBuffer);
    // Overlay geometry (canvas, labels, blob shadows) shares one vertex layout.
    glGenVertexArrays(1, &impl->overlayVao);
    glGenBuffers(1, &impl->overlayVbo);
    glGenBuffers(1, &impl->overlayEbo);
    // The vertex array records the element buffer and, for each attribute, the array buffer bound
    // at the time. It is therefore bound before both buffers and released after the attributes are
    // set.
    glBindVertexArray(impl->overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, impl->overlayVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, impl->overlayEbo);
    struct Attr {
        GLint size;
        size_t offset;
    };
    // The position in this table is the attribute location, 0 to 7, so its order must match the
    // overlay shader's inputs. Sizes count floats; offsets come from the struct, so its own field
    // order is free.
    const Attr attrs[] = {{3, offsetof(CanvasVertex, pos)},     {2, offsetof(CanvasVertex, uv)},
                          {2, offsetof(CanvasVertex, local)},   {4, offsetof(CanvasVertex, color)},
                          {4, offsetof(CanvasVertex, shape)},   {4, offsetof(CanvasVertex, fill)},
                          {4, offsetof(CanvasVertex, outline)}, {4, offsetof(CanvasVertex, extra)}};
    for (GLuint i = 0; i < 8; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, attrs[i].size, GL_FLOAT, GL_FALSE, sizeof(CanvasVertex),
                              reinterpret_cast<const void*>(attrs[i].offset));
    }
    glBindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    // DrawInstanced binds this texture for batches whose handle is empty or no longer names a
    // texture.
    impl->whiteTexture = impl->CreateTexture2D({1, 1}, GL_RGBA8, GL_RGBA, white, false);

    // Shadow map: a depth texture compared in the shader's sampler2DShadow (hardware 2x2 PCF).
    // Where no shadow map is drawn the texture only stands in for the sampler: one texel.
    int shadowSize =
        !impl->shadowsAllowed
            ? 1
            : std::clamp(software ? desc.softwareShadowMapSize : desc.shadowMapSize, 256, 8192);
    // The size really used replaces the one asked for, because ShadowMatrix, the shadow viewport
    // and the texel uniform all read it from desc. A request for 100 texels becomes 256 here, and
    // 1 where shadows are off.
    impl->desc.shadowMapSize = shadowSize;
    glGenTextures(1, &impl->shadowTexture);
    glBindTexture(GL_TEXTURE_2D, impl->shadowTexture);
    // Storage without content; DrawShadowMap clears it before drawing into it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, a lookup returns the outcome of the depth test instead of the depth: 1
    // where the reference depth is at most the stored one, so nothing nearer to the light is in
    // the way.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &impl->shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, impl->shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, impl->shadowTexture,
                           0);
    GLenum none = GL_NONE;
    // The framebuffer has no colour attachment. Naming none for drawing and reading keeps GL
    // versions that check these buffers from calling it incomplete.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    // The status is that of the bound framebuffer, so it is read before the screen is bound again.
    bool shadowOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!shadowOk) return Fail("renderer: shadow map framebuffer is incomplete");

    // Fonts are outside data: a missing file costs the text, not the game.
    auto loadFont = [&](std::future<Result<Font>>& bake, std::optional<Font>& out,
                        TextureHandle& tex) {
        // Blocks until the worker has finished. The upload that follows needs this thread, since
        // the GL context is current here.
        auto font = bake.get();
        if (!font) {
            LogOnce(LogLevel::Warn, "render: " + font.error() + "; text in this face is skipped");
            return;
        }
        // Reached only on success: a face that did not load leaves the optional empty, and Fonts
        // then returns null for it.
        out.emplace(std::move(font.value()));
        GLuint id =
            impl->CreateTexture2D(out->AtlasSize(), GL_R8, GL_RED, out->AtlasPixels().data(), true);
        tex = impl->AddTexture(id, out->AtlasSize(), false);
        out->ReleaseAtlasPixels();  // the texture holds them now
    };
    loadFont(fonts.regular, impl->regular, impl->regularAtlas);
    loadFont(fonts.bold, impl->bold, impl->boldAtlas);
    IconAtlas icons = BuildIconAtlas(64);
    impl->iconAtlas = impl->AddTexture(
        impl->CreateTexture2D({icons.size, icons.size}, GL_R8, GL_RED, icons.pixels.data(), true),
        {icons.size, icons.size}, false);

    // The other scene variants get their sampler units in UseScene when they are built; this one
    // never takes that path.
    SetSceneSamplers(fullScene);
    glUseProgram(impl->overlay.id);
    glUniform1i(impl->overlay.Uniform("uImage"), 0);
    glUniform1i(impl->overlay.Uniform("uDistance"), 1);
    glUseProgram(0);
    // GL keeps an error flag until it is read, so this single check covers the unchecked calls
    // above.
    if (glGetError() != GL_NO_ERROR) return Fail("renderer: GL error during set-up");
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

// The GL context must still be current. GL ignores the name 0 in delete calls, so programs never
// built and textures already released need no test.
Renderer::~Renderer() {
    Impl& r = *impl_;
    for (GpuMesh& m : r.meshes) {
        // ReleaseMesh deletes the GL objects but leaves their names in the slot. Deleting them
        // again could destroy objects that GL has since given the same names.
        if (!m.alive) continue;
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    for (GpuTarget& t : r.targets) {
        // The colour texture of a target sits in the texture table and is deleted by the next
        // loop, not here.
        if (t.fbo == 0) continue;
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteRenderbuffers(1, &t.depth);
    }
    for (GpuTexture& t : r.textures) glDeleteTextures(1, &t.id);
    glDeleteTextures(1, &r.whiteTexture);
    glDeleteTextures(1, &r.shadowTexture);
    glDeleteFramebuffers(1, &r.shadowFbo);
    glDeleteBuffers(1, &r.instanceBuffer);
    glDeleteBuffers(1, &r.overlayVbo);
    glDeleteBuffers(1, &r.overlayEbo);
    glDeleteVertexArrays(1, &r.overlayVao);
    for (Program& p : r.sceneVariants) glDeleteProgram(p.id);
    for (Program* p : {&r.depth, &r.overlay, &r.flat}) glDeleteProgram(p->id);
    for (Program& p : r.canvasVariants) glDeleteProgram(p.id);
}

// ---- Resources -------------------------------------------------------------------------------

MeshHandle Renderer::UploadMesh(const MeshData& mesh) {
    // An index past the last vertex would make the GPU read outside the buffer, so such a mesh is
    // refused here and the caller gets the empty handle, which draws nothing.
    if (!mesh.IsValid() || mesh.indices.empty()) {
        LogOnce(
            LogLevel::Warn,
            "render: UploadMesh: mesh arrays disagree, an index is out of range or it is empty");
        return {};
    }
    // The separate arrays are woven into one vertex record each, so one buffer and one stride
    // serve the four attributes.
    std::vector<GpuVertex> vertices(mesh.VertexCount());
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = {mesh.positions[i], mesh.normals[i], mesh.uvs[i], mesh.colors[i]};
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ebo);
    // Bound first, so that the element buffer and attribute layout below are recorded in this
    // mesh's vertex array and a later draw only has to bind that.
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(GpuVertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    const size_t offsets[] = {offsetof(GpuVertex, position), offsetof(GpuVertex, normal),
                              offsetof(GpuVertex, uv), offsetof(GpuVertex, color)};
    // Float counts of position, normal, uv and colour, in the order of the offsets above; the
    // index is the shader location.
    const GLint sizes[] = {3, 3, 2, 4};
    for (GLuint i = 0; i < 4; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                              reinterpret_cast<const void*>(offsets[i]));
    }
    // Locations 4 to 9 advance once per instance: four matrix columns, colour and emission. They
    // get no pointer yet, because BindInstanceAttributes sets it for each batch.
    for (GLuint i = 4; i < 10; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribDivisor(i, 1);
    }
    glBindVertexArray(0);
    m.indexCount = GLsizei(mesh.indices.size());
    // Kept in the mesh's own space; DrawView moves the box into the world for each item.
    m.bounds = mesh.Bounds();
    m.alive = true;
    // Reuse a released slot; its generation moves on so old handles stay invalid.
    auto& meshes = impl_->meshes;
    auto freeSlot =
        std::find_if(meshes.begin(), meshes.end(), [](const GpuMesh& g) { return !g.alive; });
    if (freeSlot != meshes.end()) {
        // If the slot last held generation 1, the new mesh gets 2, and Mesh returns null for a
        // handle that still says 1.
        m.generation = freeSlot->generation + 1;
        *freeSlot = m;
        // The handle index counts from 1, leaving 0 for the empty handle.
        return {uint32_t(freeSlot - meshes.begin()) + 1, m.generation};
    }
    m.generation = 1;
    meshes.push_back(m);
    return {uint32_t(meshes.size()), 1};
}

void Renderer::ReleaseMesh(MeshHandle h) {
    if (impl_->Mesh(h) == nullptr) {
        LogOnce(LogLevel::Warn, "render: ReleaseMesh: the mesh is not live (released twice?)");
        return;
    }
    GpuMesh& m = impl_->meshes[h.index - 1];
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
    // Nothing else is reset: the generation has to survive in the slot so that UploadMesh can
    // count on from it. Scene items that still name the mesh are skipped when drawn.
    m.alive = false;
}

bool Renderer::IsValid(MeshHandle h) const {
    return impl_->Mesh(h) != nullptr;
}

// A handle that is not live gives a default box instead of an error.
Aabb Renderer::MeshBounds(MeshHandle h) const {
    const GpuMesh* m = impl_->Mesh(h);
    return m != nullptr ? m->bounds : Aabb{};
}

TextureHandle Renderer::UploadTexture(const PixelImage& image) {
    // The product is taken in size_t so that large sides do not overflow an int. A 2 by 2 image
    // must bring exactly 16 bytes, or GL would read past the buffer.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != size_t(image.width) * size_t(image.height) * 4) {
        LogOnce(LogLevel::Warn,
                "render: UploadTexture: image has no pixels or a wrong buffer size");
        return {};
    }
    GLuint id = impl_->CreateTexture2D({image.width, image.height}, GL_RGBA8, GL_RGBA,
                                       image.pixels.data(), true);
    return impl_->AddTexture(id, {image.width, image.height}, false);
}

RenderTargetHandle Renderer::CreateRenderTarget(int width, int height) {
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        LogOnce(LogLevel::Warn, "render: CreateRenderTarget: size must be 1..8192 on each side");
        return {};
    }
    GpuTarget t;
    t.size = {width, height};
    GLuint color = impl_->CreateTexture2D(t.size, GL_RGBA8, GL_RGBA, nullptr, true);
    // Registered as bottom-up, because GL puts the first row of a drawn picture at the bottom,
    // unlike the uploaded images.
    t.color = impl_->AddTexture(color, t.size, true);
    // Depth and stencil are needed while drawing but never sampled, so a renderbuffer does instead
    // of a texture.
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              t.depth);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        LogOnce(LogLevel::Warn, "render: CreateRenderTarget: framebuffer incomplete");
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteRenderbuffers(1, &t.depth);
        return {};
    }
    // A released slot is taken again, so previews made and dropped over a long game do not
    // pile up; the colour texture's handle is new, so an old handle still names nothing.
    auto& targets = impl_->targets;
    auto freeSlot =
        std::find_if(targets.begin(), targets.end(), [](const GpuTarget& g) { return g.fbo == 0; });
    if (freeSlot != targets.end()) {
        *freeSlot = t;
        return {uint32_t(freeSlot - targets.begin()) + 1};
    }
    targets.push_back(t);
    return {uint32_t(targets.size())};
}

// An unknown or already released target is ignored without a warning, so a second release does no
// harm.
void Renderer::ReleaseRenderTarget(RenderTargetHandle target) {
    if (target.index == 0 || target.index > impl_->targets.size() ||
        impl_->targets[target.index - 1].fbo == 0)
        return;
    GpuTarget& t = impl_->targets[target.index - 1];
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteRenderbuffers(1, &t.depth);
    if (t.color.id != 0 && t.color.id <= impl_->textures.size()) {
        // A reference into the table: writing 0 through it is what makes Texture reject old
        // handles to this picture.
        GLuint& color = impl_->textures[t.color.id - 1].id;
        glDeleteTextures(1, &color);
        color = 0;
    }
    // This sets fbo back to 0, the mark by which CreateRenderTarget finds a free slot and the
    // destructor skips it.
    t = {};
}

size_t Renderer::RenderTargetCount() const {
    return size_t(std::count_if(impl_->targets.begin(), impl_->targets.end(),
                                [](const GpuTarget& t) { return t.fbo != 0; }));
}

// A released target was reset to default values, so its colour handle is empty too.
TextureHandle Renderer::TargetTexture(RenderTargetHandle target) const {
    if (target.index == 0 || target.index > impl_->targets.size()) return {};
    return impl_->targets[target.index - 1].color;
}

// The pointers go into the renderer and are valid no longer than it is. A face that did not load
// is null.
FontSet Renderer::Fonts() const {
    return {impl_->regular ? &*impl_->regular : nullptr, impl_->bold ? &*impl_->bold : nullptr};
}
const RenderStats& Renderer::Stats() const {
    return impl_->stats;
}
bool Renderer::IsGles() const {
    return impl_->gles;
}

// ---- Frame -----------------------------------------------------------------------------------

void Renderer::BeginFrame(glm::ivec2 viewport, glm::vec4 clearColor) {
    Impl& r = *impl_;
    // Reset once per frame, so the figures add up over preview targets, shadow passes and the main
    // view.
    r.stats = {};
    // A window may report 0 by 0, for instance when minimised; at least one pixel on each side
    // keeps later sizes and ratios usable.
    r.viewport = glm::max(viewport, glm::ivec2(1));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, r.viewport.x, r.viewport.y);
    // The clear waits for the first draw on the screen: a software rasterizer keeps a clear
    // that opens a pass as a cheap per-tile note, but fills every pixel when the shadow map or
    // a preview target is drawn in between.
    r.pendingClear = clearColor;
    // The backdrop lasts one frame, so SetBackdrop has to come after BeginFrame, and before the
    // first drawing on the screen, because the delayed clear already applies its tint.
    r.backdrop = {};
}

void Renderer::SetBackdrop(CanvasBackdrop backdrop) {
    impl_->backdrop = std::move(backdrop);
}

// Clears at most once per frame. glClear acts on the bound framebuffer, so callers must have the
// screen bound.
void Renderer::Impl::ClearScreenIfPending() {
    if (!pendingClear) return;
    glm::vec4 c = *pendingClear;
    pendingClear.reset();
    const glm::vec4& t = backdrop.tint;
    // The tint scales by its w and then adds its rgb: a clear value of 0.4 with w 0.5 and rgb 0.1
    // becomes 0.3. Scene shaders receive the same tint as a uniform.
    c = {glm::vec3(c) * t.w + glm::vec3(t), c.a};
    // Scissor and write masks limit glClear, and earlier drawing may have left them set. Without
    // this reset, parts of the old frame could stay.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(c.r, c.g, c.b, c.a);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void Renderer::DrawScene(const SceneView& view) {
    // With the scene hidden no item is drawn or counted, but the clear still has to happen so that
    // what follows starts on a fresh screen.
    if (impl_->backdrop.HidesScene()) {
        impl_->ClearScreenIfPending();
        return;
    }
    impl_->DrawView(view);
}

void Renderer::DrawSceneToTarget(RenderTargetHandle target, const SceneView& view,
                                 glm::vec4 clearColor) {
    if (target.index == 0 || target.index > impl_->targets.size() ||
        impl_->targets[target.index - 1].fbo == 0) {
        LogOnce(LogLevel::Warn, "render: DrawSceneToTarget: unknown render target");
        return;
    }
    Impl& r = *impl_;
    const GpuTarget& t = r.targets[target.index - 1];
    // The viewport is lent to the target and given back at the end. DrawView reads it to restore
    // the viewport after the shadow map, so it must hold the target's size during the call.
    glm::ivec2 screen = r.viewport;
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    r.viewport = t.size;
    glViewport(0, 0, t.size.x, t.size.y);
    // A depth clear is dropped while depth writes are off, so they are turned on first.
    glDepthMask(GL_TRUE);
    glClearColor(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // DrawView asks GL which framebuffer is bound and so knows this is not the screen: the pending
    // clear and the backdrop stay untouched.
    r.DrawView(view);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    r.viewport = screen;
    glViewport(0, 0, screen.x, screen.y);
}

void Renderer::DrawCanvas(const Canvas2D& canvas) {
    // In a frame without a scene the canvas is the first thing on the screen and has to trigger
    // the clear itself.
    impl_->ClearScreenIfPending();
    impl_->DrawCanvasList(canvas);
}

Result<PixelImage> Renderer::ReadPixels() const {
    glm::ivec2 size = impl_->viewport;
    // BeginFrame raises sizes to at least 1, so a viewport of 1 by 1 is treated like one that was
    // never set.
    if (size.x <= 1 && size.y <= 1) return Fail("ReadPixels: no frame was begun");
    PixelImage img{size.x, size.y, std::vector<uint8_t>(size_t(size.x) * size_t(size.y) * 4)};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // If nothing has been drawn yet, the clear is still waiting, and the read would return
    // leftovers instead of the background.
    impl_->ClearScreenIfPending();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    if (glGetError() != GL_NO_ERROR) return Fail("ReadPixels: GL refused the read");
    // GL returns the bottom row first, while image files start at the top.
    img.FlipVertically();
    return img;
}

Result<PixelImage> Renderer::ReadScreenshot() const {
    auto img = ReadPixels();
    if (!img) return img;
    // The back buffer's alpha is whatever blending left; a screenshot is opaque.
    for (size_t i = 3; i < img.value().pixels.size(); i += 4) img.value().pixels[i] = 255;
    return img;
}

Status Renderer::SaveScreenshot(const std::string& path) const {
    auto img = ReadScreenshot();
    if (!img) return Fail(img.error());
    return WritePng(path, img.value());
}

// ---- Scene passes ----------------------------------------------------------------------------

glm::mat4 Renderer::Impl::ShadowMatrix(const SceneView& view) const {
    glm::vec3 dir = glm::normalize(view.light.direction);
    // lookAt breaks down when up is parallel to the view direction, so a sun almost straight above
    // or below uses the z axis instead.
    glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // The lower bound keeps the projection from having zero width, which would divide by zero.
    float r = std::max(view.shadow.radius, 0.5f);
    glm::mat4 rotation = glm::lookAt(glm::vec3(0.0f), dir, up);
    // Snap the centre to whole texels so shadows do not shimmer as the player moves.
    glm::vec3 c = glm::vec3(rotation * glm::vec4(view.shadow.center, 1.0f));
    // World size of one shadow texel. A radius of 16 with a 2048 map gives 32 / 2048 = 0.015625,
    // so a centre at x = 1.01 moves to 65 texels, 1.015625. Depth is not rounded, since it does
    // not shift the texel grid.
    float texel = 2.0f * r / float(desc.shadowMapSize);
    c.x = std::round(c.x / texel) * texel;
    c.y = std::round(c.y / texel) * texel;
    // Puts the centre 2r in front of the light, halfway through the depth range of about 0 to 4r.
    // With r = 16 it lies at 32 of 64, so objects up to 32 units towards the sun can still cast.
    glm::mat4 lightView =
        glm::translate(glm::mat4(1.0f), -(c + glm::vec3(0, 0, 2.0f * r))) * rotation;
    return glm::ortho(-r, r, -r, r, 0.01f, 4.0f * r) * lightView;
}

// Points the instance attributes at the batch's first record. The offset does the work of a base
// instance, which core OpenGL ES 3 draw calls do not offer. The mesh's vertex array must be bound,
// because it stores these pointers.
void Renderer::Impl::BindInstanceAttributes(size_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    size_t base = firstInstance * sizeof(GpuInstance);
    // A matrix attribute fills four locations, one per column, here 4 to 7.
    for (GLuint col = 0; col < 4; ++col)
        glVertexAttribPointer(4 + col, 4, GL_FLOAT, GL_FALSE, sizeof(GpuInstance),
                              reinterpret_cast<const void*>(base + col * sizeof(glm::vec4)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(GpuInstance),
                          reinterpret_cast<const void*>(base + offsetof(GpuInstance, color)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(GpuInstance),
                          reinterpret_cast<const void*>(base + offsetof(GpuInstance, emission)));
}

// Draws the items in exactly the given order, joining only neighbours. Meshes A A B A make three
// draws of 2, 1 and 1 instances, so the caller's sorting decides how well it batches.
void Renderer::Impl::DrawInstanced(const std::vector<uint32_t>& order, const SceneView& view,
                                   bool sorted, bool depthOnly) {
    if (order.empty()) return;
    instances.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const DrawItem& item = view.items[order[i]];
        const Surface& m = item.material;
        instances[i] = {item.world, m.color, glm::vec4(m.emission, 0.0f)};
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // The records of the whole list go up once and each batch reads its own part. Giving the
    // buffer new storage lets the driver avoid waiting for draws that still use the old one.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(GpuInstance)),
                 instances.data(), GL_STREAM_DRAW);
    // Consecutive items that share mesh, texture, shading and blend state are one instanced draw.
    for (size_t start = 0; start < order.size();) {
        const DrawItem& first = view.items[order[start]];
        size_t end = start + 1;
        while (end < order.size()) {
            const DrawItem& next = view.items[order[end]];
            // Colour, emission and transform may differ within a batch, as they travel in the
            // instance record. Anything set through a uniform, a texture or GL state has to be
            // compared here.
            if (!(next.mesh == first.mesh) || !(next.material.texture == first.material.texture) ||
                next.material.blend != first.material.blend ||
                SceneShading(next.material) != SceneShading(first.material))
                break;
            ++end;
        }
        const GpuMesh* mesh = Mesh(first.mesh);
        // The mesh may have been released since the view was filled. Its batch is skipped, while
        // start still moves past it below.
        if (mesh != nullptr) {
            if (!depthOnly) {
                const GpuTexture* tex = Texture(first.material.texture);
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, tex != nullptr ? tex->id : whiteTexture);
                // Untextured batches skip the fetch: a software rasterizer pays for every one.
                UseScene((tex != nullptr ? kSceneTextured : 0) | SceneShading(first.material));
                // The sorted pass may hold unblended items too, so the state is set per batch.
                // Blended ones test depth but do not write it, or they would hide other
                // see-through things drawn after them. The opaque pass relies on the state
                // DrawView set.
                if (sorted) {
                    bool blend = first.material.blend;
                    if (blend)
                        glEnable(GL_BLEND);
                    else
                        glDisable(GL_BLEND);
                    glDepthMask(blend ? GL_FALSE : GL_TRUE);
                }
            }
            // Must come before BindInstanceAttributes, which would otherwise write its pointers
            // into another vertex array.
            glBindVertexArray(mesh->vao);
            BindInstanceAttributes(start);
            GLsizei count = GLsizei(end - start);
            glDrawElementsInstanced(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                                    count);
            stats.drawCalls += 1;
            // A mesh with 36 indices drawn 10 times adds 12 * 10 = 120. The count is 64-bit before
            // the multiplication, so large scenes do not overflow.
            stats.triangles += int64_t(mesh->indexCount / 3) * count;
            // Shadow draws cost calls and triangles but show no further objects, so their
            // instances are not counted a second time.
            if (!depthOnly) stats.instances += count;
        }
        start = end;
    }
    glBindVertexArray(0);
}

// Uses the worldBounds that DrawView has just filled. It leaves the shadow framebuffer and its
// viewport bound, and the caller restores both.
void Renderer::Impl::DrawShadowMap(const SceneView& view, const glm::mat4& lightViewProj) {
    // The frustum is the light's, so an object behind the camera can still cast into view. The
    // position is the camera's, so layer distances drop a caster by its distance from the viewer.
    CullParams cull{Frustum::FromMatrix(lightViewProj), CameraPositionFromView(view.view),
                    view.farClip, view.layerCullDistances};
    std::vector<uint32_t> casters;
    for (uint32_t i = 0; i < view.items.size(); ++i) {
        const DrawItem& item = view.items[i];
        if (!item.material.castShadow || IsSortedPass(item.material) || item.material.unlit)
            continue;
        if (IsItemVisible(cull, worldBounds[i], item.layer)) casters.push_back(i);
    }
    // Order does not change a depth map, so grouping by mesh serves to form larger instanced
    // draws.
    std::sort(casters.begin(), casters.end(), [&](uint32_t a, uint32_t b) {
        return view.items[a].mesh.index < view.items[b].mesh.index;
    });
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, desc.shadowMapSize, desc.shadowMapSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);  // open meshes (planes, ramps seen from below) still cast
    // Pushes the stored depth slightly away from the light, so that a lit surface does not shadow
    // itself through rounding.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(depth.id);
    glUniformMatrix4fv(depth.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(lightViewProj));
    // In depth-only mode no texture or scene shader is bound, so the depth program set above stays
    // in use.
    DrawInstanced(casters, view, false, true);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Draws into whatever framebuffer is bound on entry, whose size viewport must hold. Callers clear
// an off-screen target themselves.
void Renderer::Impl::DrawView(const SceneView& view) {
    // 1. World bounds and the draw plan.
    worldBounds.resize(view.items.size());
    for (size_t i = 0; i < view.items.size(); ++i) {
        const GpuMesh* mesh = Mesh(view.items[i].mesh);
        // An item without a live mesh still gets a box, since PlanDraws and DrawShadowMap look
        // boxes up by item index.
        worldBounds[i] = mesh != nullptr ? mesh->bounds.Transformed(view.items[i].world) : Aabb{};
    }
    DrawPlan plan = PlanDraws(view, worldBounds);
    stats.culled += plan.culled;

    // 2. Shadow map from the sun.
    GLint target = 0;
    // Asked before the shadow pass binds its own framebuffer, so it can be restored; 0 means the
    // screen.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    glm::mat4 lightViewProj = ShadowMatrix(view);
    bool shadows = shadowsAllowed && view.shadow.enabled && view.shadow.strength > 0.0f;
    if (shadows) {
        DrawShadowMap(view, lightViewProj);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
        glViewport(0, 0, viewport.x, viewport.y);
    }
    // Placed after the shadow pass so that the clear opens the screen's own pass and is not cut
    // off from it by a change of framebuffer.
    if (target == 0) {
        ClearScreenIfPending();
        BeginBackdrop();
    }

    // 3. Opaque queues, instanced.
    SceneUniforms& u = sceneUniforms;
    u.viewProj = view.projection * view.view;
    u.lightViewProj = lightViewProj;
    u.lightDir = glm::normalize(view.light.direction);
    u.lightColor = view.light.color;
    u.ambientSky = view.ambientSky;
    u.ambientGround = view.ambientGround;
    u.fogColor = view.fog.color;
    // The shader takes the range's inverse: a multiply instead of a division on every pixel.
    u.fogRange = {view.fog.start,
                  view.fog.end > view.fog.start ? 1.0f / (view.fog.end - view.fog.start) : 0.0f};
    u.cameraPos = CameraPositionFromView(view.view);
    u.shadowStrength = shadows ? std::clamp(view.shadow.strength, 0.0f, 1.0f) : 0.0f;
    u.shadowTexel = 1.0f / float(desc.shadowMapSize);
    // An end at or before the start switches fog off. A range of 20 to 60 sets the bit and passes
    // 1 / 40 = 0.025.
    u.features = (shadows ? kSceneShadows : 0) | (view.fog.end > view.fog.start ? kSceneFog : 0);
    // Off-screen pictures get the neutral tint, times 1 plus 0, so a backdrop on the screen does
    // not colour previews.
    u.tint = target == 0 ? backdrop.tint : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    // The uniforms have changed, so even a variant that is still bound has to load them again.
    boundScene = -1;
    UseScene(0);
    // The shadow map stays on unit 2 for the whole view; DrawInstanced switches back to unit 0
    // before it binds a batch's texture.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    // Turned on again here because the shadow pass switched it off.
    glEnable(GL_CULL_FACE);
    // A view that mirrors one axis (a left-handed world seen through a GL camera) turns every
    // triangle's winding around, so the faces to drop are the other ones.
    glCullFace(glm::determinant(glm::mat3(view.view)) < 0.0f ? GL_FRONT : GL_BACK);
    glDisable(GL_BLEND);
    DrawInstanced(plan.opaque, view, false, false);

    // 4. Blob shadows lie on what was just drawn.
    DrawBlobShadows(view);

    // 5. Sorted queues, back to front.
    boundScene = -1;  // the blob shadows used the overlay program
    UseScene(0);
    // Alpha has its own factors so that a transparent target ends up with true coverage: a surface
    // of alpha 0.5 over 0 leaves 0.5, where the colour factors would leave 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    DrawInstanced(plan.sorted, view, true, false);

    // 6. Labels last: they blend over everything they are in front of.
    DrawLabels(view);
    // Closes the BeginBackdrop above and is tied to the same condition, so the two stay paired.
    if (target == 0) EndBackdrop();
    glDisable(GL_BLEND);
    // Blended batches may have turned depth writes off, and a later depth clear would then do
    // nothing.
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
}

}  // namespace hs
