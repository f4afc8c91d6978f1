// Overlay geometry of the renderer: blob shadows and 3D labels inside the scene, and the 2D
// canvas on top. All of it uses the overlay shader and the CanvasVertex layout.

#include <algorithm>
#include <array>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/render/renderer_internal.h"

namespace hs {
namespace {

// Copies proto into four vertices and sets only position, local coordinate and uv on each. The
// corners must come in the order of the local table, going round the quad, with uv as (u0, v0, u1,
// v1). If 8 vertices are already present, the new indices are 8, 9, 10 and 8, 10, 11.
void PushQuad(std::vector<CanvasVertex>& v, std::vector<uint32_t>& idx, const glm::vec3 corners[4],
              const CanvasVertex& proto, glm::vec4 uv) {
    uint32_t base = uint32_t(v.size());
    const glm::vec2 local[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        CanvasVertex c = proto;
        c.pos = corners[i];
        c.local = local[i];
        c.uv = {local[i].x < 0.5f ? uv.x : uv.z, local[i].y < 0.5f ? uv.y : uv.w};
        v.push_back(c);
    }
    idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

}  // namespace

// Replaces the whole content of the shared buffers, so geometry has to be drawn before the next
// upload. The vertex array is bound first because the element buffer binding is stored in it, and
// it stays bound for the caller's draw.
void Renderer::Impl::UploadOverlay(const std::vector<CanvasVertex>& v,
                                   const std::vector<uint32_t>& i) {
    glBindVertexArray(overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(CanvasVertex)), v.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlayEbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(i.size() * sizeof(uint32_t)), i.data(),
                 GL_STREAM_DRAW);
}

// Resets the overlay program to a known state, with white on both texture units. A caller that
// needs an atlas must bind it afterwards, or this call would replace it.
void Renderer::Impl::UseOverlay(const glm::mat4& transform, glm::vec4 tint) {
    glUseProgram(overlay.id);
    glUniformMatrix4fv(overlay.Uniform("uTransform"), 1, GL_FALSE, glm::value_ptr(transform));
    glUniform4fv(overlay.Uniform("uTint"), 1, glm::value_ptr(tint));
    glUniform1f(overlay.Uniform("uFlipImageV"), 0.0f);
    glUniform1f(overlay.Uniform("uAlphaCut"), 0.002f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
}

void Renderer::Impl::BindCanvasTexture(const CanvasTexture& t, GLenum unit, bool& flipY) {
    using S = CanvasTexture::Source;
    // Each font face falls back to the other one's atlas when its own is absent. Whatever still
    // finds no texture is drawn with the white one, so the previous batch's texture cannot leak
    // in.
    TextureHandle h = t.source == S::FontRegular ? (regularAtlas ? regularAtlas : boldAtlas)
                      : t.source == S::FontBold  ? (boldAtlas ? boldAtlas : regularAtlas)
                      : t.source == S::Icons     ? iconAtlas
                                                 : t.handle;
    const GpuTexture* tex = t.source == S::None ? nullptr : Texture(h);
    if (t.source == S::Handle && tex == nullptr)
        LogOnce(LogLevel::Warn, "render: canvas image texture is not live");
    flipY = tex != nullptr && tex->flipY;
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, tex != nullptr ? tex->id : whiteTexture);
}

void Renderer::Impl::DrawBlobShadows(const SceneView& view) {
    if (view.blobShadows.empty()) return;
    overlayVertices.clear();
    overlayIndices.clear();
    for (const BlobShadow& b : view.blobShadows) {
        // A zero or negative radius becomes 0.01, so the quad keeps some area.
        float r = std::max(b.radius, 0.01f);
        // A disc filling the quad, shrunk by half the radius and blurred by the full radius:
        // dark in the middle, gone exactly at the quad's rim.
        CanvasVertex proto;
        proto.color = {0.0f, 0.0f, 0.0f, std::clamp(b.opacity, 0.0f, 1.0f)};
        proto.shape = {float(CanvasKind::Shape), r, 2.0f * r, 2.0f * r};
        proto.extra = {0.0f, r, 0.5f * r, 0.0f};
        glm::vec3 c = b.position + glm::vec3(0.0f, 0.01f, 0.0f);
        const glm::vec3 corners[4] = {c + glm::vec3(-r, 0, -r), c + glm::vec3(r, 0, -r),
                                      c + glm::vec3(r, 0, r), c + glm::vec3(-r, 0, r)};
        PushQuad(overlayVertices, overlayIndices, corners, proto, {0, 0, 1, 1});
    }
    UploadOverlay(overlayVertices, overlayIndices);
    UseOverlay(view.projection * view.view, sceneUniforms.tint);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that blending does not eat into the target's alpha: 0.5 over an
    // opaque 1 gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // With depth writes off, overlapping shadows blend instead of hiding each other.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Negative offsets pull the quads towards the viewer in depth, on top of the 0.01 lift, so
    // they do not flicker against the ground they lie on.
    glPolygonOffset(-1.0f, -4.0f);
    glDrawElements(GL_TRIANGLES, GLsizei(overlayIndices.size()), GL_UNSIGNED_INT, nullptr);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    stats.drawCalls += 1;
    stats.triangles += int64_t(overlayIndices.size() / 3);
}

void Renderer::Impl::DrawLabels(const SceneView& view) {
    if (view.labels.empty()) return;
    glm::mat4 invView = glm::inverse(view.view);
    // The first two columns of the inverse view matrix are the camera's right and up directions in
    // world space.
    glm::vec3 camRight(invView[0]), camUp(invView[1]);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);  // a label seen from behind still shows, mirrored
    // One batch per face: regular then bold.
    for (FontStyle style : {FontStyle::Regular, FontStyle::Bold}) {
        const Font* font =
            FontSet{regular ? &*regular : nullptr, bold ? &*bold : nullptr}.Get(style);
        if (font == nullptr) {
            LogOnce(LogLevel::Warn, "render: 3D labels are skipped: no font loaded");
            return;
        }
        // The atlas must match the font that Get returned, not the requested style, because the
        // glyph uvs come from that font.
        bool isBoldFace = bold && font == &*bold;
        overlayVertices.clear();
        overlayIndices.clear();
        float base = font->BaseSize();
        float lineHeight = font->LineHeight(base);
        for (const TextLabel3D& label : view.labels) {
            if (label.style != style || label.text.empty()) continue;
            TextLayout layout = font->Layout(label.text, {.size = base, .align = label.align});
            // With a line height of 40 base pixels and a label size of 0.5, k is 0.0125, so a
            // layout of 80 by 40 pixels becomes 1 by 0.5 units.
            float k = label.size / lineHeight;  // base pixels to label units
            glm::vec2 half = layout.size * 0.5f;
            glm::vec3 origin(label.world[3]);
            glm::vec3 axisX, axisY;
            if (label.faceCamera) {
                // Only the lengths of the label's axes are used here: its scale survives and its
                // rotation is replaced by the camera's.
                axisX = camRight * glm::length(glm::vec3(label.world[0]));
                axisY = camUp * glm::length(glm::vec3(label.world[1]));
            } else {
                axisX = glm::vec3(label.world[0]);
                axisY = glm::vec3(label.world[1]);
            }
            // Layout pixels start at the top left with y down. Subtracting from half centres the
            // block on the origin and turns y up: with half (40, 20) and k 0.0125, pixel (0, 0)
            // lands at (-0.5, 0.25).
            auto place = [&](glm::vec2 px) {
                glm::vec2 l((px.x - half.x) * k, (half.y - px.y) * k);
                return origin + axisX * l.x + axisY * l.y;
            };
            CanvasVertex proto;
            proto.color = label.color;
            proto.outline = label.outlineColor;
            proto.shape = {float(CanvasKind::Distance), 0, 0, 0};
            proto.extra = {OutlineThreshold(label.outlineWidth * lineHeight, 1.0f), 0, 0, 0};
            for (const GlyphQuad& g : layout.quads) {
                const glm::vec3 corners[4] = {place(g.p0), place({g.p1.x, g.p0.y}), place(g.p1),
                                              place({g.p0.x, g.p1.y})};
                PushQuad(overlayVertices, overlayIndices, corners, proto, {g.uv0, g.uv1});
            }
        }
        // No label of this style had glyphs; the other style may still have some, so the loop goes
        // on.
        if (overlayIndices.empty()) continue;
        UploadOverlay(overlayVertices, overlayIndices);
        UseOverlay(view.projection * view.view, sceneUniforms.tint);
        // Must follow UseOverlay, which has just put the white texture on this unit.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, Texture(isBoldFace ? boldAtlas : regularAtlas)->id);
        glDrawElements(GL_TRIANGLES, GLsizei(overlayIndices.size()), GL_UNSIGNED_INT, nullptr);
        stats.drawCalls += 1;
        stats.triangles += int64_t(overlayIndices.size() / 3);
    }
    glDepthMask(GL_TRUE);
}

