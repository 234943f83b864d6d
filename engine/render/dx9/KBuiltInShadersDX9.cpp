// The built-in Direct3D 9 shader programs: shader-model-2 bytecode kept as
// hexadecimal text (little-endian 32-bit tokens), and the uniform tables of
// both stages.
//
// Common vertex shader (vs 2.0): position = v0.x*c0 + v0.y*c1 + v0.z*c2 +
// v0.w*c3 (the model-view-projection rows), texture coordinate 0 and colour
// passed through. Textured pixel shader (ps 2.0): texture stage 0 sampled at
// t0, times the colour. Colour pixel shader (ps 2.0): the colour.
//
// Distance-field pixel shader (ps 2.0): c0.x = dfSmoothing; the texel's
// alpha through smoothstep(0.5 - s, 0.5 + s, a) times the colour's alpha, the
// colour's rgb:
//   def c1, 0.5, 2, 3, 0; texld r0, t0, s0; add r1.x, r0.w, -c1.x;
//   add r1.x, r1.x, c0.x; mul r1.y, c0.x, c1.y; rcp r1.y, r1.y;
//   mul_sat r1.x, r1.x, r1.y; mad r1.y, r1.x, -c1.y, c1.z;
//   mul r1.z, r1.x, r1.x; mul r1.x, r1.z, r1.y; mul r2.w, r1.x, v0.w;
//   mov r2.xyz, v0; mov oC0, r2
//
// The outline and shadow variants, the colour-matrix and the lighting
// programs (3-9) carry their uniform tables; until their own bytecode is
// assembled they run the textured pair.

#include "engine/render/dx9/KShaderProgramD3D9.h"

