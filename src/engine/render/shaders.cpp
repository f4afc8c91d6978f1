// Shader sources and program building. One body per shader; the #version line and default
// precisions are prepended for ES 3.0 or desktop GL 3.3 core.

#include <string>
#include <vector>

#include "engine/render/renderer_internal.h"

namespace hs {

// Locations 0 to 3 follow GpuVertex's field order and 4 to 9 GpuInstance's, whose matrix takes
// four slots, one per column; a reordered struct field must move here too. The cofactor columns
// are cross products of the world axes. With scale (2, 1, 1) they scale a normal by (1, 2, 2), so
// (1, 1, 0) becomes (1, 2, 0), still perpendicular to the stretched edge (2, -1, 0). The result
// has no unit length, so the fragment stage normalises it. Emission is flat as it is the same
// across an instance.
const char* const kSceneVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iWorld0;
layout(location = 5) in vec4 iWorld1;
layout(location = 6) in vec4 iWorld2;
layout(location = 7) in vec4 iWorld3;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iEmission;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
flat out vec3 vEmission;
out vec4 vLightPos;
void main() {
    mat4 world = mat4(iWorld0, iWorld1, iWorld2, iWorld3);
    vec4 wp = world * vec4(aPos, 1.0);
    // Cofactor matrix: the normal transform up to scale, right for non-uniform scale too.
    mat3 m = mat3(world);
    mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    vWorldPos = wp.xyz;
    vNormal = cof * aNormal;
    vUv = aUv;
    vColor = aColor * iColor;
    vEmission = iEmission.rgb;
    vLightPos = uLightViewProj * wp;
    gl_Position = uViewProj * wp;
}
)";

// Order matters: texture, trim, lighting, fog, then emission, which fog therefore does not dim,
// and last the tint, where (0, 0, 0, 1) changes nothing. Shadow bias grows from one texel facing
// the sun to nearly three at grazing angles, and full shadow at strength 0.75 leaves a quarter of
// the sun. The trim expects each face's UVs to span 0 to 1, and its grid measures the distance to
// the nearest whole metre: x = 3.2 gives 0.2. Fog from 50 to 150 arrives as (50, 0.01), so
// distance 100 is half fogged. Specular squares a squared cosine four times: 2 * 16 = 32.
const char* const kSceneFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
flat in vec3 vEmission;
in vec4 vLightPos;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFogColor;
uniform vec2 uFogRange;  // start, and one over the range's length
uniform vec3 uCameraPos;
uniform float uShadowStrength;
uniform float uShadowTexel;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform vec4 uTint;
out vec4 fragColor;