// Builds the program on first use. After a failed build the id stays 0, so callers have to test it
// before drawing, and the next call tries again.
const Program& Renderer::Impl::Flat() {
    if (flat.id == 0) {
        auto built = BuildProgram(gles, "flat", kOverlayVertex, kFlatFragment);
        if (built)
            flat = built.value();
        else
            LogOnce(LogLevel::Warn, "render: " + built.error() + "; the scene is drawn everywhere");
    }
    return flat;
}

// Limits the following scene drawing to the visible rectangle and fills the depth buffer where
// occluders will cover it. The scissor stays on after the return, also when there are no
// occluders, until EndBackdrop.
void Renderer::Impl::BeginBackdrop() {
    if (!backdrop.visible) return;
    const Rect2D& v = *backdrop.visible;
    glEnable(GL_SCISSOR_TEST);
    // The rectangle has y down and GL has y up: in a viewport 1080 high, y 100 and h 300 give a
    // lower edge of 680.
    glScissor(GLint(v.x), GLint(float(viewport.y) - v.y - v.h), GLsizei(v.w), GLsizei(v.h));
    if (backdrop.occluders.empty() || Flat().id == 0) return;
    // The occluders at the near plane, in depth only: the scene's fragments behind them fail
    // the depth test before they are shaded.
    overlayVertices.clear();
    overlayIndices.clear();
    for (const Rect2D& r : backdrop.occluders) {
        // The projection below has near -1 and far 1 and negates z, so z = 1 lands on -1 in clip
        // space, the near plane.
        const glm::vec3 corners[4] = {{r.x, r.y, 1.0f},
                                      {r.x + r.w, r.y, 1.0f},
                                      {r.x + r.w, r.y + r.h, 1.0f},
                                      {r.x, r.y + r.h, 1.0f}};
        PushQuad(overlayVertices, overlayIndices, corners, CanvasVertex{}, {0, 0, 1, 1});
    }
    UploadOverlay(overlayVertices, overlayIndices);
    glUseProgram(flat.id);
    glm::vec2 size(viewport);
    glm::mat4 transform = glm::ortho(0.0f, size.x, size.y, 0.0f, -1.0f, 1.0f);
    glUniformMatrix4fv(flat.Uniform("uTransform"), 1, GL_FALSE, glm::value_ptr(transform));
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // GL writes no depth while the depth test is disabled, so it is enabled and made to pass with
    // GL_ALWAYS. Under GL_LEQUAL, set again below, anything farther than the near plane then
    // fails.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    // The y-down projection reverses the winding of the quads, so culling could remove them.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDrawElements(GL_TRIANGLES, GLsizei(overlayIndices.size()), GL_UNSIGNED_INT, nullptr);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glBindVertexArray(0);
    stats.drawCalls += 1;
    stats.triangles += int64_t(overlayIndices.size() / 3);
}

