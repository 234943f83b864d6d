/*
 * Turns the kit's device calls into drawing on the current Opal::Graphics. SetTexture and SetBlend
 * only record state; DrawQuads and DrawQuads2 both end in DrawVertices, which applies that state,
 * scales texture coordinates to the image's size and hands the quads on in batches. Context,
 * texture and blend must therefore be set before a draw, and a draw without a context or texture
 * quietly does nothing. The begin and end calls give the same context to the render commands hung
 * on a layer or emitter.
 */
#include "sources/opal/Animation/pyro/PyroGraphicsOpal.h"

#include <cstring>

#include "engine/image/KImageBuffer.h"
#include "engine/system/VeltraAssert.h"
#include "platform/particles/PyroKit.h"
#include "sources/opal/Animation/pyro/PyroRenderCommands.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace PyroParticles {

using PyroGraphics::CBitmap;
using PyroGraphics::ParticleVertex;

CTexture_Opal::CTexture_Opal(std::unique_ptr<Opal::ImageBase> image) : m_image(std::move(image)) {}

CTexture_Opal::~CTexture_Opal() = default;

// Negative counts and strides become 0 before the cast, which would otherwise turn -1 into a huge
// size. 100 vertices with stride 20 give 2000 zeroed bytes.
CVertexBuffer_Opal::CVertexBuffer_Opal(int vertexCount, int stride, int format)
    : m_data(static_cast<std::size_t>(vertexCount > 0 ? vertexCount : 0) *
             static_cast<std::size_t>(stride > 0 ? stride : 0)),
      m_stride(stride),
      m_format(format)
{}

int PyroGraphics::CVertexBuffer2Adaptor::Write(const void* source, int byteOffset, int bytes, int /*flags*/)
{
    // The signs are checked before the casts, and the sum is made in size_t so that two large ints
    // cannot overflow. In a buffer of 80 bytes, offset 60 with 20 bytes just fits and 21 bytes are
    // refused.
    if (byteOffset < 0 || bytes < 0 ||
        static_cast<std::size_t>(byteOffset) + static_cast<std::size_t>(bytes) > m_buffer->GetSize())
        return -1;
    int result = m_buffer->Lock();
    // memcpy must not get null pointers even for 0 bytes, and an empty write or buffer may have
    // them.
    if (bytes > 0)
        std::memcpy(static_cast<unsigned char*>(m_buffer->GetData()) + byteOffset, source,
                    static_cast<std::size_t>(bytes));
    const int unlocked = m_buffer->Unlock();
    return result != 0 ? result : unlocked;
}

CGraphics_Opal::CGraphics_Opal() = default;
CGraphics_Opal::~CGraphics_Opal() = default;

int CGraphics_Opal::SetLayerState(int, int)
{
    return 0;
}

int CGraphics_Opal::SetBlend(int sourceFactor, int destinationFactor)
{
    if (sourceFactor == 4 && destinationFactor == 1)
        m_blendMode = 1;
    else if (sourceFactor == 4 && destinationFactor == 5)
        m_blendMode = 0;
    else if (sourceFactor == 1 && destinationFactor == 5)
        m_blendMode = 2;
    else
        m_blendMode = -1;
    // The factors are stored for any pair, but DrawVertices passes them on only in mode -1: (4, 6)
    // selects -1 and reaches SetBlendFunc as 4 and 6.
    m_sourceFactor = sourceFactor;
    m_destinationFactor = destinationFactor;
    return 0;
}

int CGraphics_Opal::CreateVertexBuffer(std::unique_ptr<PyroGraphics::IVertexBuffer>& out, int vertexCount, int stride,
                                       int format, int)
{
    out = std::make_unique<CVertexBuffer_Opal>(vertexCount, stride, format);
    return 0;
}

int CGraphics_Opal::CreateVertexBuffer2(std::unique_ptr<PyroGraphics::IVertexBuffer2>& out, int vertexCount, int stride,
                                        int format, int)
{
    out = std::make_unique<PyroGraphics::CVertexBuffer2Adaptor>(
        std::make_unique<CVertexBuffer_Opal>(vertexCount, stride, format));
    return 0;
}

int CGraphics_Opal::Unsupported(int, int, int)
{
    return -1;
}

int CGraphics_Opal::CreateTexture(std::unique_ptr<PyroGraphics::ITexture>& out, CBitmap& bitmap, int)
{
    auto image = std::make_unique<Opal::ImageBase>();
    // Each frame is a texture of its own, so that a layer's quads batch.
    image->SetSplice(false);
    // Bit 0 of the flags marks encoded data, handed over with its byte size. CreateEncodedBitmap
    // sets no width or height, so they are filled in from the probe below.
    if (bitmap.flags & 1) {
        (void)image->SetCompressedBits(bitmap.data, bitmap.size);
        int width = -1;
        int height = -1;
        if (bitmap.data && bitmap.size > 0)
            (void)KImageBuffer::ProbeSize(bitmap.data, static_cast<unsigned>(bitmap.size), &width, &height);
        // The -1 start values fail this test when nothing was probed or no size was found; the
        // bitmap then keeps the size it had.
        if (width > 0 && height > 0) {
            bitmap.width = width;
            bitmap.height = height;
        }
    } else if (bitmap.data && bitmap.width > 0 && bitmap.height > 0) {
        const std::size_t count = static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height);
        KPixelArray pixels;
        if (pixels.Allocate(count)) {
            for (std::size_t i = 0; i < count; ++i) {
                // Copied out because the bitmap's bytes need not be aligned for a uint32_t. As an
                // example, 0x80112233 becomes 0x80332211: alpha and green stay, the outer colour
                // bytes swap.
                uint32_t p;
                std::memcpy(&p, bitmap.data + 4 * i, 4);
                // Blue and red change places: BGRA in, RGBA out.
                pixels[i] = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
            }
            image->SetBits(pixels, bitmap.width, bitmap.height);
        }
    }
    out = std::make_unique<CTexture_Opal>(std::move(image));
    return 0;
}

