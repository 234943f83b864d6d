/*
 * Drawing leaves data behind here instead of pixels. SetBlend and SetTexture only store the
 * current state, and DrawQuads2 copies that state together with the quads' vertices into draws, so
 * both must be called before the draw they are meant for. Vertex data arrives through
 * Buffer::Write on a buffer from CreateVertexBuffer2, the one way to get a buffer from this
 * device. Calls that can fail answer 0 for success and -1 for refusal, while layer and emitter
 * brackets go to events in call order.
 */
#pragma once

// A particle-kit graphics device that keeps everything in memory and
// records what the kit asks of it: blends, textures and the quads drawn, so
// kit tests read back what an emitter drew. Encoded bitmaps get the size
// `bitmapSize` when a texture is made from them (0 leaves it unknown); each
// failure switch makes the next call of its kind fail.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/particles/PyroGraphics.h"
#include "platform/particles/PyroKit.h"

namespace testsupport {

class RecordingPyroDevice : public PyroParticles::PyroGraphics::IDevice {
public:
    using ParticleVertex = PyroParticles::PyroGraphics::ParticleVertex;

    struct Texture : PyroParticles::PyroGraphics::ITexture {
        explicit Texture(int id) : id(id) {}
        int id;
    };
    struct Buffer : PyroParticles::PyroGraphics::IVertexBuffer2 {
        explicit Buffer(std::size_t bytes) : data(bytes) {}
        int Write(const void* source, int offset, int bytes, int) override
        {
            // Both numbers are widened to size_t before they are added, so the sum cannot overflow
            // int. Offset 90 with 20 bytes against a 100-byte buffer is refused and copies
            // nothing; a write that ends exactly at the end passes.
            if (offset < 0 || bytes < 0 || std::size_t(offset) + std::size_t(bytes) > data.size())
                return -1;
            std::memcpy(data.data() + offset, source, std::size_t(bytes));
            return 0;
        }
        std::vector<unsigned char> data;
    };
    struct Draw {
        int texture;  // -1 none
        int source, destination;
        std::vector<ParticleVertex> vertices;
    };

    int SetLayerState(int, int) override { return 0; }
    int SetBlend(int s, int d) override
    {
        source = s;
        destination = d;
        return 0;
    }
    int CreateVertexBuffer(std::unique_ptr<PyroParticles::PyroGraphics::IVertexBuffer>&, int, int, int, int) override
    {
        return -1;
    }
    int CreateVertexBuffer2(std::unique_ptr<PyroParticles::PyroGraphics::IVertexBuffer2>& out, int count, int stride,
                            int format, int) override
    {
        // Logged before the failure check, so a refused request still shows. 400 vertices of 24
        // bytes in format 2 read "400x24 2".
        buffers.push_back(std::to_string(count) + "x" + std::to_string(stride) + " " + std::to_string(format));
        if (failBuffer)
            return -1;
        out = std::make_unique<Buffer>(std::size_t(count) * std::size_t(stride));
        return 0;
    }
    int Unsupported(int, int, int) override { return -1; }
    int CreateTexture(std::unique_ptr<PyroParticles::PyroGraphics::ITexture>& out,
                      PyroParticles::PyroGraphics::CBitmap& bitmap, int) override
    {
        if (failTexture)
            return -1;
        // The size goes into the caller's bitmap, since nothing here decodes the image: with
        // bitmapSize 8 it becomes 8 x 8.
        bitmap.width = bitmap.height = bitmapSize;
        // Ids start at 1, and a failed call uses none up.
        out = std::make_unique<Texture>(++textures);
        return 0;
    }
    int CreateBitmap(std::unique_ptr<PyroParticles::PyroGraphics::CBitmap>&, const uint8_t*, int, int, int) override
    {
        return -1;
    }
    int CreateEncodedBitmap(std::unique_ptr<PyroParticles::PyroGraphics::CBitmap>& out, const uint8_t* data, int size,
                            int flags) override
    {
        if (failBitmap)
            return -1;
        out = std::make_unique<PyroParticles::PyroGraphics::CBitmap>();
        out->data = data;
        out->size = size;
        out->flags = flags;
        ++bitmaps;
        return 0;
    }
    int SetTransform(const float*) override { return 0; }
    int SetTexture(int, PyroParticles::PyroGraphics::ITexture* t) override
    {
        // Only the id is kept, so a recorded draw stays readable after its texture is gone. The
        // cast needs a texture made by CreateTexture.
        texture = t ? static_cast<Texture*>(t)->id : -1;
        return 0;
    }
    int DrawQuads(PyroParticles::PyroGraphics::IVertexBuffer*, int, int, int) override { return -1; }
    int DrawQuads2(PyroParticles::PyroGraphics::IVertexBuffer2* b, int first, int count, int) override
    {
        auto* buffer = static_cast<Buffer*>(b);
        Draw d{texture, source, destination, {}};
        const auto* v = reinterpret_cast<const ParticleVertex*>(buffer->data.data());
        // Four vertices make a quad: first 2 and count 3 copy vertices 8 to 19, a range that must
        // lie inside the buffer. Because it is a copy, writing the buffer again does not change
        // the recorded draw.
        d.vertices.assign(v + 4 * first, v + 4 * (first + count));
        draws.push_back(std::move(d));
        return 0;
    }
    bool ColorOrder() override { return false; }
    bool BeginLayer(PyroParticles::CPyroParticleLayer& layer) override
    {
        // Pushed before the answer is given, so a layer declined through drawLayers is still in
        // the log.
        events.push_back("layer " + layer.GetName());
        return drawLayers;
    }
    void EndLayer(PyroParticles::CPyroParticleLayer&) override { events.push_back("end layer"); }
    bool BeginEmitter(PyroParticles::CPyroParticleEmitter& e) override
    {
        events.push_back("emitter " + e.GetPrototype().GetName());
        return drawEmitters;
    }
    void EndEmitter(PyroParticles::CPyroParticleEmitter&) override { events.push_back("end emitter"); }

    int QuadCount() const
    {
        // Draws of 12 and 8 vertices count as 3 + 2 = 5 quads.
        int n = 0;
        for (const Draw& d : draws)
            n += int(d.vertices.size() / 4);
        return n;
    }

    int bitmapSize = 8;
    // The fail switches stay on until the test turns them off.
    bool failBitmap = false;
    bool failTexture = false;
    bool failBuffer = false;
    bool drawLayers = true;
    bool drawEmitters = true;
    int textures = 0;
    int bitmaps = 0;
    int texture = -1;
    int source = 0;
    int destination = 0;
    std::vector<std::string> buffers;
    std::vector<std::string> events;
    std::vector<Draw> draws;
};

}  // namespace testsupport
