/*
 * Checks how KRenderSystemDX9 brings up a Direct3D 9 device: what it logs, which formats it picks,
 * which limits it records and what is left behind after a failure. Except in the first test, a
 * MemoryRuntime stands in for the real API. A test fills in its script, asks the render system for
 * a window, then reads the outcome from the render system's fields, the captured log and the fake
 * device. The script has to be set before creation, because the answers it gives steer that one
 * call.
 */
#include "tests/engine/render/dx9/DX9TestSupport.h"

#include "engine/render/dx9/KShaderProgramD3D9.h"
#include "engine/render/dx9/KTextureDX9.h"
#include "platform/d3d9/D3D9Runtime.h"

using namespace d3d9;

// No runtime is passed to the constructor, so the result depends on the machine: the test holds
// only where d3d9.dll can't be opened. The size line is still expected, so it is logged before the
// load is tried, and getType() answers without a device.
TEST(KRenderSystemDX9Production, CreationFailsWithoutTheRuntime)
{
    LogCapture log;
    KRenderSystemDX9 rs;
    rs.fields().backBufferWidth = 1024;
    rs.fields().backBufferHeight = 768;
    EXPECT_FALSE(rs.createGameWindow());
    EXPECT_TRUE(log.contains("D3D9: creating 1024x768 game window (windowed mode)"));
    EXPECT_TRUE(log.contains("D3D9: couldn't open d3d9.dll, ERROR"));
    EXPECT_EQ(rs.device(), nullptr);
    EXPECT_EQ(rs.getType(), K_RENDER_DIRECT3D9);
}

TEST_F(DX9Fixture, CreationLogsTheDeviceAndItsFormats)
{
    m_runtime.script.caps.maxTextureWidth = 4096;
    m_runtime.script.caps.maxTextureHeight = 2048;
    ASSERT_TRUE(create());
    // 32 is D3D_SDK_VERSION, the value Direct3DCreate9 expects from callers built against the
    // Direct3D 9 headers.
    EXPECT_EQ(m_runtime.lastSdkVersion(), 32u);
    const char* lines[] = {
        "D3D9: creating 800x600 game window (windowed mode)",
        "D3D9: display adapter is 'Memory Adapter': vendor 0x1234, device 0x5678, subsystem 0x9ABCDEF0",
        "D3D9: display driver is 'memory.drv'",
        "D3D9: device created successfully",
        "D3D9: display adapter uses hardware vertex processing",
        "D3D9: non-square textures are supported",
        "D3D9: display adapter supports 4096x2048 textures",
        "D3D9: vertex shader model: 2.0",
        "D3D9: pixel shader model: 2.0",
        "D3D9: 536870912 bytes (512 MB) of VRAM available",
        "D3D9: X1R5G5B5 textures are supported",
        "D3D9: R8G8B8 textures are NOT supported",
        "D3D9: A1R5G5B5 render targets are NOT supported",
        "D3D9: render targets are supported",
    };
    // Streaming the line into the expectation names the missing one, as the loop would otherwise
    // report the same source position for each.
    for (const char* line : lines)
        EXPECT_TRUE(logged(line)) << line;
    EXPECT_EQ(m_rs->fields().rendererName, "Memory Adapter");
    // 31 is binary 11111, so the five lowest capability bits are set. The square-only test below
    // expects 30, the same mask without its lowest bit.
    EXPECT_EQ(m_rs->fields().capabilities, 31u);
    // The scripted limits are 4096 wide and 2048 high, so this field doesn't hold the smaller of
    // the two.
    EXPECT_EQ(m_rs->fields().maxTextureSize, 4096);
    EXPECT_EQ(m_rs->fields().colorBits, 32);
    EXPECT_NE(m_rs->builtInProgram(0), nullptr);
    EXPECT_NE(m_rs->builtInProgram(1), nullptr);
    ASSERT_NE(m_rs->whiteTexture(), nullptr);
    // The test draws nothing itself, so the open scene and both presents come from creation.
    EXPECT_TRUE(device().inScene);
    EXPECT_EQ(device().presents, 2);
    EXPECT_EQ(device().parameters.backBufferCount, 2u);
    EXPECT_TRUE(device().parameters.windowed);
    EXPECT_EQ(device().parameters.backBufferFormat, FORMAT_X8R8G8B8);
    // The probe target of the render-target test is gone again.
    EXPECT_EQ(m_rs->renderTargetCount(), 0);
    // The render system must be destroyed before counting, since until then it still holds its
    // device objects. The runtime outlives it and can report what was not released.
    m_rs.reset();
    EXPECT_TRUE(logged("D3D9: cleaned up"));
    EXPECT_EQ(m_runtime.liveObjects(), 0);
}