int CGraphics_Opal::CreateBitmap(std::unique_ptr<CBitmap>& out, const uint8_t* data, int width, int height, int flags)
{
    // The bitmap borrows the pixel bytes without copying them, so they must stay valid until
    // CreateTexture has read them.
    out = std::make_unique<CBitmap>();
    out->data = data;
    out->width = width;
    out->height = height;
    out->flags = flags;
    return 0;
}

int CGraphics_Opal::CreateEncodedBitmap(std::unique_ptr<CBitmap>& out, const uint8_t* data, int size, int flags)
{
    out = std::make_unique<CBitmap>();
    out->data = data;
    out->flags = flags;
    out->size = size;
    return 0;
}

int CGraphics_Opal::SetTransform(const float*)
{
    return 0;
}

int CGraphics_Opal::SetTexture(int, PyroGraphics::ITexture* texture)
{
    // Not owned: the texture must live as long as it is set here. Null or a texture of another
    // class clears the slot, and draws then do nothing.
    m_texture = dynamic_cast<CTexture_Opal*>(texture);
    return 0;
}

int CGraphics_Opal::DrawQuads(PyroGraphics::IVertexBuffer* buffer, int firstQuad, int quadCount, int)
{
    if (auto* b = dynamic_cast<CVertexBuffer_Opal*>(buffer))
        DrawVertices(static_cast<const unsigned char*>(b->GetData()), b->GetSize(), firstQuad, quadCount);
    return 0;
}

int CGraphics_Opal::DrawQuads2(PyroGraphics::IVertexBuffer2* buffer, int firstQuad, int quadCount, int value)
{
    auto* adaptor = dynamic_cast<PyroGraphics::CVertexBuffer2Adaptor*>(buffer);
    return adaptor ? DrawQuads(&adaptor->GetBuffer(), firstQuad, quadCount, value) : -1;
}

void CGraphics_Opal::DrawVertices(const unsigned char* data, std::size_t bytes, int firstQuad, int quadCount)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "particles are drawn on the update thread only");
    if (!m_graphics || !m_texture || !m_texture->GetImage() || firstQuad < 0 || quadCount <= 0)
        return;
    // Never past the buffer's end, whatever the kit asks.
    const std::size_t quadBytes = 4 * sizeof(ParticleVertex);
    const std::size_t available = bytes / quadBytes;
    if (static_cast<std::size_t>(firstQuad) >= available)
        return;
    // With 10 quads in the buffer, a request for 5 from quad 8 is cut to min(5, 10 - 8) = 2. The
    // subtraction cannot wrap, since firstQuad is below available here.
    const int count = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(quadCount), available - static_cast<std::size_t>(firstQuad)));
    Opal::ImageBase* image = m_texture->GetImage();
    // Vertices carry texture coordinates as fractions of the image, while the image quads get them
    // multiplied by its size: u = 0.5 on a width of 64 gives 32.
    const float w = static_cast<float>(image->GetWidth());
    const float h = static_cast<float>(image->GetHeight());
    m_graphics->SetDrawMode(m_blendMode);
    if (m_blendMode == -1)
        m_graphics->SetBlendFunc(m_sourceFactor, m_destinationFactor);
    const unsigned char* p = data + static_cast<std::size_t>(firstQuad) * quadBytes;
    int queued = 0;
    for (int q = 0; q < count; ++q) {
        for (int k = 0; k < 4; ++k) {
            ParticleVertex v;
            std::memcpy(&v, p, sizeof v);
            p += sizeof v;
            m_quads[static_cast<std::size_t>(4 * queued + k)] = Opal::ImageVertex{v.x, v.y, v.u * w, v.v * h, v.color};
        }
        // A draw of 450 quads makes two calls of 200 here and one of 50 after the loop. Resetting
        // the count keeps the highest index at 4 * 199 + 3 = 799, the last element of m_quads.
        if (++queued == kQuadBatch) {
            m_graphics->DrawImageQuads(image, m_quads.data(), queued);
            queued = 0;
        }
    }
    if (queued > 0)
        m_graphics->DrawImageQuads(image, m_quads.data(), queued);
}

bool CGraphics_Opal::BeginLayer(CPyroParticleLayer& layer)
{
    // The cast is unchecked, so only CPyroRenderCommands_Opal objects or null may be stored on a
    // layer. A layer without commands answers true.
    auto* commands = static_cast<CPyroRenderCommands_Opal*>(layer.GetRenderCommands());
    return commands ? commands->Begin(m_graphics, layer.GetEmitter().GetTime()) : true;
}

void CGraphics_Opal::EndLayer(CPyroParticleLayer& layer)
{
    if (auto* commands = static_cast<CPyroRenderCommands_Opal*>(layer.GetRenderCommands()))
        commands->End(m_graphics);
}

bool CGraphics_Opal::BeginEmitter(CPyroParticleEmitter& emitter)
{
    // The emitter's user data is under the same rule: a CPyroRenderCommands_Opal or null, nothing
    // else. EndEmitter reads the slot again, so it must not change between the two calls.
    auto* commands = static_cast<CPyroRenderCommands_Opal*>(emitter.GetUserData());
    return commands ? commands->Begin(m_graphics, emitter.GetTime()) : true;
}

void CGraphics_Opal::EndEmitter(CPyroParticleEmitter& emitter)
{
    if (auto* commands = static_cast<CPyroRenderCommands_Opal*>(emitter.GetUserData()))
        commands->End(m_graphics);
}

}  // namespace PyroParticles
