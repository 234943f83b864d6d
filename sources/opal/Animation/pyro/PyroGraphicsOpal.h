#pragma once

// The graphics device the particle kit draws through: it makes the kit's
// bitmaps into images (Opal::ImageBase), keeps its vertex buffers in plain
// memory and turns its quads into the drawing context's image quads, in
// batches of kQuadBatch with one blend and texture per batch. Around every
// emitter and layer it answers with the render commands the library attached
// to them (PyroRenderCommands.h). One per PyroLibrary; the graphics context
// is set by PyroLibrary::BindGraphics before each draw and is valid only
// during it. Update thread only (the frame is drawn there): the quad buffer
// is shared by all draws.

#include <array>
#include <memory>
#include <vector>

#include "platform/particles/PyroGraphics.h"
#include "sources/opal/graphics/Graphics.h"

namespace Opal {
class ImageBase;
}

namespace PyroParticles {

class CTexture_Opal : public PyroGraphics::ITexture {
public:
    explicit CTexture_Opal(std::unique_ptr<Opal::ImageBase> image);
    ~CTexture_Opal() override;
    Opal::ImageBase* GetImage() const { return m_image.get(); }

private:
    std::unique_ptr<Opal::ImageBase> m_image;
};

class CVertexBuffer_Opal : public PyroGraphics::IVertexBuffer {
public:
    CVertexBuffer_Opal(int vertexCount, int stride, int format);
    int Lock() override { return 0; }
    int Unlock() override { return 0; }
    void* GetData() override { return m_data.data(); }
    std::size_t GetSize() const { return m_data.size(); }
    int GetStride() const { return m_stride; }
    int GetFormat() const { return m_format; }

private:
    std::vector<unsigned char> m_data;
    int m_stride;
    int m_format;
};

namespace PyroGraphics {

// The second vertex-buffer interface over one owned memory buffer.
class CVertexBuffer2Adaptor : public IVertexBuffer2 {
public:
    explicit CVertexBuffer2Adaptor(std::unique_ptr<CVertexBuffer_Opal> buffer) : m_buffer(std::move(buffer)) {}
    // Refuses a range outside the buffer (-1).
    int Write(const void* source, int byteOffset, int bytes, int flags) override;
    CVertexBuffer_Opal& GetBuffer() const { return *m_buffer; }

private:
    std::unique_ptr<CVertexBuffer_Opal> m_buffer;
};

}  // namespace PyroGraphics

class CGraphics_Opal : public PyroGraphics::IDevice {
public:
    // Quads handed to the drawing context per call.
    static constexpr int kQuadBatch = 200;

    CGraphics_Opal();
    ~CGraphics_Opal() override;

    int SetLayerState(int a, int b) override;
    // (4, 1) additive, (4, 5) normal, (1, 5) premultiplied; other pairs are
    // kept as explicit factors (blend mode -1).
    int SetBlend(int sourceFactor, int destinationFactor) override;
    int CreateVertexBuffer(std::unique_ptr<PyroGraphics::IVertexBuffer>& out, int vertexCount, int stride, int format,
                           int flags) override;
    int CreateVertexBuffer2(std::unique_ptr<PyroGraphics::IVertexBuffer2>& out, int vertexCount, int stride, int format,
                            int flags) override;
    int Unsupported(int a, int b, int c) override;
    // Encoded bitmaps are decoded (the size probed from the file's header and
    // written into the bitmap); raw ones are copied from BGRA to RGBA.
    int CreateTexture(std::unique_ptr<PyroGraphics::ITexture>& out, PyroGraphics::CBitmap& bitmap, int value) override;
    int CreateBitmap(std::unique_ptr<PyroGraphics::CBitmap>& out, const uint8_t* data, int width, int height,
                     int flags) override;
    int CreateEncodedBitmap(std::unique_ptr<PyroGraphics::CBitmap>& out, const uint8_t* data, int size,
                            int flags) override;
    int SetTransform(const float* matrix) override;
    int SetTexture(int stage, PyroGraphics::ITexture* texture) override;
    int DrawQuads(PyroGraphics::IVertexBuffer* buffer, int firstQuad, int quadCount, int value) override;
    int DrawQuads2(PyroGraphics::IVertexBuffer2* buffer, int firstQuad, int quadCount, int value) override;
    bool ColorOrder() override { return false; }
    bool BeginLayer(CPyroParticleLayer& layer) override;
    void EndLayer(CPyroParticleLayer& layer) override;
    bool BeginEmitter(CPyroParticleEmitter& emitter) override;
    void EndEmitter(CPyroParticleEmitter& emitter) override;

    void SetGraphics(Opal::Graphics* graphics) { m_graphics = graphics; }
    Opal::Graphics* GetGraphics() const { return m_graphics; }
    int GetBlendMode() const { return m_blendMode; }
    CTexture_Opal* GetTexture() const { return m_texture; }

private:
    void DrawVertices(const unsigned char* data, std::size_t bytes, int firstQuad, int quadCount);

    Opal::Graphics* m_graphics = nullptr;
    CTexture_Opal* m_texture = nullptr;
    int m_blendMode = 0;
    int m_sourceFactor = 0;
    int m_destinationFactor = 0;
    std::array<Opal::ImageVertex, 4 * kQuadBatch> m_quads{};
};

}  // namespace PyroParticles
