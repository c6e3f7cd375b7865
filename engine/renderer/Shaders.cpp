/*
 * Supplies the GLSL ES vertex and fragment source for a built-in shader type. The stage texts are
 * constants, and shaderStagesForType pairs them by type number, so one text can serve several
 * types. The lit 3D types are assembled from pieces instead: defines, optional skinning helpers,
 * shared declarations and a main function, in that order, because later pieces use names that
 * earlier ones introduce. The GE_ matrices and samplers are used without being declared in these
 * texts, so their declarations have to stand ahead of the text when it is compiled. Nothing here
 * calls GL or keeps state between calls.
 */
#include "engine/renderer/Shaders.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"

namespace engine {

namespace {

// --- Vertex stages ----------------------------------------------------------------------

const char* const kVertexPositionTextureColor = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = GE_MVPMatrix * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

// Vertices already in view space (the renderer transforms batched quads on the CPU).
const char* const kVertexPositionTextureColorNoMVP = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = GE_PMatrix * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

// Has no texture coordinate, so vertex data for this stage needs just a position and a colour.
const char* const kVertexPositionColor = R"(
attribute vec4 a_position;
attribute vec4 a_color;
varying lowp vec4 v_color;
void main() {
    gl_Position = GE_MVPMatrix * a_position;
    v_color = a_color;
}
)";

// The point size travels in the x component of the texture coordinate, which gives every vertex
// its own size; y is ignored. An a_texCoord of (8, 0) draws an 8-pixel point. GL reads
// gl_PointSize only when drawing GL_POINTS.
const char* const kVertexPositionColorPointSize = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
varying lowp vec4 v_color;
void main() {
    gl_Position = GE_MVPMatrix * a_position;
    gl_PointSize = a_texCoord.x;
    v_color = a_color;
}
)";

// Passes no colour on, so it must be paired with a fragment stage that does not read v_color. A
// varying that the fragment stage reads but the vertex stage does not declare fails at link time.
const char* const kVertexPositionTexture = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = GE_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// Colour and point size are uniforms here, so they hold for a whole draw call and the vertex data
// needs only positions. Writing the uniform into v_color lets the ordinary kFragmentColor stage be
// reused.
const char* const kVertexPositionUniformColor = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;
varying lowp vec4 v_color;
void main() {
    gl_Position = GE_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_color = u_color;
}
)";

// Anti-aliased primitives: the coordinate spans the unit disc, colours are premultiplied here.
const char* const kVertexPositionLengthTextureColor = R"(
attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;
varying mediump vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texCoord = a_texcoord;
    gl_Position = GE_MVPMatrix * a_position;
}
)";

// Flips the texture vertically: v = 0.25 in the mesh samples at 0.75. The other mesh and particle
// stages do the same, while the terrain stage does not, so a mesh moved between them would change
// orientation.
const char* const kVertex3D = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = GE_MVPMatrix * a_position;
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// 60 joints of three rows each; influence 1 always counts, each further one only while the
// weights before it were above zero.
const char* const kSkinning = R"(
const int SKINNING_JOINT_COUNT = 60;
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

void skinRows(out vec4 row0, out vec4 row1, out vec4 row2) {
    float weight = a_blendWeight[0];
    int index = int(a_blendIndex[0]) * 3;
    row0 = u_matrixPalette[index] * weight;
    row1 = u_matrixPalette[index + 1] * weight;
    row2 = u_matrixPalette[index + 2] * weight;
    weight = a_blendWeight[1];
    if (weight > 0.0) {
        index = int(a_blendIndex[1]) * 3;
        row0 += u_matrixPalette[index] * weight;
        row1 += u_matrixPalette[index + 1] * weight;
        row2 += u_matrixPalette[index + 2] * weight;
        weight = a_blendWeight[2];
        if (weight > 0.0) {
            index = int(a_blendIndex[2]) * 3;
            row0 += u_matrixPalette[index] * weight;
            row1 += u_matrixPalette[index + 1] * weight;
            row2 += u_matrixPalette[index + 2] * weight;
            weight = a_blendWeight[3];
            if (weight > 0.0) {
                index = int(a_blendIndex[3]) * 3;
                row0 += u_matrixPalette[index] * weight;
                row1 += u_matrixPalette[index + 1] * weight;
                row2 += u_matrixPalette[index + 2] * weight;
            }
        }
    }
}