// Removes only the scissor; the occluders' depth remains in the buffer.
void Renderer::Impl::EndBackdrop() {
    glDisable(GL_SCISSOR_TEST);
}

std::string CanvasDefines(int features) {
    std::string defines;
    if (features & kCanvasShapes) defines += "#define SHAPES\n";
    if (features & kCanvasImages) defines += "#define IMAGES\n";
    if (features & kCanvasGlyphs) defines += "#define GLYPHS\n";
    if (features & kCanvasFills) defines += "#define FILLS\n";
    return defines;
}

// Compiles each reduced shader once, on first use, and keeps it in its slot. The full variant is
// not built here: it, like a variant that fails to build, resolves to the overlay program. Sampler
// units are set just once because uniforms stay with their program.
const Program& Renderer::Impl::CanvasProgram(int variant) {
    Program& p = canvasVariants[size_t(variant)];
    if (p.id == 0 && variant != kCanvasAll) {
        auto built =
            BuildProgram(gles, "overlay", kOverlayVertex, kOverlayFragment, CanvasDefines(variant));
        if (built) {
            p = built.value();
            glUseProgram(p.id);
            glUniform1i(p.Uniform("uImage"), 0);
            glUniform1i(p.Uniform("uDistance"), 1);
        } else {
            LogOnce(LogLevel::Warn, "render: " + built.error() + "; using the full canvas shader");
        }
    }
    return p.id != 0 ? p : overlay;
}