TEST_F(DX9Fixture, CreationFailuresCleanUp)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; they change only
        // the runtime and the fields handed to them.
        void (*script)(MemoryRuntime&, KRenderSystemFields&);
        const char* line;
    };
    const Case cases[] = {
        {"no entry point", [](MemoryRuntime& r, KRenderSystemFields&) { r.script.hasCreateEntry = false; },
         "D3D9: couldn't map Direct3DCreate9, ERROR"},
        {"no interface", [](MemoryRuntime& r, KRenderSystemFields&) { r.script.createSucceeds = false; },
         "D3D9: failed to initialize Direct3D9 interface, ERROR"},
        {"no capabilities", [](MemoryRuntime& r, KRenderSystemFields&) { r.script.capsFail = true; },
         "D3D9: GetDeviceCaps returned 0xA3D90001, ERROR"},
        {"no device",
         [](MemoryRuntime& r, KRenderSystemFields&) { r.script.createDeviceResult = result(RESULT_NOT_AVAILABLE); },
         "D3D9: CreateDevice returned 0xA3D90006, ERROR"},
        {"small textures",
         [](MemoryRuntime& r, KRenderSystemFields&) {
             // 1024 is below the minTextureSize of 2048 that the loop sets for every case.
             r.script.caps.maxTextureWidth = r.script.caps.maxTextureHeight = 1024;
         },
         "D3D9: minimum requirement of 2048x2048 textures not met, ERROR"},
        {"no depth format",
         [](MemoryRuntime& r, KRenderSystemFields& f) {
             // D16 is the only depth format on offer and is not accepted. The 0x16 in the expected
             // line is 22, the number of X8R8G8B8.
             r.script.depthFormats = {FORMAT_D16};
             // Or-ing keeps the render target test flag that the loop has already set.
             f.requestFlags |= K_REQUEST_DEPTH;
         },
         "D3D9: couldn't find suitable depth buffer format for backbuffer format 0x16, ERROR"},
        {"no render targets", [](MemoryRuntime& r, KRenderSystemFields&) { r.script.renderTargetFormats.clear(); },
         "D3D9: minimum requirement of render targets support not met, ERROR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh runtime for each case keeps one script, and any recorded violations, from
        // reaching the next.
        MemoryRuntime runtime;
        LogCapture log;
        {
            KRenderSystemDX9 rs(&runtime);
            rs.fields().backBufferWidth = 640;
            rs.fields().backBufferHeight = 480;
            rs.fields().minTextureSize = 2048;
            rs.fields().requestFlags = K_REQUEST_RENDER_TARGET_TEST;
            // Runs after the common setup so that a case can override or extend it.
            c.script(runtime, rs.fields());
            EXPECT_FALSE(rs.createGameWindow());
            EXPECT_TRUE(log.contains(c.line)) << log.text();
            // Checked while the render system is still alive, which shows that the failed creation
            // closes the runtime itself and doesn't leave it to the destructor.
            EXPECT_FALSE(runtime.isOpen());
        }
        EXPECT_EQ(runtime.liveObjects(), 0);
        EXPECT_TRUE(runtime.violations().empty());
    }
}

