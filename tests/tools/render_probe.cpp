// Opens a window, draws a fixture scene (lit box on a ground plane, a 3D label, a UI panel, a
// render-target preview) and writes a screenshot. With --bench N it instead draws N instanced
// boxes for a number of frames and prints the frame time and draw calls; with --time it draws
// the fixture itself for --frames frames and prints its frame time.
//
//   render_probe --out shot.png [--width 1280 --height 720]
//   render_probe --bench 5000 [--frames 120]
//   render_probe --time [--frames 120] [--out shot.png]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "engine/input/input.h"
#include "engine/platform/window.h"
#include "engine/render/culling.h"
#include "engine/render/renderer.h"

namespace {

using namespace hs;

// Used as the clear colour and as the fog colour, so distant geometry fades into the background.
// RunFixture also prints it as bytes (140 191 242), so a change here shows up in that output.
constexpr glm::vec4 kSky{0.55f, 0.75f, 0.95f, 1.0f};

// Run settings with the values used when an option is absent. Negative msaa and shadowSize mean
// "leave it to the engine", which keeps an explicit --msaa 0 distinct from no option.
struct Args {
    int width = 1280, height = 720;
    std::string out;
    // Zero means no bench. Any positive count makes main choose RunBench, even when --gallery or
    // --time is also given.
    int benchBoxes = 0;
    // Measured frames only; both timing loops run a few warm-up frames on top of this.
    int frames = 120;
    bool desktopGl = false;
    bool gallery = false;
    int msaa = -1;        // multisampling of the window; -1 the game's default
    int shadowSize = -1;  // shadow map side; -1 the game's default
    bool shadows = true;
    bool timeFixture = false;  // draw the fixture for `frames` frames and print the time
};

// Walks the arguments once, each value option also consuming the argument after it; when an option
// is repeated the last one wins. Returns false on an unknown option, and also when a value option
// comes last, because hasValue is then false and the chain falls through to the final else.
bool ParseArgs(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        std::string k = argv[i];
        bool hasValue = i + 1 < argc;
        if (k == "--width" && hasValue)
            a.width = std::atoi(argv[++i]);
        else if (k == "--height" && hasValue)
            a.height = std::atoi(argv[++i]);
        else if (k == "--out" && hasValue)
            a.out = argv[++i];
        else if (k == "--bench" && hasValue)
            a.benchBoxes = std::atoi(argv[++i]);
        else if (k == "--frames" && hasValue)
            a.frames = std::atoi(argv[++i]);
        else if (k == "--msaa" && hasValue)
            a.msaa = std::atoi(argv[++i]);
        else if (k == "--shadow-size" && hasValue)
            a.shadowSize = std::atoi(argv[++i]);
        else if (k == "--no-shadow")
            a.shadows = false;
        else if (k == "--desktop-gl")
            a.desktopGl = true;
        else if (k == "--gallery")
            a.gallery = true;
        else if (k == "--time")
            a.timeFixture = true;
        else
            return false;
    }
    // atoi yields 0 for text that is not a number, so "--width abc" is rejected here. The frame
    // check also keeps the later division by args.frames valid. Without a bench or a timing run
    // there must be an output file, so --gallery alone fails.
    return a.width > 0 && a.height > 0 && a.frames > 0 &&
           (a.benchBoxes > 0 || a.timeFixture || !a.out.empty());
}

struct Meshes {
    MeshHandle ground, box, sphere, cylinder, ramp, coin;
};

// The returned braces fill Meshes by position. All the handles share one type, so reordering the
// fields without reordering these calls still compiles but draws the wrong shapes.
Meshes UploadMeshes(Renderer& r) {
    return {r.UploadMesh(mesh::Plane(60.0f, 60.0f, 1)),
            r.UploadMesh(mesh::Box()),
            r.UploadMesh(mesh::Sphere(0.5f, 32, 20)),
            r.UploadMesh(mesh::Cylinder(0.5f, 1.0f, 32)),
            r.UploadMesh(mesh::Ramp()),
            r.UploadMesh(mesh::Torus(0.35f, 0.12f, 32, 14))};
}