// Uploads the whole canvas once, then draws its batches in list order, so later ones cover earlier
// ones. Program, blending and uniform changes are tracked to skip repeated work. Coverage is
// recorded even for an empty canvas.
void Renderer::Impl::DrawCanvasList(const Canvas2D& canvas) {
    stats.uiCoverage = canvas.Coverage(glm::vec2(viewport));
    if (canvas.Batches().empty()) return;
    UploadOverlay(canvas.Vertices(), canvas.Indices());
    glm::vec2 size(viewport);
    const glm::mat4 transform = glm::ortho(0.0f, size.x, size.y, 0.0f, -1.0f, 1.0f);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Each program's frame-wide uniforms are set the first time this list binds it.
    std::array<bool, kCanvasVariants> ready{};
    bool flatReady = false;
    GLuint bound = 0;
    GLint alphaCut = -1, flip = -1;
    glUseProgram(0);
    for (const CanvasBatch& b : canvas.Batches()) {
        // Opaque insides: one colour written, nothing blended (the overlay program draws the
        // same pixels when the flat one is missing).
        const bool flatBatch = b.flat && Flat().id != 0;
        if (flatBatch) {
            if (bound != flat.id) {
                glUseProgram(flat.id);
                if (!flatReady)
                    glUniformMatrix4fv(flat.Uniform("uTransform"), 1, GL_FALSE,
                                       glm::value_ptr(transform));
                flatReady = true;
                bound = flat.id;
                glDisable(GL_BLEND);
            }
        } else {
            // A batch with no recorded kinds gets the full program; otherwise the kind bits, plus
            // the fill bit when needed, select the smallest one.
            int variant = b.kinds == 0 ? kCanvasAll : b.kinds | (b.fills ? kCanvasFills : 0);
            const Program& p = CanvasProgram(variant);
            if (bound != p.id) {
                // Blending is off at the start and after a flat batch; between two overlay
                // variants it is already on.
                if (bound == 0 || bound == flat.id) glEnable(GL_BLEND);
                if (!ready[size_t(variant)]) {
                    UseOverlay(transform);  // binds the full program; then this one
                    glUseProgram(p.id);
                    glUniformMatrix4fv(p.Uniform("uTransform"), 1, GL_FALSE,
                                       glm::value_ptr(transform));
                    glUniform4f(p.Uniform("uTint"), 0.0f, 0.0f, 0.0f, 1.0f);
                    glUniform1f(p.Uniform("uAlphaCut"), 0.002f);
                    ready[size_t(variant)] = true;
                } else {
                    glUseProgram(p.id);
                }
                // Uniform locations belong to one program, so they are fetched again at each
                // switch.
                alphaCut = p.Uniform("uAlphaCut");
                flip = p.Uniform("uFlipImageV");
                bound = p.id;
            }
        }
        if (b.clip) {
            // Canvas rectangles are y down; GL scissors are y up.
            glEnable(GL_SCISSOR_TEST);
            // Sizes are clamped at 0 because glScissor rejects negative ones with an error, which
            // would leave the previous rectangle in force.
            glScissor(GLint(b.clip->x), GLint(size.y - b.clip->y - b.clip->h),
                      GLsizei(std::max(0.0f, b.clip->w)), GLsizei(std::max(0.0f, b.clip->h)));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        if (!flatBatch) {
            bool flipImage = false, flipUnused = false;
            BindCanvasTexture(b.image, GL_TEXTURE0, flipImage);
            BindCanvasTexture(b.distance, GL_TEXTURE1, flipUnused);
            glUniform1f(flip, flipImage ? 1.0f : 0.0f);
        }
        switch (b.mask) {
            case CanvasMask::None:
                glDisable(GL_STENCIL_TEST);
                break;
            case CanvasMask::Write:
                glEnable(GL_STENCIL_TEST);
                // Writes 1 to the stencil wherever the batch leaves a fragment, with colour output
                // off. The depth test is disabled for the whole list, so the third operation,
                // GL_REPLACE, is the one that applies.
                glStencilMask(0xFF);
                glStencilFunc(GL_ALWAYS, 1, 0xFF);
                glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
                glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
                glUniform1f(alphaCut, 0.5f);
                break;
            case CanvasMask::Test:
            case CanvasMask::TestOutside:
                glEnable(GL_STENCIL_TEST);
                // Test draws where the mask holds 1 and TestOutside everywhere else. The stencil
                // is kept as it is, so several batches can use the same mask, which must have been
                // written before them.
                glStencilFunc(b.mask == CanvasMask::Test ? GL_EQUAL : GL_NOTEQUAL, 1, 0xFF);
                glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
                break;
        }
        // Only the draw is skipped for an empty batch; its mask reset and clear below still run.
        if (b.indexCount > 0) {
            glDrawElements(GL_TRIANGLES, GLsizei(b.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(size_t(b.firstIndex) * sizeof(uint32_t)));
            stats.drawCalls += 1;
            stats.triangles += b.indexCount / 3;
        }
        if (b.mask == CanvasMask::Write) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glUniform1f(alphaCut, 0.002f);
        }
        if (b.clearMaskAfter) {
            // glClear obeys both the scissor and the stencil mask, so each is opened up first to
            // wipe the entire stencil. The next batch sets its own scissor again.
            glDisable(GL_SCISSOR_TEST);
            glStencilMask(0xFF);
            glClear(GL_STENCIL_BUFFER_BIT);
        }
    }
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
}

}  // namespace hs