// Features are compiled in or out (SHADOWS, FOG, TEXTURED, and the shading: UNLIT, TRIM) rather
// than branched on: a software rasterizer runs both sides of a branch, so a disabled shadow
// lookup or the trim of an untrimmed surface would still cost every pixel its instructions.
float SunVisibility(float ndl) {
    vec3 p = vLightPos.xyz * 0.5 + 0.5;  // the sun's projection is orthographic: w is 1
    if (p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // Steeper surfaces need more bias against acne.
    float z = p.z - uShadowTexel * (1.0 + 2.0 * (1.0 - ndl));
    // Two filtered taps a texel apart along the diagonal: each compares a 2x2 quad.
    float t = uShadowTexel * 0.75;
    float lit = texture(uShadowMap, vec3(p.xy + vec2(-t, -t), z)) +
                texture(uShadowMap, vec3(p.xy + vec2(t, t), z));
    return mix(1.0, lit * 0.5, uShadowStrength);
}

// min(smoothstep(0, w.x, e.x), smoothstep(0, w.y, e.y)) for w > 0. The step rises with e / w, so
// the lower of the two is the step of the smaller ratio, and the ratios compare without dividing:
// one division instead of two, and one step.
float LowerStep(vec2 e, vec2 w) {
    bool xLower = e.x * w.y <= e.y * w.x;
    float t = clamp((xLower ? e.x : e.y) / (xLower ? w.x : w.y), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Platforms: a light rim a few pixels wide along every face's border, so edges and steps read,
// and a faint metre grid on top faces, so the ground passing under the feet reads speed. The
// grid fades out where its lines would shimmer.
vec3 Trim(vec3 c, vec3 n) {
    vec2 e = min(vUv, 1.0 - vUv);
    vec2 w = max(fwidth(vUv) * 2.5, vec2(1e-5));
    float rim = 1.0 - LowerStep(e, w);
    float grid = 0.0;
    if (n.y > 0.7) {
        vec2 g = abs(fract(vWorldPos.xz + 0.5) - 0.5);
        vec2 fw = fwidth(vWorldPos.xz);
        grid = 1.0 - LowerStep(g, max(fw * 1.2, vec2(1e-5)));
        grid *= 1.0 - clamp(length(fw) * 6.0, 0.0, 1.0);
    }
    c = mix(c, c * 0.84, grid);
    return mix(c, c + (vec3(1.0) - c) * 0.4, rim);
}

void main() {
    vec4 albedo = vColor;
#ifdef TEXTURED
    albedo *= texture(uTexture, vUv);
#endif
    vec3 toEye = uCameraPos - vWorldPos;
    float eyeDistance = length(toEye);
    vec3 color;
#ifdef UNLIT
    color = albedo.rgb;
#else
    vec3 n = normalize(vNormal);
#ifdef TRIM
    albedo.rgb = Trim(albedo.rgb, n);
#endif
    vec3 l = -uLightDir;
    float ndl = max(dot(n, l), 0.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    float sun = ndl;
#ifdef SHADOWS
    if (ndl > 0.0) sun *= SunVisibility(ndl);
#endif
    // Specular power 32 by squaring: a software rasterizer pays dearly for pow(). The half
    // vector is left unnormalised: the cosine squared is dot(n, h)^2 / dot(h, h), one square root
    // and one division fewer on every pixel.
    vec3 h = l + toEye * (1.0 / max(eyeDistance, 1e-4));
    float nh = max(dot(n, h), 0.0);
    float s = nh * nh / dot(h, h);
    s *= s;
    s *= s;
    s *= s;
    s *= s;
    color = albedo.rgb * (ambient + uLightColor * sun) + uLightColor * (0.12 * s * sun);
#endif
#ifdef FOG
    {
        float f = clamp((eyeDistance - uFogRange.x) * uFogRange.y, 0.0, 1.0);
        color = mix(color, uFogColor, f);
    }
#endif
    // The dims of the UI over the scene, folded in: blending them over the stored (clamped)
    // colour afterwards gives the same picture.
    vec3 stored = clamp(color + vEmission, 0.0, 1.0);
    fragColor = vec4(stored * uTint.w + uTint.rgb, albedo.a);
}
)";

// Reads just the position and the world matrix, at the same locations as kSceneVertex, so one
// vertex layout can feed both shaders. The instance colour and emission at 8 and 9 go unread.
// uViewProj decides whose depth is drawn, a camera's or a light's.
const char* const kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in vec4 iWorld0;
layout(location = 5) in vec4 iWorld1;
layout(location = 6) in vec4 iWorld2;
layout(location = 7) in vec4 iWorld3;
uniform mat4 uViewProj;
void main() {
    gl_Position = uViewProj * mat4(iWorld0, iWorld1, iWorld2, iWorld3) * vec4(aPos, 1.0);
}
)";

// Empty on purpose: depth comes from the rasterised position. With no texture lookup or discard, a
// surface with transparent texels still fills its whole outline in depth.
const char* const kDepthFragment = R"(
void main() {}
)";

// Hands the item's parameters through unchanged. As kOverlayFragment reads them, shape is kind,
// corner radius and size; fill is method, amount, origin and clockwise flag; extra is outline edge
// or width, edge softness, distance offset and mask alpha. These are interpolated, not flat, so
// every corner of an item must carry equal values, while UV and local position vary. The fragment
// stage adds 0.5 before converting kind, method and origin to int, so a 1.9999 from interpolation
// still reads as 2.
const char* const kOverlayVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aShape;
layout(location = 5) in vec4 aFill;
layout(location = 6) in vec4 aOutline;
layout(location = 7) in vec4 aExtra;
uniform mat4 uTransform;
out vec2 vUv;
out vec2 vLocal;
out vec4 vColor;
out vec4 vShape;
out vec4 vFill;
out vec4 vOutline;
out vec4 vExtra;
void main() {
    vUv = aUv;
    vLocal = aLocal;
    vColor = aColor;
    vShape = aShape;
    vFill = aFill;
    vOutline = aOutline;
    vExtra = aExtra;
    gl_Position = uTransform * vec4(aPos, 1.0);
}
)";