vec4 skinPoint(vec4 p, vec4 row0, vec4 row1, vec4 row2) {
    return vec4(dot(p, row0), dot(p, row1), dot(p, row2), 1.0);
}

vec3 skinDirection(vec3 d, vec4 row0, vec4 row1, vec4 row2) {
    vec4 v = vec4(d, 0.0);
    return vec3(dot(v, row0), dot(v, row1), dot(v, row2));
}
)";

const char* const kVertex3DSkin = R"(
attribute vec3 a_position;
attribute vec2 a_texCoord;
varying mediump vec2 v_texCoord;
void main() {
    vec4 row0;
    vec4 row1;
    vec4 row2;
    skinRows(row0, row1, row2);
    vec4 position = skinPoint(vec4(a_position, 1.0), row0, row1, row2);
    gl_Position = GE_MVPMatrix * position;
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// Declarations shared by the lit vertex stages (plain and skinned).
const char* const kVertexLitDeclarations = R"(
#if MAX_POINT_LIGHT_NUM > 0
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if MAX_SPOT_LIGHT_NUM > 0
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#ifdef USE_NORMAL_MAPPING
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
varying vec3 v_spotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#endif
#ifdef USE_NORMAL_MAPPING
#if MAX_DIRECTIONAL_LIGHT_NUM > 0
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
varying vec3 v_dirLightDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
attribute vec3 a_tangent;
attribute vec3 a_binormal;
#else
varying vec3 v_normal;
#endif
attribute vec2 a_texCoord;
attribute vec3 a_normal;
varying mediump vec2 v_texCoord;

// With normal mapping the light vectors go to tangent space (t, b, n in eye space).
vec3 toSurface(vec3 v, vec3 t, vec3 b, vec3 n) {
#ifdef USE_NORMAL_MAPPING
    return vec3(dot(v, t), dot(v, b), dot(v, n));
#else
    return v;
#endif
}

void light(vec4 ePosition, vec3 normal, vec3 tangent, vec3 binormal) {
    vec3 n = normalize(GE_NormalMatrix * normal);
    vec3 t = vec3(0.0);
    vec3 b = vec3(0.0);
#ifdef USE_NORMAL_MAPPING
    t = normalize(GE_NormalMatrix * tangent);
    b = normalize(GE_NormalMatrix * binormal);
#if MAX_DIRECTIONAL_LIGHT_NUM > 0
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i)
        v_dirLightDirection[i] = toSurface(u_DirLightSourceDirection[i], t, b, n);
#endif
#else
    v_normal = GE_NormalMatrix * normal;
#endif
#if MAX_POINT_LIGHT_NUM > 0
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)
        v_vertexToPointLightDirection[i] = toSurface(u_PointLightSourcePosition[i] - ePosition.xyz, t, b, n);
#endif
#if MAX_SPOT_LIGHT_NUM > 0
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        v_vertexToSpotLightDirection[i] = toSurface(u_SpotLightSourcePosition[i] - ePosition.xyz, t, b, n);
#ifdef USE_NORMAL_MAPPING
        v_spotLightDirection[i] = toSurface(u_SpotLightSourceDirection[i], t, b, n);
#endif
    }
#endif
}
)";

// Stops in eye space before projecting, because light() subtracts the eye-space position from the
// light positions; those uniforms must therefore be given in eye space too. The position attribute
// is declared here and not in the shared declarations, since the skinned variant declares it as a
// vec3. Without normal mapping the tangent arguments are placeholders: toSurface returns its
// vector unchanged.
const char* const kVertex3DLitMain = R"(
attribute vec4 a_position;
void main() {
    vec4 ePosition = GE_MVMatrix * a_position;
#ifdef USE_NORMAL_MAPPING
    light(ePosition, a_normal, a_tangent, a_binormal);
#else
    light(ePosition, a_normal, vec3(0.0), vec3(0.0));
#endif
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = GE_PMatrix * ePosition;
}
)";