// Camera with a 50 degree vertical field of view and sky-coloured fog. The size supplies the
// aspect ratio, so its height must not be zero.
SceneView BaseView(glm::ivec2 size, glm::vec3 eye, glm::vec3 target) {
    SceneView v;
    v.view = glm::lookAt(eye, target, glm::vec3(0, 1, 0));
    // The projection below is built from this value, so a caller that changes farClip must rebuild
    // the projection too, as RunBench does.
    v.farClip = 200.0f;
    v.projection =
        glm::perspective(glm::radians(50.0f), float(size.x) / float(size.y), 0.1f, v.farClip);
    v.fog = {glm::vec3(kSky), 18.0f, 45.0f};
    return v;
}

DrawItem Item(MeshHandle m, glm::vec3 pos, glm::vec3 scale, glm::vec4 color) {
    DrawItem it;
    it.mesh = m;
    it.material.color = color;
    // Scales first and then moves, so pos is where the mesh origin ends up whatever the scale. A
    // rotation multiplied on afterwards acts in the mesh's own space and spins it in place.
    it.world = glm::scale(glm::translate(glm::mat4(1.0f), pos), scale);
    return it;
}

// Turns a world point into a pixel with the origin at the top left, hence the flipped y. A point
// at the centre of the view has ndc (0, 0) and gives (640, 360) in a 1280x720 window. The point
// must lie in front of the camera, since c.w is zero in the plane of the eye.
glm::vec2 Project(const SceneView& v, glm::ivec2 size, glm::vec3 p) {
    glm::vec4 c = v.projection * v.view * glm::vec4(p, 1.0f);
    glm::vec2 ndc = glm::vec2(c) / c.w;
    return {(ndc.x * 0.5f + 0.5f) * float(size.x), (0.5f - ndc.y * 0.5f) * float(size.y)};
}

// Distance along the ray to where it enters the unit cube placed by `world`, or -1 on a miss.
float RayEntersBox(glm::vec3 origin, glm::vec3 dir, const glm::mat4& world) {
    // Moving the ray into the box's own space makes the test a plain one against -0.5..0.5 on each
    // axis, whatever the box's rotation and scale.
    glm::mat4 inv = glm::inverse(world);
    // The w of 0 keeps the translation out of the direction. The direction is not normalised again
    // after the transform, so distances along it stay in world units when the caller passes a unit
    // vector.
    glm::vec3 o(inv * glm::vec4(origin, 1.0f)), d(inv * glm::vec4(dir, 0.0f));
    float tmin = -1e30f, tmax = 1e30f;
    for (int k = 0; k < 3; ++k) {
        // A ray parallel to this pair of faces either lies between them, which puts no limit on
        // the distance, or misses the box. Handling it here also avoids dividing by a value near
        // zero.
        if (std::abs(d[k]) < 1e-9f) {
            if (std::abs(o[k]) > 0.5f) return -1.0f;
            continue;
        }
        // Distances to the two faces of this axis; which one is nearer depends on the sign of
        // d[k], so min and max sort them. The overlap of the three intervals is the part of the
        // ray inside the box.
        float a = (-0.5f - o[k]) / d[k], b = (0.5f - o[k]) / d[k];
        tmin = std::max(tmin, std::min(a, b));
        tmax = std::min(tmax, std::max(a, b));
    }
    // An empty overlap, or one wholly behind the origin, is a miss; an origin inside the box gives
    // 0. With o = (0, 0, 2) and d = (0, 0, -1), a is 2.5 and b is 1.5, so the result is 1.5.
    return tmax >= std::max(tmin, 0.0f) ? std::max(tmin, 0.0f) : -1.0f;
}