// A batch of one kind trusts its defines and ignores vShape.x, so the defines must name each kind
// present. A radial fill from the top, clockwise, gives t = 0.25 at the right edge's middle:
// amount 0.5 shows it, 0.2 hides it. RoundBox is negative inside: a 100 by 40 box of radius 10 has
// -20 at its centre. Softness must be above zero, as smoothstep is undefined for equal edges.
// vExtra.x is a border width for boxes but a distance threshold for glyphs: at 0.3, samples
// between 0.3 and 0.5 take the outline colour.
const char* const kOverlayFragment = R"(
in vec2 vUv;
in vec2 vLocal;
in vec4 vColor;
in vec4 vShape;
in vec4 vFill;
in vec4 vOutline;
in vec4 vExtra;
uniform sampler2D uImage;
uniform sampler2D uDistance;
uniform float uFlipImageV;
uniform float uAlphaCut;
uniform vec4 uTint;
out vec4 fragColor;

const float kTau = 6.28318530718;

float RoundBox(vec2 p, vec2 halfSize, float r) {
    vec2 q = abs(p) - halfSize + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

// Fill amount: horizontal from left/right, vertical from bottom/top, radial from
// bottom/right/top/left, in the item's own coordinates (vLocal is 0..1, y down).
bool Hidden(vec4 fill, vec2 local) {
    int method = int(fill.x + 0.5);
    if (method == 0 || fill.y >= 1.0) return false;
    int origin = int(fill.z + 0.5);
    float t;
    if (method == 1) {
        t = origin == 0 ? local.x : 1.0 - local.x;
    } else if (method == 2) {
        t = origin == 0 ? 1.0 - local.y : local.y;
    } else {
        vec2 p = vec2(local.x - 0.5, 0.5 - local.y);
        float start = origin == 0 ? -1.5707963 : origin == 1 ? 0.0 : origin == 2 ? 1.5707963 : 3.1415927;
        float a = atan(p.y, p.x) - start;
        if (fill.w > 0.5) a = -a;  // clockwise on screen turns toward smaller angles
        t = mod(a, kTau) / kTau;
    }
    return t > fill.y;
}

// Compiled per batch for the kinds it holds (SHAPES, IMAGES, GLYPHS) and whether any item is
// partly filled (FILLS): a software rasterizer runs both sides of a branch, so a batch of plain
// boxes would still pay for the texture taps of glyphs and images.
#if defined(GLYPHS) && (defined(SHAPES) || defined(IMAGES))
#define MIXED_KINDS
#endif
#if defined(IMAGES) && (defined(SHAPES) || defined(GLYPHS))
#define IMAGE_TEST
#endif

void main() {
#ifdef FILLS
    if (Hidden(vFill, vLocal)) discard;
#endif
    vec4 color = vColor;
#ifdef MIXED_KINDS
    int kind = int(vShape.x + 0.5);
    if (kind == 2) {
#endif
#ifdef GLYPHS
        float d = texture(uDistance, vUv).r;
        float w = max(fwidth(d) * 0.7, 0.004);
        float body = smoothstep(0.5 - w, 0.5 + w, d);
        float edge = vExtra.x;
        if (edge < 0.5) {
            float ring = smoothstep(edge - w, edge + w, d);
            color = vec4(mix(vOutline.rgb, vColor.rgb, body),
                         max(ring * vOutline.a, body * vColor.a));
        } else {
            color.a *= body;
        }
#endif
#ifdef MIXED_KINDS
    } else {
#endif
#if defined(SHAPES) || defined(IMAGES)
        vec2 size = vShape.zw;
        float d = RoundBox((vLocal - 0.5) * size, size * 0.5, vShape.y) + vExtra.z;
        float soft = vExtra.y;
        float cover = 1.0 - smoothstep(-soft * 0.5, soft * 0.5, d);
        // A hole in a cover: the colour outside the shape, nothing where the stencil of an
        // inverted mask would have been written (vExtra.w is the mask's alpha).
        if (vExtra.w > 0.0) {
            if (cover * vExtra.w > 0.5) discard;
            cover = 1.0;
        }
#ifdef IMAGES
#ifdef IMAGE_TEST
        if (int(vShape.x + 0.5) == 1) {
#endif
            vec2 uv = vec2(vUv.x, mix(vUv.y, 1.0 - vUv.y, uFlipImageV));
            // An image's outline colour is added: the dims over it, folded in (see TakeBackdrop).
            color *= texture(uImage, uv);
            color.rgb += vOutline.rgb;
#ifdef IMAGE_TEST
        }
#endif
#endif
        if (vExtra.x > 0.0) {
            float inner = 1.0 - smoothstep(-soft * 0.5, soft * 0.5, d + vExtra.x);
            color = mix(vOutline, color, inner);
        }
        color.a *= cover;
#endif
#ifdef MIXED_KINDS
    }
#endif
    if (color.a <= uAlphaCut) discard;
    fragColor = vec4(clamp(color.rgb, 0.0, 1.0) * uTint.w + uTint.rgb, color.a);
}
)";