// Needs both kSkinning and kVertexLitDeclarations ahead of it. Skinning happens in model space,
// before GE_MVMatrix and before light() applies the normal matrix. Directions go through
// skinDirection, which uses w = 0 so that a joint's translation moves the position but does not
// bend the normal, tangent or binormal.
const char* const kVertex3DLitSkinMain = R"(
attribute vec3 a_position;
void main() {
    vec4 row0;
    vec4 row1;
    vec4 row2;
    skinRows(row0, row1, row2);
    vec4 position = skinPoint(vec4(a_position, 1.0), row0, row1, row2);
    vec3 normal = skinDirection(a_normal, row0, row1, row2);
    vec4 ePosition = GE_MVMatrix * position;
#ifdef USE_NORMAL_MAPPING
    light(ePosition, normal, skinDirection(a_tangent, row0, row1, row2),
          skinDirection(a_binormal, row0, row1, row2));
#else
    light(ePosition, normal, vec3(0.0), vec3(0.0));
#endif
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = GE_PMatrix * ePosition;
}
)";

// Applies the projection alone, so particle positions must already be in view space when they
// reach the vertex buffer. A model or camera transform set for the draw has no effect here.
const char* const kVertex3DParticle = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = GE_PMatrix * a_position;
    v_color = a_color;
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// Drawn at the far plane; the reflect direction rotates with the camera.
const char* const kVertexSkybox = R"(
uniform mat4 u_cameraRot;
attribute vec3 a_position;
varying vec3 v_reflect;
void main() {
    v_reflect = (u_cameraRot * vec4(a_position, 1.0)).xyz;
    gl_Position = vec4(a_position.xy, 1.0, 1.0);
}
)";

// The normal is passed on without a normal matrix, so the fragment stage's u_lightDir must be
// expressed in the same space as the mesh normals. The texture coordinate is not flipped.
const char* const kVertexTerrain = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
varying mediump vec2 v_texCoord;
varying mediump vec3 v_normal;
void main() {
    gl_Position = GE_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    v_normal = a_normal;
}
)";

// Uses no matrices: x and y are clip coordinates, so a quad from -1 to 1 covers the viewport. With
// w = 1.0 the depth uniform is the normalised device depth, and under the default depth range a
// value of 0.0 is stored as 0.5 and 1.0 as 1.0.
const char* const kVertexCameraClear = R"(
uniform float depth;
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_color;
varying mediump vec2 v_texCoord;
varying mediump vec3 v_color;
void main() {
    gl_Position = vec4(a_position.xy, depth, 1.0);
    v_texCoord = a_texCoord;
    v_color = a_color;
}
)";

// --- Fragment stages --------------------------------------------------------------------

const char* const kFragmentTextureColor = R"(
precision lowp float;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = v_color * texture2D(GE_Texture0, v_texCoord);
}
)";

// Tests the texture's alpha before the vertex colour is applied, so fading a sprite through
// v_color.a does not change which pixels are cut out. A value equal to the threshold is discarded
// too: with 0.5, a texel alpha of 0.5 goes and 0.6 stays. Discarded pixels write neither colour
// nor depth nor stencil.
const char* const kFragmentAlphaTest = R"(
precision lowp float;
varying vec4 v_color;
varying vec2 v_texCoord;
uniform float GE_alpha_value;
void main() {
    vec4 texColor = texture2D(GE_Texture0, v_texCoord);
    if (texColor.a <= GE_alpha_value)
        discard;
    gl_FragColor = texColor * v_color;
}
)";

// Takes its colour entirely from v_color, whether the vertex stage filled that from an attribute
// or from a uniform.
const char* const kFragmentColor = R"(
precision lowp float;
varying vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

// Writes the texel untouched, so there is no tint or opacity control; the blend function must suit
// the way the texture stores its alpha.
const char* const kFragmentTexture = R"(
precision lowp float;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = texture2D(GE_Texture0, v_texCoord);
}
)";

// Goes with the same vertex stage as kFragmentTexture and adds one tint for the whole draw call,
// in place of a colour per vertex.
const char* const kFragmentTextureUniformColor = R"(
precision lowp float;
uniform vec4 u_color;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = texture2D(GE_Texture0, v_texCoord) * u_color;
}
)";