// A ground point that the box clearly hides from the sun and clearly does not hide from the
// camera; its pixel must be darker than open ground if shadows work.
bool FindShadowSample(const SceneView& view, const glm::mat4& box, glm::vec3& out) {
    // The light direction is the way the light travels, so it is negated to look from the ground
    // towards the sun.
    glm::vec3 toSun = -glm::normalize(view.light.direction);
    glm::vec3 eye = CameraPositionFromView(view.view);
    // The two sizes leave a margin on both tests: a point shaded by the 0.7 box is well inside the
    // real shadow, and a sight line that clears the 1.25 box is well away from its edges. For the
    // 1.6 fixture box that means sides of 1.12 and 2.0.
    glm::mat4 core = glm::scale(box, glm::vec3(0.7f)), hull = glm::scale(box, glm::vec3(1.25f));
    float best = 1e30f;
    // Brute-force search over the ground at y = 0 in steps of 0.05, roughly 26,000 points. Only
    // the given box is considered, so other items that cover or shade a point go unnoticed.
    for (float x = -4.0f; x <= 4.0f; x += 0.05f)
        for (float z = -4.0f; z <= 4.0f; z += 0.05f) {
            glm::vec3 p(x, 0.0f, z);
            if (RayEntersBox(p, toSun, core) < 0.0f) continue;
            glm::vec3 toEye = eye - p;
            float hit = RayEntersBox(p, glm::normalize(toEye), hull);
            // The direction was normalised, so hit compares directly with the distance to the eye.
            // A hit beyond the eye does not hide the point.
            if (hit >= 0.0f && hit < glm::length(toEye)) continue;
            // Keeps the candidate nearest the world origin, which lies right under the fixture's
            // box.
            if (glm::dot(p, p) < best) {
                best = glm::dot(p, p);
                out = p;
            }
        }
    // When no point qualifies, best keeps its starting value and out is left unwritten.
    return best < 1e30f;
}

