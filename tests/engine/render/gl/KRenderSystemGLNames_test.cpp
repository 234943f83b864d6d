// Pure parts of the OpenGL back end (no device needed).

#include <gtest/gtest.h>

#include "engine/render/gl/KBuiltInShadersGL.h"
#include "engine/render/gl/KGLDriver.h"
#include "engine/render/gl/KRenderSystemGL.h"

// Tables of inputs and expected answers check the functions of the OpenGL layer that need no
// context. They cover the classing of renderer names, the search for a word in an extension list
// and the lookup of built-in shader texts.
TEST(KRenderSystemGLNames, SoftwareRenderers)
{
    // Case is ignored, and the llvmpipe row has a version after the name, yet "gdi generic 2" must
    // not match.
    const std::pair<const char*, bool> cases[] = {
        {"GDI Generic", true},
        {"gdi generic", true},
        {"Microsoft Corporation", true},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"SWRAST", true},
        {"AMD Radeon RX 6600", false},
        {"gdi generic 2", false},
        {"", false},
    };
    for (const auto& [name, software] : cases)
        EXPECT_EQ(KRenderSystemGL::isSoftwareRenderer(name), software) << name;
}

TEST(KRenderSystemGLNames, ExtensionWordsMatchWhole)
{
    // GLX_EXT_swap_control occurs here only as the start of a longer name, so a plain substring
    // search would wrongly find it.
    const char* const list = "GLX_ARB_multisample GLX_EXT_swap_control_tear GLX_MESA_swap_control";
    const std::pair<const char*, bool> cases[] = {
        {"GLX_ARB_multisample", true},
        {"GLX_MESA_swap_control", true},
        {"GLX_EXT_swap_control", false},
        {"GLX_ARB", false},
        {"", false},
    };
    for (const auto& [word, found] : cases)
        EXPECT_EQ(KGLHasWord(list, word), found) << word;
    // A null list counts as having no words.
    EXPECT_FALSE(KGLHasWord(nullptr, "x"));
}

TEST(KRenderSystemGLNames, BuiltInTextsDeclareTheirUniforms)
{
    struct Case {
        int32_t kind;
        const char* pixelWord;
    };
    const Case cases[] = {
        {0, "tex0"},
        {1, "var_Color"},
        {2, "dfSmoothing"},
        {3, "dfOutlineEdgeCenter"},
        {4, "dfOutlineColor"},
        {5, "dfShadowBlur"},
        {6, "dfShadowOffset"},
        {7, "tex0"},
        {8, "sPixPointLightCounts"},
        {9, "kGamma"},
    };
    for (const Case& c : cases) {
        const KBuiltInShaderGL* texts = builtInShaderGL(c.kind);
        ASSERT_NE(texts, nullptr);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(std::string(texts->vertex).rfind("#version 110\n", 0), 0u) << c.kind;
        EXPECT_NE(std::string(texts->vertex).find("kMVPMatrix"), std::string::npos) << c.kind;
        EXPECT_NE(std::string(texts->pixel).find(c.pixelWord), std::string::npos) << c.kind;
    }
    // Kinds run from 0 to 9; a number on either side gives null.
    EXPECT_EQ(builtInShaderGL(10), nullptr);
    EXPECT_EQ(builtInShaderGL(-1), nullptr);
}