// Reads only the alpha channel, because an alpha-only GL texture samples as black in rgb. The
// colour is left unscaled by that alpha, which suits a blend function whose source factor is
// GL_SRC_ALPHA.
const char* const kFragmentA8 = R"(
precision lowp float;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = vec4(v_color.rgb, v_color.a * texture2D(GE_Texture0, v_texCoord).a);
}
)";

// step yields 1.0 up to and including a length of 1.0 and 0.0 beyond it. The coordinate (0.6, 0.8)
// has length 1.0 and is kept, while the corner (1, 1) at about 1.41 becomes transparent black.
// Nothing is discarded, so pixels outside the disc still go through blending and, if enabled, the
// depth write.
const char* const kFragmentLength = R"(
varying mediump vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texCoord));
}
)";

// The glyph edge lies where the stored distance is 0.5, and smoothstep softens it over 0.46 to
// 0.54: a distance of 0.46 gives alpha 0, 0.5 gives 0.5 and 0.54 gives 1. The band is fixed in
// distance units, so its width on screen changes with the scale of the text.
const char* const kFragmentDistanceField = R"(
precision lowp float;
varying vec4 v_color;
varying vec2 v_texCoord;
uniform vec4 u_textColor;
void main() {
    float dist = texture2D(GE_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.5 - 0.04, 0.5 + 0.04, dist) * u_textColor.a;
    gl_FragColor = v_color * vec4(u_textColor.rgb, alpha);
}
)";

// alpha marks the glyph body and mu the wider glow around it. Because of the square root, mu
// starts at a distance of 0.25, well outside the body's 0.46. At 0.36 the body alpha is 0 and sqrt
// gives 0.6, so mu is about 0.10 and the pixel shows a faint u_effectColor. Taking the larger of
// the two keeps the body from being dimmed by the glow term.
const char* const kFragmentDistanceFieldGlow = R"(
precision lowp float;
varying vec4 v_color;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;
void main() {
    float dist = texture2D(GE_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist);
    float mu = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_color * vec4(color.rgb, max(alpha, mu) * color.a);
}
)";

// The tint is applied before the grey conversion, so a coloured v_color changes the brightness but
// not the hue. The weights add up to 1.0: white stays white, and pure green becomes 0.7152. Alpha
// passes through unchanged.
const char* const kFragmentGray = R"(
precision mediump float;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    vec4 c = v_color * texture2D(GE_Texture0, v_texCoord);
    float gray = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
    gl_FragColor = vec4(gray, gray, gray, c.a);
}
)";

// The texture supplies coverage through alpha and the colour comes from the uniform and the
// vertex. A text alpha of 0.8 with coverage 0.5 gives 0.4, multiplied again by v_color.a. The rgb
// part is not multiplied by that coverage.
const char* const kFragmentLabel = R"(
precision lowp float;
varying vec4 v_color;
varying vec2 v_texCoord;
uniform vec4 u_textColor;
void main() {
    gl_FragColor = v_color * vec4(u_textColor.rgb, u_textColor.a * texture2D(GE_Texture0, v_texCoord).a);
}
)";

// The glyph texture holds the font in alpha and the outline in red.
const char* const kFragmentOutline = R"(
precision lowp float;
varying vec4 v_color;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;
void main() {
    vec4 texel = texture2D(GE_Texture0, v_texCoord);
    float fontAlpha = texel.a;
    float outlineAlpha = texel.r;
    if (fontAlpha == 0.0 && outlineAlpha == 0.0)
        discard;
    vec4 color = u_textColor * fontAlpha + u_effectColor * (1.0 - fontAlpha);
    gl_FragColor = v_color * vec4(color.rgb, max(fontAlpha, outlineAlpha) * color.a);
}
)";

// Has no precision statement, and GLSL ES gives floats no default precision in a fragment stage,
// so one must be in force ahead of this text. The same holds for the other 3D mesh and particle
// stages that use a plain vec4 uniform.
const char* const kFragment3DColor = R"(
uniform vec4 u_color;
void main() {
    gl_FragColor = u_color;
}
)";