// Follows the choice of back buffer, depth and multisample formats. A window gets X8R8G8B8 even
// when 16 bits are requested. Full screen at 32 bits drops to R5G6B5 if the display lacks
// X8R8G8B8, and at 16 bits X1R5G5B5 is used when R5G6B5 is missing, although the display set
// doesn't list it. Of the sample counts {4, 2} the higher wins, and an empty set gives 0.
TEST_F(DX9Fixture, DisplayDepthAndMultisampleChoices)
{
    struct Case {
        const char* name;
        bool fullscreen;
        int32_t bits;
        std::set<int32_t> display;
        std::set<int32_t> depth;
        std::set<int32_t> samples;
        Format expectedFormat;
        Format expectedDepth;
        int32_t expectedSamples;
        const char* line;
    };
    const Case cases[] = {
        {"windowed keeps the desktop",
         false,
         16,
         {FORMAT_R5G6B5},
         {FORMAT_D24X8},
         {},
         FORMAT_X8R8G8B8,
         FORMAT_D24X8,
         0,
         "D3D9: created 24 bits depth buffer"},
        {"16 bits full screen",
         true,
         16,
         {FORMAT_R5G6B5},
         {FORMAT_D15S1, FORMAT_D24X8},
         {2},
         FORMAT_R5G6B5,
         FORMAT_D15S1,
         2,
         "D3D9: switched to fullscreen mode, 1024x768x16"},
        {"16 bits without R5G6B5",
         true,
         16,
         {FORMAT_X8R8G8B8},
         {FORMAT_D32},
         {4, 2},
         FORMAT_X1R5G5B5,
         FORMAT_D32,
         4,
         "D3D9: created 32 bits depth buffer"},
        {"32 bits full screen",
         true,
         32,
         {FORMAT_X8R8G8B8, FORMAT_R5G6B5},
         {FORMAT_D24S8},
         {3},
         FORMAT_X8R8G8B8,
         FORMAT_D24S8,
         3,
         "D3D9: switched to fullscreen mode, 1024x768x32"},
        {"32 bits falls to 16",
         true,
         32,
         {FORMAT_R5G6B5},
         {FORMAT_D24X4S4},
         {},
         FORMAT_R5G6B5,
         FORMAT_D24X4S4,
         0,
         "D3D9: switched to fullscreen mode, 1024x768x16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRuntime runtime;
        LogCapture log;
        runtime.script.displayFormats = c.display;
        runtime.script.depthFormats = c.depth;
        runtime.script.multiSamples = c.samples;
        runtime.script.qualityLevels = 3;
        runtime.script.renderTargetFormats.insert(FORMAT_R5G6B5);
        // Declared after the runtime it points to, so it is destroyed first.
        KRenderSystemDX9 rs(&runtime);
        rs.fields().backBufferWidth = 640;
        rs.fields().backBufferHeight = 480;
        rs.fields().fullscreen = c.fullscreen;
        rs.fields().requestedColorBits = c.bits;
        rs.fields().requestFlags = K_REQUEST_DEPTH;
        // Has to be an ASSERT, because the next line dereferences the device. A failure here also
        // ends the test, leaving later cases unrun.
        ASSERT_TRUE(rs.createGameWindow()) << log.text();
        const PresentParameters& p = runtime.device()->parameters;
        EXPECT_EQ(p.backBufferFormat, c.expectedFormat);
        EXPECT_TRUE(p.enableAutoDepthStencil);
        EXPECT_EQ(p.autoDepthStencilFormat, c.expectedDepth);
        EXPECT_EQ(p.multiSampleType, c.expectedSamples);
        // Quality is a zero-based index, so 3 levels make 2 the highest. It is expected even in
        // the cases with no multisampling.
        EXPECT_EQ(p.multiSampleQuality, 2u);
        EXPECT_EQ(p.windowed, !c.fullscreen);
        EXPECT_TRUE(log.contains(c.line)) << log.text();
        EXPECT_TRUE(runtime.violations().empty());
    }
}

TEST_F(DX9Fixture, SquareOnlyDevicesAndSoftwareVertexProcessing)
{
    // Changes several caps at once; creation must still succeed, with reduced features.
    m_runtime.script.caps.textureCaps = TEXTURECAPS_SQUARE_ONLY;
    // With no hardware vertex processing reported, the device must be created with the software
    // flag, which is checked at the end.
    m_runtime.script.caps.vertexProcessingCaps = 0;
    m_runtime.script.caps.vertexShaderVersion = 0x0300;
    m_runtime.script.caps.pixelShaderVersion = 0x0300;
    ASSERT_TRUE(create());
    EXPECT_EQ(m_rs->fields().capabilities, 30u);
    EXPECT_FALSE(m_rs->isCapable(K_CAPS_NPOT_TEXTURES));
    // The major version sits in the high byte: 0x0300 gives 3.
    EXPECT_EQ(m_rs->shaderModel(), 3);
    EXPECT_TRUE(logged("D3D9: non-square textures are NOT supported"));
    EXPECT_TRUE(logged("D3D9: display adapter uses software vertex processing"));
    EXPECT_NE(device().behaviour & CREATE_SOFTWARE_VERTEX_PROCESSING, 0u);
}

TEST_F(DX9Fixture, VideoMemoryAndScreenSize)
{
    m_runtime.script.availableTextureMem = 1;
    ASSERT_TRUE(create());
    // A single byte must come back as 1, so the value is neither rounded nor converted to
    // megabytes.
    EXPECT_EQ(m_rs->getAvailableVideoMemory(), 1);
    float size[4];
    m_rs->getScreenSize(size);
    EXPECT_FLOAT_EQ(size[0], 800.0f);
    EXPECT_FLOAT_EQ(size[1], 600.0f);
    // The last two entries are the aspect ratio and its inverse, about 1.333 and 0.75 for 800x600.
    EXPECT_FLOAT_EQ(size[2], 800.0f / 600.0f);
    EXPECT_FLOAT_EQ(size[3], 600.0f / 800.0f);
    // Starts at -1 so that the 0 expected below proves the call wrote to it.
    int32_t handle = -1;
    m_rs->getBackBufferHandle(&handle);
    EXPECT_EQ(handle, 0);
}
