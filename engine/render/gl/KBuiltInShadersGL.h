#pragma once

// The ten built-in GLSL 1.10 program texts (vertex and pixel part per kind):
// 0 textured, 1 untextured, 2-6 distance-field text, 7-8 lit meshes,
// 9 colour matrix with gamma.

#include <cstdint>

struct KBuiltInShaderGL {
    const char* vertex;
    const char* pixel;
};

constexpr int32_t K_BUILTIN_SHADER_COUNT = 10;

// The texts of a kind; none outside 0..9.
const KBuiltInShaderGL* builtInShaderGL(int32_t kind);

// The common vertex text and the texture x colour text, used for a shader
// file missing from a program folder.
const char* builtInCommonVertexGL();
const char* builtInTexturedPixelGL();