// Serves both the plain and the skinned unlit mesh types, since skinning affects only the vertex
// stage.
const char* const kFragment3DTexture = R"(
varying mediump vec2 v_texCoord;
uniform vec4 u_color;
void main() {
    gl_FragColor = texture2D(GE_Texture0, v_texCoord) * u_color;
}
)";

const char* const kFragment3DLitDeclarations = R"(
#if MAX_DIRECTIONAL_LIGHT_NUM > 0
uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];
#ifdef USE_NORMAL_MAPPING
varying vec3 v_dirLightDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#else
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#endif
#if MAX_POINT_LIGHT_NUM > 0
uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];
uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if MAX_SPOT_LIGHT_NUM > 0
uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#ifdef USE_NORMAL_MAPPING
varying vec3 v_spotLightDirection[MAX_SPOT_LIGHT_NUM];
#else
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
#endif
#endif
#ifdef USE_NORMAL_MAPPING
uniform sampler2D u_normalTex;
#else
varying vec3 v_normal;
#endif
uniform vec3 u_AmbientLightSourceColor;
uniform vec4 u_color;
varying mediump vec2 v_texCoord;

vec3 lighting(vec3 normal, vec3 lightDirection, vec3 lightColor, float attenuation) {
    return lightColor * max(dot(normal, lightDirection), 0.0) * attenuation;
}

vec4 combinedLight() {
#ifdef USE_NORMAL_MAPPING
    vec3 normal = normalize(2.0 * texture2D(u_normalTex, v_texCoord).xyz - 1.0);
#else
    vec3 normal = normalize(v_normal);
#endif
    vec4 combined = vec4(u_AmbientLightSourceColor, 1.0);
#if MAX_DIRECTIONAL_LIGHT_NUM > 0
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {
#ifdef USE_NORMAL_MAPPING
        vec3 direction = normalize(v_dirLightDirection[i] * 2.0);
#else
        vec3 direction = normalize(u_DirLightSourceDirection[i] * 2.0);
#endif
        combined.xyz += lighting(normal, -direction, u_DirLightSourceColor[i], 1.0);
    }
#endif
#if MAX_POINT_LIGHT_NUM > 0
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        vec3 scaled = v_vertexToPointLightDirection[i] * u_PointLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);
        combined.xyz += lighting(normal, normalize(v_vertexToPointLightDirection[i]), u_PointLightSourceColor[i],
                                 attenuation);
    }
#endif
#if MAX_SPOT_LIGHT_NUM > 0
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        vec3 scaled = v_vertexToSpotLightDirection[i] * u_SpotLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);
        vec3 toLight = normalize(v_vertexToSpotLightDirection[i]);
#ifdef USE_NORMAL_MAPPING
        vec3 spotDirection = normalize(v_spotLightDirection[i] * 2.0);
#else
        vec3 spotDirection = normalize(u_SpotLightSourceDirection[i] * 2.0);
#endif
        float cosine = dot(spotDirection, -toLight);
        attenuation = clamp(attenuation * smoothstep(u_SpotLightSourceOuterAngleCos[i],
                                                     u_SpotLightSourceInnerAngleCos[i], cosine),
                            0.0, 1.0);
        combined.xyz += lighting(normal, toLight, u_SpotLightSourceColor[i], attenuation);
    }
#endif
    return combined;
}
)";

// If the three light counts are all 0, the preprocessor removes the call to combinedLight and the
// ambient colour is not applied either, so the mesh shows its plain u_color. Otherwise
// combinedLight returns an alpha of 1.0, so lighting never alters transparency.
const char* const kFragment3DLitColorMain = R"(
void main() {
#if MAX_DIRECTIONAL_LIGHT_NUM > 0 || MAX_POINT_LIGHT_NUM > 0 || MAX_SPOT_LIGHT_NUM > 0
    gl_FragColor = u_color * combinedLight();
#else
    gl_FragColor = u_color;
#endif
}
)";

