/*
 * Exercises the in-memory Direct3D runtime and device, mainly to show that misuse is caught. The
 * fixture opens the runtime and creates a device on it, and the fixture tests then make calls in a
 * set order. Misuse is judged by the result a call returns, by the runtime's list of violations,
 * or by both. That list grows over a whole test, so later counts and indexes include earlier
 * mistakes, and an extra bad call shifts the numbers after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "tests/support/d3d9/D3D9MemoryDevice.h"
#include "platform/d3d9/D3D9Runtime.h"

using namespace d3d9;

namespace {

class MemoryDeviceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT ends SetUp and skips the test body, but TearDown still runs, with the
        // pointers not yet filled in still null.
        ASSERT_TRUE(runtime.open());
        ASSERT_TRUE(runtime.findCreate());
        d3d = runtime.create(32);
        ASSERT_NE(d3d, nullptr);
        PresentParameters p;
        p.backBufferWidth = 16;
        p.backBufferHeight = 8;
        p.backBufferFormat = FORMAT_X8R8G8B8;
        p.windowed = true;
        ASSERT_EQ(d3d->createDevice(0, DEVICE_HAL, nullptr, 0, &p, &device), RESULT_OK);
    }
    void TearDown() override
    {
        // The device goes first, since it was created from d3d; the runtime is a member and
        // outlives both.
        releaseObject(device);
        releaseObject(d3d);
    }
    size_t violations() const { return runtime.violations().size(); }

    MemoryRuntime runtime;
    Direct3D* d3d = nullptr;
    Device* device = nullptr;
};

std::vector<uint8_t> blob(uint32_t version, bool end)
{
    // Without the end token the last word is 0 and the size stays 12 bytes, so that case tests a
    // missing token and not a short blob.
    const uint32_t words[3] = {version, 0, end ? 0x0000FFFFu : 0u};
    std::vector<uint8_t> bytes(sizeof words);
    std::memcpy(bytes.data(), words, sizeof words);
    return bytes;
}

}  // namespace

TEST(D3D9Runtime, ProductionRuntimeNeverOpens)
{
    Runtime* runtime = defaultRuntime();
    EXPECT_FALSE(runtime->open());
    EXPECT_EQ(runtime->create(32), nullptr);
    EXPECT_EQ(runtime->queryVideoMemory(), 0u);
    MemoryRuntime memory;
    // memory is a local, so the override has to be cleared before the test returns, or it would be
    // left dangling. EXPECT, unlike ASSERT, lets the test run on to that line after a failure.
    setRuntimeOverride(&memory);
    EXPECT_EQ(defaultRuntime(), &memory);
    setRuntimeOverride(nullptr);
    EXPECT_NE(defaultRuntime(), &memory);
}

TEST_F(MemoryDeviceFixture, ScenePairingAndDrawsAreChecked)
{
    EXPECT_EQ(device->endScene(), result(RESULT_INVALID_CALL));
    EXPECT_EQ(device->drawPrimitive(PRIMITIVE_TRIANGLE_LIST, 0, 1), result(RESULT_INVALID_CALL));
    EXPECT_EQ(device->beginScene(), RESULT_OK);
    EXPECT_EQ(device->beginScene(), result(RESULT_INVALID_CALL));
    device->present();
    EXPECT_EQ(device->endScene(), RESULT_OK);
    EXPECT_EQ(violations(), 4u);
    EXPECT_EQ(runtime.violations()[0], "endScene outside a scene");
    EXPECT_EQ(runtime.violations()[3], "present inside a scene");
}

TEST_F(MemoryDeviceFixture, LocksAndReleasedObjectsAreChecked)
{
    Texture* texture = nullptr;
    ASSERT_EQ(device->createTexture(4, 2, 1, 0, FORMAT_A8R8G8B8, POOL_MANAGED, &texture), RESULT_OK);
    runtime.script.pitchPadding = 0;
    LockedRect locked;
    ASSERT_EQ(texture->lockRect(0, &locked, 0), RESULT_OK);
    EXPECT_EQ(locked.pitch, 16);
    EXPECT_EQ(texture->lockRect(0, &locked, 0), result(RESULT_INVALID_CALL));
    EXPECT_EQ(texture->unlockRect(0), RESULT_OK);
    EXPECT_EQ(texture->unlockRect(0), result(RESULT_INVALID_CALL));
    texture->release();
    // The pointer is used after its release on purpose, so the test needs the memory device to
    // keep released objects readable. This call is the third violation, the one at index 2 checked
    // below.
    EXPECT_EQ(device->setTexture(0, texture), result(RESULT_INVALID_CALL));
    EXPECT_EQ(texture->lockRect(0, &locked, 0), result(RESULT_INVALID_CALL));
    EXPECT_EQ(violations(), 4u);
    EXPECT_NE(runtime.violations()[2].find("on released texture"), std::string::npos);

    VertexBuffer* buffer = nullptr;
    ASSERT_EQ(device->createVertexBuffer(64, USAGE_WRITE_ONLY, POOL_MANAGED, &buffer), RESULT_OK);
    void* data = nullptr;
    EXPECT_EQ(buffer->lock(0, 0, &data, LOCK_DISCARD), result(RESULT_INVALID_CALL));  // not dynamic
    EXPECT_EQ(buffer->lock(60, 8, &data, 0), result(RESULT_INVALID_CALL));            // beyond its end
    EXPECT_EQ(buffer->lock(0, 0, &data, 0), RESULT_OK);
    buffer->release();  // released while locked
    // Four from the texture, then the discard lock, the lock past the end (60 + 8 = 68 of 64
    // bytes) and the release while locked.
    EXPECT_EQ(violations(), 7u);
}

TEST_F(MemoryDeviceFixture, PaddedPitchesAndClears)
{
    runtime.script.pitchPadding = 12;
    Texture* texture = nullptr;
    ASSERT_EQ(device->createTexture(3, 3, 1, 0, FORMAT_R5G6B5, POOL_MANAGED, &texture), RESULT_OK);
    LockedRect locked;
    ASSERT_EQ(texture->lockRect(0, &locked, 0), RESULT_OK);
    EXPECT_EQ(locked.pitch, 3 * 2 + 12);
    texture->unlockRect(0);
    texture->release();
    device->clear(CLEAR_TARGET, 0xFF102030u, 1.0f, 0);
    auto* memory = static_cast<MemoryDevice*>(device);
    uint32_t pixel;
    // Row 7, column 15 is the last pixel of the 16 by 8 back buffer, at 4 bytes a pixel, so a
    // clear that stops short is noticed.
    std::memcpy(&pixel, memory->backBuffer->row(7) + 15 * 4, 4);
    EXPECT_EQ(pixel, 0xFF102030u);
    EXPECT_EQ(device->clear(CLEAR_ZBUFFER, 0, 1.0f, 0), result(RESULT_INVALID_CALL));  // no depth surface
}

TEST_F(MemoryDeviceFixture, ShaderBlobsAreChecked)
{
    struct Case {
        const char* name;
        bool vertex;
        uint32_t version;
        bool end;
        bool ok;
    };
    const Case cases[] = {
        {"vs 2.0", true, 0xFFFE0200u, true, true},
        {"ps 2.0", false, 0xFFFF0200u, true, true},
        {"pixel token for a vertex shader", true, 0xFFFF0200u, true, false},
        {"model 1", true, 0xFFFE0101u, true, false},
        {"no end token", false, 0xFFFF0200u, false, false},
        {"model 3 on a model-2 device", true, 0xFFFE0300u, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = blob(c.version, c.end);
        Result r;
        if (c.vertex) {
            VertexShader* shader = nullptr;
            r = device->createVertexShader(bytes.data(), static_cast<uint32_t>(bytes.size()), &shader);
            releaseObject(shader);
        } else {
            PixelShader* shader = nullptr;
            r = device->createPixelShader(bytes.data(), static_cast<uint32_t>(bytes.size()), &shader);
            releaseObject(shader);
        }
        EXPECT_EQ(succeeded(r), c.ok);
    }
    EXPECT_EQ(violations(), 3u);  // the unsupported model fails without a complaint
}

TEST_F(MemoryDeviceFixture, DeviceLossRunsLostThenNotResetThenOk)
{
    // The 2 is how many testCooperativeLevel calls answer lost; the refused reset between them
    // does not use one up.
    runtime.loseDevice(2);
    EXPECT_EQ(device->testCooperativeLevel(), result(RESULT_DEVICE_LOST));
    EXPECT_EQ(device->reset(&static_cast<MemoryDevice*>(device)->parameters), result(RESULT_DEVICE_LOST));
    EXPECT_EQ(device->testCooperativeLevel(), result(RESULT_DEVICE_LOST));
    EXPECT_EQ(device->testCooperativeLevel(), result(RESULT_DEVICE_NOT_RESET));
    // A reset with a default-pool resource alive is refused.
    Texture* target = nullptr;
    ASSERT_EQ(device->createTexture(8, 8, 1, USAGE_RENDER_TARGET, FORMAT_A8R8G8B8, POOL_DEFAULT, &target), RESULT_OK);
    PresentParameters p = static_cast<MemoryDevice*>(device)->parameters;
    EXPECT_EQ(device->reset(&p), result(RESULT_INVALID_CALL));
    // The reset refused while the device was lost left no violation; the one tried with the
    // default-pool texture alive did.
    EXPECT_EQ(violations(), 1u);
    target->release();
    EXPECT_EQ(device->reset(&p), RESULT_OK);
    EXPECT_EQ(device->testCooperativeLevel(), RESULT_OK);
}

TEST_F(MemoryDeviceFixture, CallsFromAnotherThreadAreReported)
{
    std::thread other([&] { device->beginScene(); });
    // The join comes before the list is read, so the two threads do not touch it at once and the
    // entry is there to be seen.
    other.join();
    ASSERT_EQ(violations(), 1u);
    EXPECT_EQ(runtime.violations()[0], "beginScene called from another thread");
}
