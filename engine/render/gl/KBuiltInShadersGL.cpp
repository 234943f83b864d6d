/*
 * Holds GLSL 1.10 program texts as string constants and hands them out as vertex and pixel pairs,
 * chosen by kind. Macros carry the declarations and statements that several texts share, and the
 * compiler joins them with the literals beside them, so the texts are complete at build time. The
 * two halves of a pair meet through varyings: the vertex half writes the texture coordinate,
 * colour or normal that the pixel half reads. The distance-field texts turn texture alpha into
 * glyph coverage, while per-pixel lighting adds its lights on top of those summed per vertex.
 * Nothing here calls OpenGL; callers get pointers to constants.
 */
#include "engine/render/gl/KBuiltInShadersGL.h"

namespace {

// Pasted in after the #version line, because GLSL allows only comments and white space before that
// directive. Sharing one block between stages also keeps the declarations alike: a uniform
// declared in both halves of a program must have the same type, or linking fails.
#define K_MATRICES                     \
    "uniform vec4 rpColor;\n"          \
    "uniform mat4 kMVPMatrix;\n"       \
    "uniform mat4 kModelMatrix;\n"     \
    "uniform mat4 kModelViewMatrix;\n" \
    "uniform mat4 kProjectionMatrix;\n"

// Writes both var_texCoord and var_Color, so it can be paired with any pixel text here that reads
// no more than these two. The attribute names are the contract with the code that binds the vertex
// streams.
const char* const kCommonVertex = "#version 110\n" K_MATRICES
                                  "attribute vec4 in_Position;\n"
                                  "attribute vec2 in_TexCoord;\n"
                                  "attribute vec4 in_Color;\n"
                                  "varying vec2 var_texCoord;\n"
                                  "varying vec4 var_Color;\n"
                                  "void main() {\n"
                                  "  var_texCoord = in_TexCoord;\n"
                                  "  var_Color = in_Color;\n"
                                  "  gl_Position = kMVPMatrix * in_Position;\n"
                                  "}\n";

// Writes no var_texCoord. A pixel text that reads this varying would not link with it, so its
// partner is kColorPixel.
const char* const kColorVertex = "#version 110\n" K_MATRICES
                                 "attribute vec4 in_Position;\n"
                                 "attribute vec4 in_Color;\n"
                                 "varying vec4 var_Color;\n"
                                 "void main() {\n"
                                 "  var_Color = in_Color;\n"
                                 "  gl_Position = kMVPMatrix * in_Position;\n"
                                 "}\n";

// The texel is multiplied by the interpolated vertex colour in all four channels: white leaves the
// texture as it is, and a vertex alpha of 0.5 halves the texel's alpha. The lit kind 7 relies on
// this too, since its vertex half delivers the light through var_Color.
const char* const kTexturedPixel = "#version 110\n" K_MATRICES
                                   "uniform sampler2D tex0;\n"
                                   "varying vec2 var_texCoord;\n"
                                   "varying vec4 var_Color;\n"
                                   "void main() {\n"
                                   "  gl_FragColor = texture2D(tex0, var_texCoord) * var_Color;\n"
                                   "}\n";

const char* const kColorPixel =
    "#version 110\n"
    "varying vec4 var_Color;\n"
    "void main() {\n"
    "  gl_FragColor = var_Color;\n"
    "}\n";

// Starts with the #version line, so it must be the first piece of a text; the uniform blocks below
// follow it and come before main.
#define K_DF_HEAD                  \
    "#version 110\n"               \
    "uniform sampler2D tex0;\n"    \
    "uniform float dfSmoothing;\n" \
    "varying vec2 var_texCoord;\n" \
    "varying vec4 var_Color;\n"

// The z and w of kTex0Params turn a shadow offset counted in texels into texture coordinates. With
// z at 1/256 and an offset of 2, the sample moves by 2/256, about 0.0078. One dfShadowOffset
// serves both axes, so the shadow falls along the texel diagonal.
#define K_DF_SHADOW_UNIFORMS          \
    "uniform float dfShadowBlur;\n"   \
    "uniform float dfShadowOffset;\n" \
    "uniform vec4 dfShadowColor;\n"   \
    "uniform vec4 kTex0Params;\n"

// The glyph's own edge is fixed at a distance value of 0.5, and dfOutlineEdgeCenter is where the
// outline ends. A value below 0.5 puts the outline outside the glyph; the gap between the two sets
// its thickness.
#define K_DF_OUTLINE_UNIFORMS              \
    "uniform float dfOutlineEdgeCenter;\n" \
    "uniform vec4 dfOutlineColor;\n"

// Alpha of the texel displaced by the shadow offset (in texels).
#define K_DF_SHADOW_SAMPLE                                                                             \
    "  float s = texture2D(tex0, var_texCoord - vec2(kTex0Params.z * dfShadowOffset, kTex0Params.w * " \
    "dfShadowOffset)).a;\n"

#define K_DF_SHADOW_ALPHA                                                                                     \
    "  float sa = smoothstep(0.5 - dfSmoothing * dfShadowBlur / 2.0, 0.5 + dfSmoothing * dfShadowBlur, s) * " \
    "dfShadowColor.a;\n"

// The alpha channel stores a distance, not coverage: 0.5 is the glyph's edge and larger values lie
// inside. With dfSmoothing 0.1, d = 0.4 gives alpha 0, 0.5 gives 0.5 and 0.6 gives 1, before the
// vertex alpha is applied. A larger dfSmoothing softens the edge; it must stay above zero, since
// smoothstep needs its first edge below its second.
const char* const kDistanceField = K_DF_HEAD
    "void main() {\n"
    "  float d = texture2D(tex0, var_texCoord).a;\n"
    "  float alpha = smoothstep(0.5 - dfSmoothing, 0.5 + dfSmoothing, d) * var_Color.a;\n"
    "  gl_FragColor = vec4(var_Color.rgb, alpha);\n"
    "}\n";

// First builds the outlined glyph in c, then lays the shadow behind it. The weight (1 - a) keeps
// the shadow out of the glyph and its outline, and step lets it in only where the displaced sample
// is at least dfSmoothing / 2 deeper than the local one. With dfSmoothing 0.1, d = 0.2 and s =
// 0.6, step(0.25, 0.6) is 1, so where a is 0 the pixel becomes pure shadow. Here a is coverage
// alone, without the vertex alpha, so fading the text does not change this weight.
const char* const kDistanceFieldOutlineShadow = K_DF_HEAD K_DF_SHADOW_UNIFORMS K_DF_OUTLINE_UNIFORMS
    "void main() {\n"
    "  float d = texture2D(tex0, var_texCoord).a;\n"
    "  float a = smoothstep(dfOutlineEdgeCenter - dfSmoothing, dfOutlineEdgeCenter + dfSmoothing, d);\n"
    "  float border = smoothstep(0.5 - dfSmoothing, 0.5 + dfSmoothing, d);\n"
    "  vec4 c = vec4(mix(dfOutlineColor.rgb, var_Color.rgb, border), a * var_Color.a);\n" K_DF_SHADOW_SAMPLE
        K_DF_SHADOW_ALPHA
    "  gl_FragColor = mix(c, vec4(dfShadowColor.rgb, sa), (1.0 - a) * step(d + dfSmoothing / 2.0, s));\n"
    "}\n";

// Uses two ramps over the same distance: a is the coverage out to the outline's rim, and border
// blends from outline colour to text colour at the glyph's edge. With dfOutlineEdgeCenter 0.3 and
// dfSmoothing 0.1, d = 0.3 gives a = 0.5 and border = 0, a half-covered pixel in pure outline
// colour; d = 0.5 gives full coverage and an even mix of both colours. The vertex alpha fades text
// and outline together, and dfOutlineColor.a is not read.
const char* const kDistanceFieldOutline = K_DF_HEAD K_DF_OUTLINE_UNIFORMS
    "void main() {\n"
    "  float d = texture2D(tex0, var_texCoord).a;\n"
    "  float a = smoothstep(dfOutlineEdgeCenter - dfSmoothing, dfOutlineEdgeCenter + dfSmoothing, d);\n"
    "  float border = smoothstep(0.5 - dfSmoothing, 0.5 + dfSmoothing, d);\n"
    "  gl_FragColor = vec4(mix(dfOutlineColor.rgb, var_Color.rgb, border), a * var_Color.a);\n"
    "}\n";

// Inverts the displaced sample, so s is high where the shifted glyph does not reach. A displaced
// alpha of 0.2 gives s = 0.8, which with dfSmoothing 0.1 and dfShadowBlur 2 lies above the 0.7 end
// of the ramp and yields the shadow colour's full alpha. Both sides of the final mix carry the
// same alpha a, so the shadow tints the inside of the glyph and never changes its outer shape.
const char* const kDistanceFieldInnerShadow = K_DF_HEAD K_DF_SHADOW_UNIFORMS
    "void main() {\n"
    "  float d = texture2D(tex0, var_texCoord).a;\n"
    "  float s = 1.0 - texture2D(tex0, var_texCoord - vec2(kTex0Params.z * dfShadowOffset, kTex0Params.w * "
    "dfShadowOffset)).a;\n"
    "  float a = smoothstep(0.5 - dfSmoothing, 0.5 + dfSmoothing, d) * var_Color.a;\n" K_DF_SHADOW_ALPHA
    "  gl_FragColor = mix(vec4(var_Color.rgb, a), vec4(dfShadowColor.rgb, a), sa);\n"
    "}\n";

// Works like the outlined variant but without the outline ramp. The local a already includes the
// vertex alpha here, so the weight (1 - a) depends on the text's transparency as well as on its
// coverage. The step term still holds the shadow back wherever the displaced sample is not deeper
// than the local one by dfSmoothing / 2.
const char* const kDistanceFieldDropShadow = K_DF_HEAD K_DF_SHADOW_UNIFORMS
    "void main() {\n"
    "  float d = texture2D(tex0, var_texCoord).a;\n" K_DF_SHADOW_SAMPLE
    "  float a = smoothstep(0.5 - dfSmoothing, 0.5 + dfSmoothing, d) * var_Color.a;\n" K_DF_SHADOW_ALPHA
    "  gl_FragColor = mix(vec4(var_Color.rgb, a), vec4(dfShadowColor.rgb, sa), (1.0 - a) * step(d + dfSmoothing / "
    "2.0, s));\n"
    "}\n";

// The order is matrix, gamma, then vertex colour. Negative results of the matrix are raised to 0
// first, because pow is undefined for a negative base. With kGamma 2 a channel of 0.25 becomes
// 0.25^(1/2) = 0.5; kGamma must not be 0, as it is a divisor. Alpha is taken from the unchanged
// texel, so the matrix can use alpha as an input but cannot alter it.
const char* const kColorMatrixPixel =
    "#version 110\n"
    "uniform sampler2D tex0;\n"
    "uniform mat4 kColorMatrix;\n"
    "uniform float kGamma;\n"
    "varying vec2 var_texCoord;\n"
    "varying vec4 var_Color;\n"
    "void main() {\n"
    "  vec4 texel = texture2D(tex0, var_texCoord);\n"
    "  vec4 t = kColorMatrix * texel;\n"
    "  vec3 rgb = pow(max(t.rgb, vec3(0.0)), vec3(1.0 / kGamma));\n"
    "  gl_FragColor = vec4(rgb, texel.a) * var_Color;\n"
    "}\n";

// Lighting. Colour-intensities are (rgb, intensity); attenuations are
// (constant, linear, quadratic). An index outside the declared lights reads
// light 0.
#define K_VERTEX_LIGHTS                                                                                              \
    "uniform mat4 kMVPMatrix;\n"                                                                                     \
    "uniform mat4 kNormalMatrix;\n"                                                                                  \
    "uniform int sVertDirLightCounts;\n"                                                                             \
    "uniform int sVertPointLightCounts;\n"                                                                           \
    "uniform int sVertSpotLightCounts;\n"                                                                            \
    "uniform vec4 sAmbient_ColorIntensity;\n"                                                                        \
    "uniform vec4 sDirLight_Vert_ColorIntensity0, sDirLight_Vert_ColorIntensity1, sDirLight_Vert_ColorIntensity2, "  \
    "sDirLight_Vert_ColorIntensity3;\n"                                                                              \
    "uniform vec3 sDirLight_Vert_Direction0, sDirLight_Vert_Direction1, sDirLight_Vert_Direction2, "                 \
    "sDirLight_Vert_Direction3;\n"                                                                                   \
    "uniform vec4 sPointLight_Vert_ColorIntensity0, sPointLight_Vert_ColorIntensity1;\n"                             \
    "uniform vec3 sPointLight_Vert_Position0, sPointLight_Vert_Position1;\n"                                         \
    "uniform vec3 sPointLight_Vert_Attenuation0, sPointLight_Vert_Attenuation1;\n"                                   \
    "attribute vec4 in_Position;\n"                                                                                  \
    "attribute vec2 in_TexCoord;\n"                                                                                  \
    "attribute vec4 in_Color;\n"                                                                                     \
    "attribute vec3 in_Normal;\n"                                                                                    \
    "varying vec2 var_texCoord;\n"                                                                                   \
    "varying vec4 var_Color;\n"                                                                                      \
    "vec4 dirColor(int i) {\n"                                                                                       \
    "  if (i == 1) return sDirLight_Vert_ColorIntensity1;\n"                                                         \
    "  if (i == 2) return sDirLight_Vert_ColorIntensity2;\n"                                                         \
    "  if (i == 3) return sDirLight_Vert_ColorIntensity3;\n"                                                         \
    "  return sDirLight_Vert_ColorIntensity0;\n"                                                                     \
    "}\n"                                                                                                            \
    "vec3 dirDirection(int i) {\n"                                                                                   \
    "  if (i == 1) return sDirLight_Vert_Direction1;\n"                                                              \
    "  if (i == 2) return sDirLight_Vert_Direction2;\n"                                                              \
    "  if (i == 3) return sDirLight_Vert_Direction3;\n"                                                              \
    "  return sDirLight_Vert_Direction0;\n"                                                                          \
    "}\n"                                                                                                            \
    "vec4 pointColor(int i) { return i == 1 ? sPointLight_Vert_ColorIntensity1 : sPointLight_Vert_ColorIntensity0; " \
    "}\n"                                                                                                            \
    "vec3 pointPosition(int i) { return i == 1 ? sPointLight_Vert_Position1 : sPointLight_Vert_Position0; }\n"       \
    "vec3 pointAttenuation(int i) { return i == 1 ? sPointLight_Vert_Attenuation1 : sPointLight_Vert_Attenuation0; " \
    "}\n"                                                                                                            \
    "vec3 litColor(vec3 n, vec4 colour) {\n"                                                                         \
    "  for (int i = 0; i < 4; ++i) {\n"                                                                              \
    "    if (i >= sVertDirLightCounts) break;\n"                                                                     \
    "    vec4 l = dirColor(i);\n"                                                                                    \
    "    colour.rgb += l.rgb * l.a * max(dot(n, -dirDirection(i)), 0.0);\n"                                          \
    "  }\n"                                                                                                          \
    "  vec4 w = kNormalMatrix * in_Position;\n"                                                                      \
    "  for (int j = 0; j < 2; ++j) {\n"                                                                              \
    "    if (j >= sVertPointLightCounts) break;\n"                                                                   \
    "    vec4 l = pointColor(j);\n"                                                                                  \
    "    vec3 att = pointAttenuation(j);\n"                                                                          \
    "    vec3 v = pointPosition(j) - w.xyz;\n"                                                                       \
    "    float dist = length(v);\n"                                                                                  \
    "    colour.rgb += l.rgb * l.a * max(dot(n, normalize(v)), 0.0) / (1.0 + att.x + att.y * dist + att.z * dist * " \
    "dist);\n"                                                                                                       \
    "  }\n"                                                                                                          \
    "  colour.rgb += sAmbient_ColorIntensity.rgb * sAmbient_ColorIntensity.a;\n"                                     \
    "  return colour.rgb;\n"                                                                                         \
    "}\n"                                                                                                            \
    "vec3 viewNormal() {\n"                                                                                          \
    "  vec3 n = (kNormalMatrix * vec4(in_Normal, 0.0)).xyz;\n"                                                       \
    "  n.y = -n.y;\n"                                                                                                \
    "  return normalize(n);\n"                                                                                       \
    "}\n"

// litColor adds light to the vertex colour instead of scaling it, so sums may exceed 1. Directions
// point away from the light, hence the minus sign. For a point light at distance 2 with
// attenuation (0, 0.5, 0) the divisor is 1 + 0 + 1 = 2, which halves it; the leading 1 keeps
// all-zero attenuation from dividing by zero. The loops stop at 4 directional and 2 point lights
// whatever the counts say. viewNormal uses w = 0 so that translation does not affect the normal.
const char* const kVertexLighting = "#version 110\n" K_VERTEX_LIGHTS
                                    "void main() {\n"
                                    "  vec3 n = viewNormal();\n"
                                    "  var_Color = vec4(litColor(n, in_Color), in_Color.a);\n"
                                    "  var_texCoord = in_TexCoord;\n"
                                    "  gl_Position = kMVPMatrix * in_Position;\n"
                                    "}\n";

// Does the same vertex lighting as kVertexLighting and also passes on the normal and the position
// for the pixel half. That position comes from kNormalMatrix, so the pixel light positions must be
// given in the space this matrix leads to.
const char* const kPixelLightingVertex = "#version 110\n" K_VERTEX_LIGHTS
                                         "varying vec3 var_Normal;\n"
                                         "varying vec3 var_worldPos;\n"
                                         "void main() {\n"
                                         "  vec3 n = viewNormal();\n"
                                         "  var_Normal = n;\n"
                                         "  var_worldPos = (kNormalMatrix * in_Position).xyz;\n"
                                         "  var_Color = vec4(litColor(n, in_Color), in_Color.a);\n"
                                         "  var_texCoord = in_TexCoord;\n"
                                         "  gl_Position = kMVPMatrix * in_Position;\n"
                                         "}\n";

// The lights are separately named uniforms, which cannot be indexed, so this generates a function
// that picks one by number. All three arguments must be string literals, because the text is made
// by joining adjacent literals: with the name "sDirLight_Pix_Direction", index 2 returns
// sDirLight_Pix_Direction2.
#define K_PIX_LIGHT_SELECT(fn, type, name) \
    type " " fn                            \
         "(int i) {\n"                     \
         "  if (i == 1) return " name      \
         "1;\n"                            \
         "  if (i == 2) return " name      \
         "2;\n"                            \
         "  if (i == 3) return " name      \
         "3;\n"                            \
         "  return " name                  \
         "0;\n"                            \
         "}\n"

// Starts from var_Color, which already holds the vertex lights and the ambient term, so ambient
// must not be added again here. Up to 4 directional and 4 point lights from the separate Pix
// uniforms are added to it; a light set in both groups counts twice. The texture multiplies the
// finished sum, alpha included. The normal is normalised again for the directional lights, because
// interpolation between vertices shortens it.
const char* const kPixelLightingPixel =
    "#version 110\n"
    "uniform sampler2D tex0;\n"
    "uniform int sPixDirLightCounts;\n"
    "uniform int sPixPointLightCounts;\n"
    "uniform int sPixSpotLightCounts;\n"
    "uniform vec4 sDirLight_Pix_ColorIntensity0, sDirLight_Pix_ColorIntensity1, sDirLight_Pix_ColorIntensity2, "
    "sDirLight_Pix_ColorIntensity3;\n"
    "uniform vec3 sDirLight_Pix_Direction0, sDirLight_Pix_Direction1, sDirLight_Pix_Direction2, "
    "sDirLight_Pix_Direction3;\n"
    "uniform vec4 sPointLight_Pix_ColorIntensity0, sPointLight_Pix_ColorIntensity1, sPointLight_Pix_ColorIntensity2, "
    "sPointLight_Pix_ColorIntensity3;\n"
    "uniform vec3 sPointLight_Pix_Position0, sPointLight_Pix_Position1, sPointLight_Pix_Position2, "
    "sPointLight_Pix_Position3;\n"
    "uniform vec3 sPointLight_Pix_Attenuation0, sPointLight_Pix_Attenuation1, sPointLight_Pix_Attenuation2, "
    "sPointLight_Pix_Attenuation3;\n"
    "varying vec2 var_texCoord;\n"
    "varying vec4 var_Color;\n"
    "varying vec3 var_Normal;\n"
    "varying vec3 var_worldPos;\n"
    K_PIX_LIGHT_SELECT("dirColor", "vec4", "sDirLight_Pix_ColorIntensity")
    K_PIX_LIGHT_SELECT("dirDirection", "vec3", "sDirLight_Pix_Direction")
    K_PIX_LIGHT_SELECT("pointColor", "vec4", "sPointLight_Pix_ColorIntensity")
    K_PIX_LIGHT_SELECT("pointPosition", "vec3", "sPointLight_Pix_Position")
    K_PIX_LIGHT_SELECT("pointAttenuation", "vec3", "sPointLight_Pix_Attenuation")
    "void main() {\n"
    "  vec4 colour = var_Color;\n"
    "  vec3 n = normalize(var_Normal);\n"
    "  for (int i = 0; i < 4; ++i) {\n"
    "    if (i >= sPixDirLightCounts) break;\n"
    "    vec4 l = dirColor(i);\n"
    "    colour.rgb += l.rgb * l.a * max(dot(n, -dirDirection(i)), 0.0);\n"
    "  }\n"
    "  for (int j = 0; j < 4; ++j) {\n"
    "    if (j >= sPixPointLightCounts) break;\n"
    "    vec4 l = pointColor(j);\n"
    "    vec3 att = pointAttenuation(j);\n"
    "    vec3 v = pointPosition(j) - var_worldPos;\n"
    "    float dist = length(v);\n"
    "    colour.rgb += l.rgb * l.a * max(dot(var_Normal, normalize(v)), 0.0) / (1.0 + att.x + att.y * dist + att.z * "
    "dist * dist);\n"
    "  }\n"
    "  gl_FragColor = colour * texture2D(tex0, var_texCoord);\n"
    "}\n";

// The position in this table is the kind number callers pass, so entries must not be reordered. A
// new kind needs K_BUILTIN_SHADER_COUNT raised with it: a surplus entry does not compile, and a
// missing one would leave null texts. Each pair must agree on its varyings.
const KBuiltInShaderGL kBuiltIns[K_BUILTIN_SHADER_COUNT] = {
    {kCommonVertex, kTexturedPixel},
    {kColorVertex, kColorPixel},
    {kCommonVertex, kDistanceField},
    {kCommonVertex, kDistanceFieldOutlineShadow},
    {kCommonVertex, kDistanceFieldOutline},
    {kCommonVertex, kDistanceFieldInnerShadow},
    {kCommonVertex, kDistanceFieldDropShadow},
    {kVertexLighting, kTexturedPixel},
    {kPixelLightingVertex, kPixelLightingPixel},
    {kCommonVertex, kColorMatrixPixel},
};

}  // namespace

// The result points into the constant table, so it stays valid for the whole run and is not to be
// freed.
const KBuiltInShaderGL* builtInShaderGL(int32_t kind)
{
    // The kind is signed, so both ends are checked: -1 and 10 give null, and callers must test for
    // it.
    if (kind < 0 || kind >= K_BUILTIN_SHADER_COUNT)
        return nullptr;
    return &kBuiltIns[kind];
}

// This text can stand beside a pixel text from elsewhere as long as that one takes only
// var_texCoord and var_Color from the vertex stage.
const char* builtInCommonVertexGL()
{
    return kCommonVertex;
}

// A foreign vertex text paired with this one must write var_texCoord and var_Color, and the
// texture is read through tex0.
const char* builtInTexturedPixelGL()
{
    return kTexturedPixel;
}