// Follows the same light-count rule as the untextured main. The output alpha is the texture's
// alpha times u_color.a in both branches.
const char* const kFragment3DLitTextureMain = R"(
void main() {
#if MAX_DIRECTIONAL_LIGHT_NUM > 0 || MAX_POINT_LIGHT_NUM > 0 || MAX_SPOT_LIGHT_NUM > 0
    gl_FragColor = texture2D(GE_Texture0, v_texCoord) * u_color * combinedLight();
#else
    gl_FragColor = texture2D(GE_Texture0, v_texCoord) * u_color;
#endif
}
)";

// Combines two tints: v_color varies per vertex, while u_color applies to the whole draw call and
// can fade a system without rewriting its vertices.
const char* const kFragment3DParticleTexture = R"(
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform vec4 u_color;
void main() {
    gl_FragColor = texture2D(GE_Texture0, v_texCoord) * v_color * u_color;
}
)";

// Samples no texture; the coordinate that kVertex3DParticle still writes goes unread, which GLSL
// ES permits.
const char* const kFragment3DParticleColor = R"(
varying lowp vec4 v_color;
uniform vec4 u_color;
void main() {
    gl_FragColor = v_color * u_color;
}
)";

// A cube map lookup uses only the direction of v_reflect, so the interpolated vector needs no
// normalising.
const char* const kFragmentSkybox = R"(
varying vec3 v_reflect;
uniform samplerCube u_Env;
uniform vec4 u_color;
void main() {
    gl_FragColor = textureCube(u_Env, v_reflect) * u_color;
}
)";

// With an alpha map, four detail textures are mixed by weight: r, g and b drive the first three,
// and the fourth gets 1.0 - a, so an alpha of 1.0 switches it off. Weights of (0.5, 0.5, 0, 1)
// blend the first two equally. u_detailSize sets how often each layer repeats, which needs
// textures with repeat wrapping. The alpha and light maps use the unscaled coordinate, so they
// stretch once over the terrain.
const char* const kFragmentTerrain = R"(
precision mediump float;
uniform vec3 u_lightDir;
uniform int u_has_alpha;
uniform int u_has_light_map;
uniform sampler2D u_alphaMap;
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform sampler2D u_texture2;
uniform sampler2D u_texture3;
uniform sampler2D u_lightMap;
uniform float u_detailSize[4];
varying vec2 v_texCoord;
varying vec3 v_normal;
void main() {
    vec4 lightColor = vec4(1.0);
    if (u_has_light_map > 0)
        lightColor = texture2D(u_lightMap, v_texCoord);
    float lightFactor = dot(-u_lightDir, v_normal);
    if (u_has_alpha <= 0) {
        gl_FragColor = texture2D(u_texture0, v_texCoord) * lightColor * lightFactor;
    } else {
        vec4 weights = texture2D(u_alphaMap, v_texCoord);
        vec4 color = texture2D(u_texture0, v_texCoord * u_detailSize[0]) * weights.r +
                     texture2D(u_texture1, v_texCoord * u_detailSize[1]) * weights.g +
                     texture2D(u_texture2, v_texCoord * u_detailSize[2]) * weights.b +
                     texture2D(u_texture3, v_texCoord * u_detailSize[3]) * (1.0 - weights.a);
        gl_FragColor = vec4(color.rgb * lightColor.rgb * lightFactor, 1.0);
    }
}
)";

// Forces alpha to 1.0, so the vertex colour needs just three components and the result is opaque
// under ordinary alpha blending.
const char* const kFragmentCameraClear = R"(
varying mediump vec2 v_texCoord;
varying mediump vec3 v_color;
void main() {
    gl_FragColor = vec4(v_color, 1.0);
}
)";

// The companion texture on unit 1 holds the alpha of an ETC1 image in its red channel.
const char* const kFragmentETC1 = R"(
precision mediump float;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    vec4 c = vec4(texture2D(GE_Texture0, v_texCoord).rgb, texture2D(GE_Texture1, v_texCoord).r);
    c.rgb *= c.a;
    gl_FragColor = v_color * c;
}
)";

// Multiplies by alpha before taking the grey value, so the result is premultiplied like that of
// kFragmentETC1: a white texel with alpha 0.5 and a white vertex colour gives 0.5 in all four
// channels. The alpha texture must be bound to unit 1 before drawing.
const char* const kFragmentETC1Gray = R"(
precision mediump float;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    vec4 c = vec4(texture2D(GE_Texture0, v_texCoord).rgb, texture2D(GE_Texture1, v_texCoord).r);
    c.rgb *= c.a;
    c = v_color * c;
    float gray = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
    gl_FragColor = vec4(gray, gray, gray, c.a);
}
)";