// Ignores shape, fill, mask and tint, so a triangle covers its full area: geometry drawn with it
// must already be cut to the part meant to be covered. Without a discard the depth test can run
// before shading.
const char* const kFlatFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

namespace {

// On success the caller owns the shader object; on failure it is deleted here. GL copies the
// source text, so the string need not outlive the call.
Result<GLuint> Compile(GLenum type, const std::string& source, const char* name) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return (shader);
    // Starts zeroed, and GL cuts a longer log to the buffer's size including the terminator, so
    // data() reads as a C string even when the log is empty.
    std::vector<char> log(4096);
    glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
    glDeleteShader(shader);
    return Fail(std::string("shader ") + name +
                (type == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") + ": " + log.data());
}

}  // namespace

Result<Program> BuildProgram(bool gles, const char* name, const char* vertexBody,
                             const char* fragmentBody, const std::string& defines) {
    // Precision lines are legal (and ignored) in desktop GLSL 3.30 as well.
    std::string prelude = std::string(gles ? "#version 300 es\n" : "#version 330 core\n") +
                          "precision highp float;\nprecision highp int;\n"
                          "precision highp sampler2DShadow;\n" +
                          defines;
    auto vs = Compile(GL_VERTEX_SHADER, prelude + vertexBody, name);
    if (!vs) return Fail(vs.error());
    auto fs = Compile(GL_FRAGMENT_SHADER, prelude + fragmentBody, name);
    if (!fs) {
        // The ids are plain integers with no destructor, so each early return must free what was
        // already made.
        glDeleteShader(vs.value());
        return Fail(fs.error());
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs.value());
    glAttachShader(program, fs.value());
    glLinkProgram(program);
    // An attached shader is just marked for deletion and goes with its program, so this covers
    // both the failed and the successful link.
    glDeleteShader(vs.value());
    glDeleteShader(fs.value());
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    // Linking also checks the stages against each other: a varying the fragment body uses must be
    // written by the vertex body with the same type.
    if (ok != GL_TRUE) {
        std::vector<char> log(4096);
        glGetProgramInfoLog(program, GLsizei(log.size()), nullptr, log.data());
        glDeleteProgram(program);
        return Fail(std::string("shader ") + name + " (link): " + log.data());
    }
    // Program does not free its id, so the caller takes over deleting it.
    return (Program{program});
}

}  // namespace hs