namespace {

const char kCommonVertex[] =
    "0002feff1f0000020000008000000f901f0000020500008001000f901f0000020a00008002000f90"
    "0500000300000f80000000900000e4a00400000400000f80000055900100e4a00000e480"
    "0400000400000f800000aa900200e4a00000e4800400000400000fc00000ff900300e4a00000e480"
    "0100000200000fe00100e4900100000200000fd00200e490ffff0000";

const char kTexturedPixel[] =
    "0002ffff1f0000020000008000000fb01f0000020000008000000f901f0000020000009000080fa0"
    "4200000300000f800000e4b00008e4a00500000300000f800000e4800000e490"
    "0100000200080f800000e480ffff0000";

const char kDistancePixel[] =
    "0002ffff5100000501000fa00000003f0000004000004040000000001f0000020000008000000fb0"
    "1f0000020000008000000f901f0000020000009000080fa04200000300000f800000e4b00008e4a0"
    "02000003010001800000ff80010000a1020000030100018001000080000000a00500000301000280"
    "000000a0010055a00600000201000280010055800500000301001180010000800100558004000004"
    "0100028001000080010055a10100aaa0050000030100048001000080010000800500000301000180"
    "0100aa80010055800500000302000880010000800000ff9001000002020007800000e49001000002"
    "00080f800200e480ffff0000";

const char kColorPixel[] = "0002ffff1f0000020000008000000f900100000200080f800000e490ffff0000";

const char kCommonTable[] = "kMVPMatrix : 0 : mat4 \n";
const char kSamplerTable[] = "tex0 : 0 : sampler \n";
const char kDistanceTable[] = "dfSmoothing : 0 : float \ntex0 : 0 : sampler \n";
const char kOutlineShadowTable[] =
    "dfSmoothing : 0 : float \ndfOutlineEdgeCenter : 1 : float \ndfOutlineColor : 2 : float4 \n"
    "dfShadowBlur : 3 : float \ndfShadowOffset : 4 : float \ndfShadowColor : 5 : float4 \n"
    "kTex0Params : 6 : float4 \ntex0 : 0 : sampler \n";
const char kOutlineTable[] =
    "dfSmoothing : 0 : float \ndfOutlineEdgeCenter : 1 : float \ndfOutlineColor : 2 : float4 \n"
    "tex0 : 0 : sampler \n";
const char kShadowTable[] =
    "dfSmoothing : 0 : float \ndfShadowBlur : 1 : float \ndfShadowOffset : 2 : float \n"
    "dfShadowColor : 3 : float4 \nkTex0Params : 4 : float4 \ntex0 : 0 : sampler \n";
const char kColorMatrixTable[] = "kColorMatrix : 0 : mat \nkGamma : 4 : float \ntex0 : 0 : sampler \n";

#define VERTEX_LIGHT_LINES                                                                                    \
    "kMVPMatrix : 0 : mat\nkNormalMatrix : 4 : mat\nsAmbient_ColorIntensity : 8 : float4\n"                  \
    "sVertDirLightCounts : 0 : int\nsVertPointLightCounts : 1 : int\n"                                        \
    "sDirLight_Vert_ColorIntensity0 : 9 : float4\nsDirLight_Vert_ColorIntensity1 : 10 : float4\n"             \
    "sDirLight_Vert_ColorIntensity2 : 11 : float4\nsDirLight_Vert_ColorIntensity3 : 12 : float4\n"            \
    "sDirLight_Vert_Direction0 : 13 : float3\nsDirLight_Vert_Direction1 : 14 : float3\n"                      \
    "sDirLight_Vert_Direction2 : 15 : float3\nsDirLight_Vert_Direction3 : 16 : float3\n"

const char kLightingTableA[] = VERTEX_LIGHT_LINES
    "sPointLight_Vert_ColorIntensity0 : 17 : float4\nsPointLight_Vert_ColorIntensity1 : 18 : float4\n"
    "sPointLight_Vert_Position0 : 19 : float3\nsPointLight_Vert_Position1 : 20 : float3\n"
    "sPointLight_Vert_Attenuation0 : 21 : float3\nsPointLight_Vert_Attenuation1 : 22 : float3\n";
const char kLightingTableB[] = VERTEX_LIGHT_LINES;
const char kLightingTableC[] =
    "sPixDirLightCounts : 0 : int\nsPixPointLightCounts : 1 : int\n"
    "sDirLight_Pix_ColorIntensity0 : 0 : float4\nsDirLight_Pix_ColorIntensity1 : 1 : float4\n"
    "sDirLight_Pix_ColorIntensity2 : 2 : float4\nsDirLight_Pix_ColorIntensity3 : 3 : float4\n"
    "sDirLight_Pix_Direction0 : 4 : float3\nsDirLight_Pix_Direction1 : 5 : float3\n"
    "sDirLight_Pix_Direction2 : 6 : float3\nsDirLight_Pix_Direction3 : 7 : float3\n"
    "sPointLight_Pix_ColorIntensity0 : 8 : float4\nsPointLight_Pix_ColorIntensity1 : 9 : float4\n"
    "sPointLight_Pix_ColorIntensity2 : 10 : float4\nsPointLight_Pix_ColorIntensity3 : 11 : float4\n"
    "sPointLight_Pix_Position0 : 12 : float3\nsPointLight_Pix_Position1 : 13 : float3\n"
    "sPointLight_Pix_Position2 : 14 : float3\nsPointLight_Pix_Position3 : 15 : float3\n"
    "sPointLight_Pix_Attenuation0 : 16 : float3\nsPointLight_Pix_Attenuation1 : 17 : float3\n"
    "sPointLight_Pix_Attenuation2 : 18 : float3\nsPointLight_Pix_Attenuation3 : 19 : float3\n"
    "tex0 : 0 : sampler";

const KD3D9BuiltInShader kBuiltIns[] = {
    {kCommonVertex, kTexturedPixel, kCommonTable, kSamplerTable},
    {kCommonVertex, kColorPixel, kCommonTable, kSamplerTable},
    {kCommonVertex, kDistancePixel, kCommonTable, kDistanceTable},
    {kCommonVertex, kTexturedPixel, kCommonTable, kOutlineShadowTable},
    {kCommonVertex, kTexturedPixel, kCommonTable, kOutlineTable},
    {kCommonVertex, kTexturedPixel, kCommonTable, kShadowTable},
    {kCommonVertex, kTexturedPixel, kCommonTable, kShadowTable},
    {kCommonVertex, kTexturedPixel, kLightingTableA, kSamplerTable},
    {kCommonVertex, kTexturedPixel, kLightingTableB, kLightingTableC},
    {kCommonVertex, kTexturedPixel, kCommonTable, kColorMatrixTable},
};

} // namespace

const KD3D9BuiltInShader& builtInShaderDX9(int32_t number)
{
    if (number < 0 || number >= static_cast<int32_t>(sizeof kBuiltIns / sizeof kBuiltIns[0]))
        return kBuiltIns[0];
    return kBuiltIns[number];
}

const char* commonVertexShaderHexDX9() { return kCommonVertex; }
const char* commonVertexUniformsDX9() { return kCommonTable; }
const char* texturedPixelShaderHexDX9() { return kTexturedPixel; }