// The leading newline puts the directive on a line of its own even when the defines before it do
// not end with one; a preprocessor directive must start its line. The trailing newline protects
// the text that follows.
const char* const kNormalMapDefine = "\n#define USE_NORMAL_MAPPING 1 \n";

}  // namespace

// lightDefines reaches only the types built by lit(); for the others it is ignored. Since the
// light counts are compiled into the text, a change in those counts needs new sources and a newly
// built program. The pairs in extraAttributes name attributes and their locations, and GL applies
// such bindings only if they are made before the program is linked.
ShaderStages shaderStagesForType(int type, const std::string& lightDefines) {
    using Cache = GLProgramCache;
    ShaderStages s;
    auto plain = [&s](const char* vertex, const char* fragment) {
        s.vertex = vertex;
        s.fragment = fragment;
    };
    // Captures s and lightDefines by reference and is called only within this function, so both
    // outlive it. A skinned, normal-mapped type gets the light defines, USE_NORMAL_MAPPING,
    // kSkinning, the shared declarations and then the skinned main.
    auto lit = [&s, &lightDefines](bool skinned, bool textured, bool normalMapped) {
        std::string defines = lightDefines + (normalMapped ? kNormalMapDefine : "");
        // The defines must come first because the declarations test them with #if and #ifdef, and
        // main must come last because GLSL requires a function to be declared before it is called.
        s.vertex = defines + (skinned ? kSkinning : "") + kVertexLitDeclarations +
                   (skinned ? kVertex3DLitSkinMain : kVertex3DLitMain);
        // Receives the same defines as the vertex stage; different light counts would give varying
        // arrays of different sizes and the program would not link.
        s.fragment = defines + kFragment3DLitDeclarations +
                     (textured ? kFragment3DLitTextureMain : kFragment3DLitColorMain);
    };
    switch (type) {
        case Cache::TYPE_POSITION_TEXTURE_COLOR:
            plain(kVertexPositionTextureColor, kFragmentTextureColor);
            break;
        // Skips only the model-view step: the vertex stage still multiplies by GE_PMatrix.
        case Cache::TYPE_POSITION_TEXTURE_COLOR_NO_MVP:
            plain(kVertexPositionTextureColorNoMVP, kFragmentTextureColor);
            break;
        case Cache::TYPE_POSITION_TEXTURE_COLOR_ALPHA_TEST:
            plain(kVertexPositionTextureColor, kFragmentAlphaTest);
            break;
        case Cache::TYPE_POSITION_TEXTURE_COLOR_ALPHA_TEST_NO_MV:
            plain(kVertexPositionTextureColorNoMVP, kFragmentAlphaTest);
            break;
        case Cache::TYPE_POSITION_COLOR:
            plain(kVertexPositionColor, kFragmentColor);
            break;
        case Cache::TYPE_POSITION_COLOR_TEXASPOINTSIZE:
            plain(kVertexPositionColorPointSize, kFragmentColor);
            break;
        // Borrows the textured vertex stage. It writes a v_texCoord that kFragmentColor does not
        // declare, which GLSL ES allows, so no separate text is needed.
        case Cache::TYPE_POSITION_COLOR_NO_MVP:
            plain(kVertexPositionTextureColorNoMVP, kFragmentColor);
            break;
        case Cache::TYPE_POSITION_TEXTURE:
            plain(kVertexPositionTexture, kFragmentTexture);
            break;
        case Cache::TYPE_POSITION_TEXTURE_U_COLOR:
            plain(kVertexPositionTexture, kFragmentTextureUniformColor);
            break;
        case Cache::TYPE_POSITION_TEXTURE_A8_COLOR:
            plain(kVertexPositionTextureColor, kFragmentA8);
            break;
        case Cache::TYPE_POSITION_U_COLOR:
            plain(kVertexPositionUniformColor, kFragmentColor);
            s.extraAttributes.emplace_back("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);
            break;
        case Cache::TYPE_POSITION_LENGTH_TEXTURE_COLOR:
            plain(kVertexPositionLengthTextureColor, kFragmentLength);
            // Not one of the engine's attribute names: bound here so it lands on the
            // texture-coordinate location the vertex layouts use.
            s.extraAttributes.emplace_back("a_texcoord", GLProgram::VERTEX_ATTRIB_TEX_COORD);
            break;
        case Cache::TYPE_LABEL_DISTANCEFIELD_NORMAL:
            plain(kVertexPositionTextureColor, kFragmentDistanceField);
            break;
        case Cache::TYPE_LABEL_DISTANCEFIELD_GLOW:
            plain(kVertexPositionTextureColor, kFragmentDistanceFieldGlow);
            break;
        case Cache::TYPE_UI_GRAYSCALE:
            plain(kVertexPositionTextureColorNoMVP, kFragmentGray);
            break;
        case Cache::TYPE_LABEL_NORMAL:
            plain(kVertexPositionTextureColor, kFragmentLabel);
            break;
        case Cache::TYPE_LABEL_OUTLINE:
            plain(kVertexPositionTextureColor, kFragmentOutline);
            break;
        case Cache::TYPE_3D_POSITION:
            plain(kVertex3D, kFragment3DColor);
            break;
        case Cache::TYPE_3D_POSITION_TEXTURE:
            plain(kVertex3D, kFragment3DTexture);
            break;
        // Built by hand because this type is skinned but unlit: lit() would add the light
        // declarations and their attributes. The std::string conversion is needed since two C
        // string pointers cannot be added.
        case Cache::TYPE_3D_SKINPOSITION_TEXTURE:
            s.vertex = std::string(kSkinning) + kVertex3DSkin;
            s.fragment = kFragment3DTexture;
            break;
        // The lit type without a texture: u_color alone is the surface colour.
        case Cache::TYPE_3D_POSITION_NORMAL:
            lit(false, false, false);
            break;
        case Cache::TYPE_3D_POSITION_NORMAL_TEXTURE:
            lit(false, true, false);
            break;
        case Cache::TYPE_3D_SKINPOSITION_NORMAL_TEXTURE:
            lit(true, true, false);
            break;
        // Meshes for the two bumped types must supply tangents and binormals as well as normals,
        // and the normal map is read from u_normalTex.
        case Cache::TYPE_3D_POSITION_BUMPEDNORMAL_TEXTURE:
            lit(false, true, true);
            break;
        case Cache::TYPE_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE:
            lit(true, true, true);
            break;
        case Cache::TYPE_3D_PARTICLE_TEXTURE:
            plain(kVertex3DParticle, kFragment3DParticleTexture);
            break;
        case Cache::TYPE_3D_PARTICLE_COLOR:
            plain(kVertex3DParticle, kFragment3DParticleColor);
            break;
        case Cache::TYPE_3D_SKYBOX:
            plain(kVertexSkybox, kFragmentSkybox);
            break;
        case Cache::TYPE_3D_TERRAIN:
            plain(kVertexTerrain, kFragmentTerrain);
            break;
        case Cache::TYPE_CAMERA_CLEAR:
            plain(kVertexCameraClear, kFragmentCameraClear);
            break;
        case Cache::TYPE_ETC1AS_POSITION_TEXTURE_COLOR:
            plain(kVertexPositionTextureColor, kFragmentETC1);
            break;
        case Cache::TYPE_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP:
            plain(kVertexPositionTextureColorNoMVP, kFragmentETC1);
            break;
        // Shares its vertex stage with the coloured ETC1 type, so the two differ only in the grey
        // conversion.
        case Cache::TYPE_ETC1AS_POSITION_TEXTURE_GRAY:
            plain(kVertexPositionTextureColor, kFragmentETC1Gray);
            break;
        case Cache::TYPE_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP:
            plain(kVertexPositionTextureColorNoMVP, kFragmentETC1Gray);
            break;
        // An unknown type is not reported: s is returned with neither text assigned, so the caller
        // has to detect that case before compiling.
        default:
            break;
    }
    return s;
}

}  // namespace engine
