#pragma once

// The graphics device through which the particle kit makes its bitmaps,
// textures and vertex buffers and draws its quads. The program implements it
// (PyroParticles::CGraphics_Opal in sources/opal/Animation/pyro); the kit only
// calls it, on the thread that updates and draws the particles. Results are
// 0 on success; objects come back through the `out` arguments and belong to
// the kit.
//
// Per emitter the kit calls BeginEmitter and, when it answers true, for each
// layer SetLayerState(0, 1) and BeginLayer; a layer it answers true for gets
// SetBlend, SetTexture and its quads (written through the particle vertex
// buffer's Write, drawn with DrawQuads2) and then EndLayer. EndEmitter closes
// an emitter whose BeginEmitter answered true.

#include <cstdint>
#include <memory>

namespace PyroParticles {

class CPyroParticleEmitter;
class CPyroParticleLayer;

namespace PyroGraphics {

// The particle vertex the kit writes (28 bytes): position, two floats the
// device does not read, colour 0xAARRGGBB, texture coordinates 0..1.
struct ParticleVertex {
    float x, y, z, w;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(ParticleVertex) == 28);

inline constexpr int kParticleVertexFormat = 0x1000D;
inline constexpr int kMeshVertexFormat = 0x10009;
inline constexpr int kMeshVertexStride = 24;

// A bitmap made by the device: raw 32-bit pixels, or (flags bit 0) the bytes
// of an encoded image file whose width and height stay 0 until a texture is
// made from it.
struct CBitmap {
    virtual ~CBitmap() = default;
    const uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int flags = 0;
    int size = 0;
};

class ITexture {
public:
    virtual ~ITexture() = default;
    virtual bool IsSame(const ITexture* other) const { return other == this; }
};

class IVertexBuffer {
public:
    virtual ~IVertexBuffer() = default;
    virtual int Lock() = 0;
    virtual int Unlock() = 0;
    virtual void* GetData() = 0;
};

class IVertexBuffer2 {
public:
    virtual ~IVertexBuffer2() = default;
    // Copies `bytes` bytes from source to the buffer at byteOffset.
    virtual int Write(const void* source, int byteOffset, int bytes, int flags) = 0;
};

class IDevice {
public:
    virtual ~IDevice() = default;
    virtual int SetLayerState(int a, int b) = 0;
    // Blend factor indexes of the render system (4 source alpha, 1 one, 5
    // one minus source alpha).
    virtual int SetBlend(int sourceFactor, int destinationFactor) = 0;
    virtual int CreateVertexBuffer(std::unique_ptr<IVertexBuffer>& out, int vertexCount, int stride, int format,
                                   int flags) = 0;
    virtual int CreateVertexBuffer2(std::unique_ptr<IVertexBuffer2>& out, int vertexCount, int stride, int format,
                                    int flags) = 0;
    // An operation the kit may call and the device does not support: -1.
    virtual int Unsupported(int a, int b, int c) = 0;
    virtual int CreateTexture(std::unique_ptr<ITexture>& out, CBitmap& bitmap, int value) = 0;
    virtual int CreateBitmap(std::unique_ptr<CBitmap>& out, const uint8_t* data, int width, int height, int flags) = 0;
    virtual int CreateEncodedBitmap(std::unique_ptr<CBitmap>& out, const uint8_t* data, int size, int flags) = 0;
    virtual int SetTransform(const float* matrix) = 0;
    virtual int SetTexture(int stage, ITexture* texture) = 0;
    virtual int DrawQuads(IVertexBuffer* buffer, int firstQuad, int quadCount, int value) = 0;
    virtual int DrawQuads2(IVertexBuffer2* buffer, int firstQuad, int quadCount, int value) = 0;
    // True when colours are packed 0xAABBGGRR; the kit packs 0xAARRGGBB when
    // it answers false.
    virtual bool ColorOrder() = 0;
    virtual bool BeginLayer(CPyroParticleLayer& layer) = 0;
    virtual void EndLayer(CPyroParticleLayer& layer) = 0;
    virtual bool BeginEmitter(CPyroParticleEmitter& emitter) = 0;
    virtual void EndEmitter(CPyroParticleEmitter& emitter) = 0;
};

}  // namespace PyroGraphics
}  // namespace PyroParticles