// Builds the scene and canvas once, optionally times them, then saves a frame and prints where
// things landed in pixels so a test can sample the image. The printed positions come from the same
// view and layout values as the drawing, so the two move together. Returns 1 if the screenshot
// cannot be saved.
int RunFixture(Window& window, Renderer& r, const Args& args) {
    glm::ivec2 size = window.DrawableSize();
    Meshes m = UploadMeshes(r);
    SceneView view = BaseView(size, {0.0f, 3.2f, 6.5f}, {0.0f, 0.8f, 0.0f});
    view.light.direction = {-0.6f, -1.0f, -0.35f};  // shadows fall to the left, in view
    view.shadow.center = {0.0f, 0.0f, 0.0f};
    view.shadow.radius = 12.0f;
    view.shadow.enabled = args.shadows;
    // The order of the first three items matters: the code after the screenshot reads the box as
    // view.items[1] and the ball as view.items[2].
    view.items.push_back(Item(m.ground, {0, 0, 0}, glm::vec3(1), {0.56f, 0.78f, 0.46f, 1}));
    // A centre at half the 1.6 height puts the underside exactly on the ground.
    DrawItem box = Item(m.box, {0, 0.8f, 0}, glm::vec3(1.6f), {0.96f, 0.56f, 0.28f, 1});
    box.world = glm::rotate(box.world, glm::radians(25.0f), glm::vec3(0, 1, 0));
    view.items.push_back(box);
    // Unlit: drawn in its own colour whatever the sun and sky.
    DrawItem ball = Item(m.sphere, {-2.8f, 0.5f, -0.8f}, glm::vec3(1), {0.38f, 0.62f, 0.95f, 1});
    ball.material.unlit = true;
    view.items.push_back(ball);
    view.items.push_back(
        Item(m.cylinder, {2.9f, 0.6f, -1.2f}, {0.9f, 1.2f, 0.9f}, {0.92f, 0.40f, 0.52f, 1}));
    view.items.push_back(
        Item(m.ramp, {-2.4f, 0.3f, 1.8f}, {1.0f, 0.6f, 1.2f}, {0.95f, 0.85f, 0.45f, 1}));
    DrawItem coin = Item(m.coin, {2.0f, 1.0f, 1.6f}, glm::vec3(1), {1.0f, 0.82f, 0.2f, 1});
    coin.world = glm::rotate(coin.world, glm::radians(80.0f), glm::vec3(1, 0, 0));
    coin.material.emission = glm::vec3(0.15f, 0.1f, 0.0f);
    view.items.push_back(coin);
    DrawItem glass = Item(m.box, {1.2f, 0.45f, 2.4f}, glm::vec3(0.9f), {0.6f, 0.9f, 1.0f, 0.45f});
    glass.material.blend = true;
    view.items.push_back(glass);
    // Sits on the ground directly under the coin, sharing its x and z.
    view.blobShadows.push_back({{2.0f, 0.0f, 1.6f}, 0.45f, 0.35f});
    glm::vec3 labelPos(0.0f, 2.35f, 0.0f);
    TextLabel3D label;
    label.text = "HOPSCAPE";
    label.world = glm::translate(glm::mat4(1.0f), labelPos);
    label.size = 0.7f;
    label.color = {1.0f, 1.0f, 1.0f, 1.0f};
    label.outlineColor = {0.18f, 0.22f, 0.45f, 1.0f};
    label.outlineWidth = 0.08f;
    label.faceCamera = true;
    view.labels.push_back(label);

    // A shop-style preview rendered into a texture and shown in the UI.
    RenderTargetHandle preview = r.CreateRenderTarget(256, 256);
    SceneView pv = BaseView({256, 256}, {0.0f, 1.2f, 2.6f}, {0.0f, 0.5f, 0.0f});
    // Drops the sky-coloured fog that BaseView sets, since the preview is cleared to a different
    // colour.
    pv.fog = {};
    pv.items.push_back(Item(m.sphere, {0, 0.55f, 0}, glm::vec3(1.1f), {0.95f, 0.35f, 0.45f, 1}));
    pv.items.push_back(
        Item(m.cylinder, {0, 0.0f, 0}, {1.6f, 0.1f, 1.6f}, {0.95f, 0.95f, 0.98f, 1}));

    // The canvas is filled once and the same one is drawn in every frame, so the layout below is
    // not part of the measured time.
    Canvas2D canvas(r.Fonts());
    float w = float(size.x), h = float(size.y);
    // Centred, with a 30 pixel gap below. At 1280x720 it covers x 410 to 870 and y 590 to 690.
    Rect2D panel{w * 0.5f - 230.0f, h - 130.0f, 460.0f, 100.0f};
    // Soft, offset copy of the panel that acts as its drop shadow; it goes in first so that the
    // panel lies over it.
    canvas.DrawRect({.rect = {panel.x + 4, panel.y + 8, panel.w, panel.h},
                     .color = {0, 0, 0, 0.25f},
                     .radius = 24,
                     .softness = 18});
    canvas.DrawRect({.rect = panel,
                     .color = {0.14f, 0.17f, 0.32f, 0.92f},
                     .radius = 22,
                     .outlineColor = {1, 1, 1, 0.35f},
                     .outlineWidth = 2});
    canvas.DrawIcon({.icon = Icon::Coin,
                     .rect = {panel.x + 22, panel.y + 22, 56, 56},
                     .color = {1.0f, 0.8f, 0.2f, 1}});
    canvas.DrawText({.text = "Stage 1\nCollect every box",
                     .rect = {panel.x + 96, panel.y + 14, 340, 72},
                     .size = 30,
                     .color = {1, 1, 1, 1},
                     .style = FontStyle::Bold,
                     .valign = TextVAlign::Middle});
    Rect2D bar{panel.x + 96, panel.y + panel.h - 16, 320, 8};
    // Full-length track, with the partly filled bar laid over the same rectangle.
    canvas.DrawRect({.rect = bar, .color = {1, 1, 1, 0.2f}, .radius = 4});
    canvas.DrawRect({.rect = bar,
                     .color = {0.45f, 0.9f, 0.5f, 1},
                     .radius = 4,
                     .fill = {.method = FillMethod::Horizontal, .amount = 0.65f}});
    Rect2D previewRect{w - 200.0f, 24.0f, 176.0f, 176.0f};
    // White frame reaching 6 pixels past the picture on each side: 176 + 2 * 6 = 188.
    canvas.DrawRect({.rect = {previewRect.x - 6, previewRect.y - 6, 188, 188},
                     .color = {1, 1, 1, 0.9f},
                     .radius = 26});
    // The canvas refers to the target's texture, so the preview target must stay alive for as long
    // as this canvas is drawn.
    canvas.DrawImage({.texture = r.TargetTexture(preview), .rect = previewRect, .radius = 20});
    canvas.DrawIcon({.icon = Icon::Lock,
                     .rect = {previewRect.x + 140, previewRect.y + 140, 30, 30},
                     .color = {0.2f, 0.2f, 0.3f, 1}});

    // Nothing here reads the input; it exists so that window events can be pumped between frames.
    Input input;
    // The preview is rendered before the canvas that shows it, and the scene before the canvas so
    // the UI ends up on top. Swapping is left to the caller, because the screenshot has to be
    // taken between drawing and the swap.
    auto drawFrame = [&] {
        input.BeginFrame();
        window.PumpEvents(input);
        r.BeginFrame(size, kSky);
        r.DrawSceneToTarget(preview, pv, {0.86f, 0.9f, 1.0f, 1.0f});
        r.DrawScene(view);
        r.DrawCanvas(canvas);
    };
    if (args.timeFixture) {
        using Clock = std::chrono::steady_clock;
        // Early frames can carry one-off setup costs, so they are drawn but kept out of the
        // average.
        const int warmup = 5;
        double total = 0.0;
        for (int f = 0; f < warmup + args.frames; ++f) {
            auto start = Clock::now();
            drawFrame();
            window.SwapBuffers();
            if (f >= warmup)
                total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        std::printf("fixture frames %d ms/frame %.2f draws %d triangles %lld\n", args.frames,
                    total / args.frames, r.Stats().drawCalls,
                    static_cast<long long>(r.Stats().triangles));
        // Timing alone ends here; with --out as well, the run goes on to the screenshot and the
        // printed positions.
        if (args.out.empty()) return 0;
    }
    // Draws a fresh frame and saves it before the swap, since the back buffer's contents are not
    // guaranteed afterwards.
    drawFrame();
    auto saved = r.SaveScreenshot(args.out);
    if (!saved) {
        std::fprintf(stderr, "render_probe: %s\n", saved.error().c_str());
        return 1;
    }
    window.SwapBuffers();

    // Where things landed, for the window test.
    glm::vec2 a = Project(view, size, labelPos - glm::vec3(1.6f, 0.35f, 0.0f));
    // Opposite corners of a rectangle 3.2 wide and 0.7 high around the label. Pixel y grows
    // downwards, so b holds the top and a the bottom, which is why the label line prints a.x, b.y,
    // b.x, a.y for left, top, right, bottom.
    glm::vec2 b = Project(view, size, labelPos + glm::vec3(1.6f, 0.35f, 0.0f));
    // Just inside the turned box, whose surface at x = 0 is at about z = 0.88, so the pixel falls
    // on its front face.
    glm::vec2 boxFront = Project(view, size, {0.0f, 0.8f, 0.8f});
    glm::vec3 shadowPoint;
    bool hasShadowSample = FindShadowSample(view, view.items[1].world, shadowPoint);
    glm::vec2 shadow = Project(view, size, shadowPoint);
    // Open ground in front of the box. From here the way to the sun leads off to the right and
    // towards the camera, away from the box.
    glm::vec2 lit = Project(view, size, {0.0f, 0.0f, 3.2f});
    const RenderStats& s = r.Stats();
    std::printf("size %d %d\n", size.x, size.y);
    // This line is left out when no sample was found, so a reader of the output must cope without
    // it.
    if (hasShadowSample) std::printf("shadow %d %d\n", int(shadow.x), int(shadow.y));
    std::printf("lit %d %d\n", int(lit.x), int(lit.y));
    std::printf("sky %d %d %d\n", int(kSky.r * 255 + 0.5f), int(kSky.g * 255 + 0.5f),
                int(kSky.b * 255 + 0.5f));
    std::printf("box %d %d\n", int(boxFront.x), int(boxFront.y));
    glm::vec2 ballCentre = Project(view, size, {-2.8f, 0.5f, -0.8f});
    // Position followed by the ball's own colour as bytes, 97 158 242. An unlit material should
    // show exactly that colour.
    std::printf("unlit %d %d %d %d %d\n", int(ballCentre.x), int(ballCentre.y),
                int(view.items[2].material.color.r * 255 + 0.5f),
                int(view.items[2].material.color.g * 255 + 0.5f),
                int(view.items[2].material.color.b * 255 + 0.5f));
    std::printf("label %d %d %d %d\n", int(a.x), int(b.y), int(b.x), int(a.y));
    std::printf("panel %d %d %d %d\n", int(panel.x), int(panel.y), int(panel.x + panel.w),
                int(panel.y + panel.h));
    std::printf("preview %d %d %d %d\n", int(previewRect.x), int(previewRect.y),
                int(previewRect.x + previewRect.w), int(previewRect.y + previewRect.h));
    std::printf("stats draws %d triangles %lld\n", s.drawCalls,
                static_cast<long long>(s.triangles));
    std::printf("gl %s\n", r.IsGles() ? "es" : "desktop");
    // Targets made and dropped (previews over a long game) are freed and their slots reused.
    const size_t live = r.RenderTargetCount();
    // If released slots are reused, each pass gets the same index and highest stays low; without
    // reuse it would climb with every pass.
    uint32_t highest = 0;
    for (int i = 0; i < 20; ++i) {
        RenderTargetHandle t = r.CreateRenderTarget(64, 64);
        highest = std::max(highest, t.index);
        r.ReleaseRenderTarget(t);
    }
    // The canvas still refers to this target's texture, so this has to come after the last draw.
    r.ReleaseRenderTarget(preview);
    // Live targets before the loop, highest index seen, live targets now, and 1 if the released
    // handle no longer gives a texture. With working release the third number is one less than the
    // first.
    std::printf("targets %d %d %d %d\n", int(live), int(highest), int(r.RenderTargetCount()),
                r.TargetTexture(preview).id == 0 ? 1 : 0);
    return 0;
}

// Every icon, fill kind and the clip and mask paths of the canvas, for eyeballing the shader.
int RunGallery(Window& window, Renderer& r, const Args& args) {
    glm::ivec2 size = window.DrawableSize();
    Canvas2D c(r.Fonts());
    c.DrawRect({.rect = {0, 0, float(size.x), float(size.y)}, .color = {0.12f, 0.14f, 0.22f, 1}});
    // Relies on the icon values running from 0 without gaps, with Count last.
    for (int i = 0; i < int(Icon::Count); ++i) {
        // Eight icons to a row, 150 pixels apart; icon 9 lands at (170, 170). Two rows, or 16
        // icons, fit above the discs that start at y = 330.
        Rect2D cell{20.0f + float(i % 8) * 150.0f, 20.0f + float(i / 8) * 150.0f, 96, 96};
        c.DrawIcon({.icon = Icon(i),
                    .rect = cell,
                    .color = {1.0f, 0.85f, 0.3f, 1},
                    .outlineColor = {0.6f, 0.2f, 0.1f, 1},
                    .outlineWidth = 3});
        c.DrawText({.text = IconName(Icon(i)),
                    .rect = {cell.x - 20, cell.y + 100, 136, 24},
                    .size = 18,
                    .align = TextAlign::Center});
    }
    // Each of the four origins is shown clockwise and then anticlockwise, filling eight columns:
    // origin 2 with k = 1 is column 5, at x = 770.
    for (int origin = 0; origin < 4; ++origin)
        for (int k = 0; k < 2; ++k) {
            Rect2D cell{20.0f + float(origin * 2 + k) * 150.0f, 330.0f, 96, 96};
            // A radius of half the side makes a circle. This faint full disc shows where the 30%
            // fill on top of it stops.
            c.DrawRect({.rect = cell, .color = {1, 1, 1, 0.15f}, .radius = 48});
            c.DrawRect({.rect = cell,
                        .color = {0.4f, 0.85f, 0.5f, 1},
                        .radius = 48,
                        .fill = {.method = FillMethod::Radial360,
                                 .amount = 0.3f,
                                 .origin = origin,
                                 .clockwise = k == 0}});
        }
    c.DrawRect({.rect = {20, 460, 40, 160},
                .color = {0.9f, 0.4f, 0.4f, 1},
                .radius = 8,
                .fill = {.method = FillMethod::Vertical, .amount = 0.4f}});
    c.DrawRect({.rect = {80, 460, 300, 40},
                .color = {0.4f, 0.6f, 0.95f, 1},
                .radius = 20,
                .fill = {.method = FillMethod::Horizontal, .amount = 0.7f, .origin = 1}});
    // The text's own rectangle is 600 wide, so it is the 200 pixel clip that must cut it off.
    c.PushClip({420, 460, 200, 60});
    c.DrawText({.text = "clipped text runs past its box", .rect = {420, 460, 600, 60}, .size = 40});
    c.PopClip();
    // Round mask covering x 680 to 840 and y 460 to 620. Both shapes inside it reach past that
    // circle, so the cut is visible.
    c.BeginMask({.rect = {680, 460, 160, 160}, .radius = 80});
    c.DrawRect({.rect = {660, 440, 200, 100}, .color = {0.95f, 0.6f, 0.2f, 1}});
    c.DrawIcon({.icon = Icon::Star, .rect = {700, 500, 160, 160}, .color = {1, 1, 1, 1}});
    c.EndMask();
    c.DrawText({.text = "Wrapped text in a box, centred both ways, with an outline.",
                .rect = {900, 460, 340, 160},
                .size = 30,
                .color = {1, 1, 1, 1},
                .style = FontStyle::Bold,
                .align = TextAlign::Center,
                .valign = TextVAlign::Middle,
                .outlineColor = {0.8f, 0.2f, 0.4f, 1},
                .outlineWidth = 3});
    r.BeginFrame(size, kSky);
    r.DrawCanvas(c);
    // Saved before the swap, for the same reason as in RunFixture.
    auto saved = r.SaveScreenshot(args.out);
    if (!saved) {
        std::fprintf(stderr, "render_probe: %s\n", saved.error().c_str());
        return 1;
    }
    window.SwapBuffers();
    return 0;
}

// Lays the boxes out on a square grid and scales the camera, ground and shadow area with it, so
// the view frames the grid at any count. Then it turns and draws the boxes each frame and prints
// the average time.
int RunBench(Window& window, Renderer& r, const Args& args) {
    glm::ivec2 size = window.DrawableSize();
    Meshes m = UploadMeshes(r);
    // Smallest square that holds all the boxes; the last rows may be incomplete. For 5000 boxes
    // the side is 71 (5041 places) and extent is 113.6.
    int side = int(std::ceil(std::sqrt(double(args.benchBoxes))));
    float spacing = 1.6f, extent = float(side) * spacing;
    SceneView view = BaseView(size, {0.0f, extent * 0.55f, extent * 0.75f}, {0.0f, 0.0f, 0.0f});
    // BaseView's fixed far plane would cut off a large grid, so it grows with the extent (454.4
    // for 5000 boxes) and the projection is rebuilt to match.
    view.farClip = extent * 4.0f;
    view.projection =
        glm::perspective(glm::radians(50.0f), float(size.x) / float(size.y), 0.1f, view.farClip);
    // The fog distances from BaseView do not grow with the grid and would swallow the far boxes.
    view.fog = {};
    view.shadow.radius = extent * 0.6f;
    view.shadow.enabled = args.shadows;
    // The 60 unit plane scaled by extent / 50 is 1.2 times the grid's width, leaving a border
    // around it. It must stay item 0, because the loop that turns the boxes starts at 1.
    view.items.push_back(
        Item(m.ground, {0, 0, 0}, glm::vec3(extent / 50.0f), {0.5f, 0.74f, 0.42f, 1}));
    for (int i = 0; i < args.benchBoxes; ++i) {
        // Column from the remainder and row from the quotient, shifted by half the side to centre
        // the grid. With a side of 71, box 0 is at x = z = -56.8 and box 72 is in column 1, row 1.
        glm::vec3 p((float(i % side) - float(side) * 0.5f) * spacing, 0.5f,
                    (float(i / side) - float(side) * 0.5f) * spacing);
        float hue = float(i % 7) / 7.0f;
        view.items.push_back(
            Item(m.box, p, glm::vec3(1.0f), {0.6f + 0.4f * hue, 0.5f, 0.9f - 0.5f * hue, 1}));
    }
    Input input;
    using Clock = std::chrono::steady_clock;
    const int warmup = 5;
    double total = 0.0;
    for (int f = 0; f < warmup + args.frames; ++f) {
        // Started before the boxes are turned, so the matrix updates and event handling count
        // towards the frame time along with drawing and the swap.
        auto start = Clock::now();
        input.BeginFrame();
        window.PumpEvents(input);
        // Turn the boxes so instance data really changes every frame, as in a game.
        for (size_t i = 1; i < view.items.size(); ++i)
            view.items[i].world = glm::rotate(view.items[i].world, 0.01f, glm::vec3(0, 1, 0));
        r.BeginFrame(size, kSky);
        r.DrawScene(view);
        window.SwapBuffers();
        if (f >= warmup)
            total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    const RenderStats& s = r.Stats();
    std::printf("boxes %d frames %d ms/frame %.2f draws %d triangles %lld culled %d\n",
                args.benchBoxes, args.frames, total / args.frames, s.drawCalls,
                static_cast<long long>(s.triangles), s.culled);
    return 0;
}

}  // namespace

// Exit codes: 2 for bad arguments, 1 when the window, the renderer or the screenshot fails, 0
// otherwise.
int main(int argc, char** argv) {
    Args args;
    if (!ParseArgs(argc, argv, args)) {
        std::fprintf(stderr,
                     "usage: render_probe --out FILE.png [--width W --height H] [--desktop-gl]\n"
                     "       render_probe --gallery --out FILE.png\n"
                     "       render_probe --bench BOXES [--frames N] [--width W --height H]\n"
                     "       render_probe --time [--frames N] [--out FILE.png]\n"
                     "  options: --msaa S --shadow-size P --no-shadow\n");
        return 2;
    }
    // Vsync is off so that the swap does not hold timings to the display's refresh rate. Giving
    // --msaa, even as 0, also sets msaaOnSoftwareGl; without it the sample count comes from a
    // default WindowDesc.
    auto window =
        Window::Create({.title = "render_probe",
                        .width = args.width,
                        .height = args.height,
                        .resizable = false,
                        .vsync = false,
                        .forceDesktopGl = args.desktopGl,
                        .msaaSamples = args.msaa < 0 ? WindowDesc{}.msaaSamples : args.msaa,
                        .msaaOnSoftwareGl = args.msaa >= 0});
    if (!window) {
        std::fprintf(stderr, "render_probe: %s\n", window.error().c_str());
        return 1;
    }
    RendererDesc rendererDesc;
    // The pixel test checks the shadow map even on software GL; timings use the game's defaults.
    rendererDesc.softwareShadows = args.benchBoxes == 0 && !args.timeFixture;
    // Sets both map sizes, so the option applies whichever one the renderer uses; zero or less
    // keeps the defaults.
    if (args.shadowSize > 0)
        rendererDesc.shadowMapSize = rendererDesc.softwareShadowMapSize = args.shadowSize;
    // Created after the window and therefore destroyed before it, so the window outlives the
    // renderer.
    auto renderer = Renderer::Create(rendererDesc);
    if (!renderer) {
        std::fprintf(stderr, "render_probe: %s\n", renderer.error().c_str());
        return 1;
    }
    // Bench takes precedence over gallery, and the fixture is what remains, with or without
    // --time.
    if (args.benchBoxes > 0) return RunBench(*window.value(), *renderer.value(), args);
    if (args.gallery) return RunGallery(*window.value(), *renderer.value(), args);
    return RunFixture(*window.value(), *renderer.value(), args);
}
