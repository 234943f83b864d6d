/*
 * Turns an array of 32-bit pixels into one or more textures and draws parts of them as textured
 * triangles. An upload enters at makePictureFromArray, which keeps the request for later if the
 * device is lost and otherwise hands it to makeSplicedPicture; that settles placement and texture
 * sizes and has uploadPiece fill the pieces. Drawing enters at blitQuad or blitTriangle and meets
 * in drawTriangles, which for a split picture cuts the source triangles along the cells of
 * spliceCells. The splice table and the piece table connect the two halves: the upload writes them
 * and drawing reads them. A render target uses piece 0 alone.
 */
#include "engine/render/KGraphic.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include "engine/render/KGeometry.h"
#include "engine/render/KRenderSystem.h"
#include "engine/render/KSplicePacker.h"
#include "engine/render/KTexture.h"
#include "engine/system/KLog.h"

namespace {

// Builds a vertex from a screen position counted downwards. The pixel offset is added before the
// sign of y is turned, so y = 10 with an offset o becomes -(10 + o); adding it afterwards would
// shift the picture the opposite way vertically.
KBatchVertex screenVertex(float x, float y, float u, float v, const float* color)
{
    KBatchVertex vertex;
    vertex.x = x + KRenderSystem::pixelOffset;
    vertex.y = -(y + KRenderSystem::pixelOffset);
    vertex.z = 0.0f;
    vertex.u = u;
    vertex.v = v;
    vertex.r = color[0];
    vertex.g = color[1];
    vertex.b = color[2];
    vertex.a = color[3];
    return vertex;
}

// Drops the fraction towards zero, so 3.9 gives 3 and -0.5 gives 0. Because of the second case
// uploadPiece tests the sign of a part's position on the float, before it is truncated.
int32_t truncate(float value)
{
    return static_cast<int32_t>(value);
}

// The zeroed texture-sized copy an upload converts into. It has pages of
// its own, given back to the system when the upload ends: from the heap,
// whose large freed blocks stay with the process, every upload would leave
// a copy of its largest picture behind for the rest of the run.
class UploadCopy {
public:
    explicit UploadCopy(size_t bytes) : m_bytes(bytes)
    {
        // mmap refuses a length of zero, so an empty copy stays a null pointer, which uploadPiece
        // treats like a failed allocation.
        if (m_bytes == 0)
            return;
        void* pages = mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages != MAP_FAILED) {
            // Fresh anonymous pages read as zero.
            m_bytesAt = static_cast<uint8_t*>(pages);
            // Remembers which allocator supplied the bytes, because the destructor must return
            // them to the same one.
            m_mapped = true;
        } else {
            // The trailing parentheses zero the array, matching the fresh pages of the other
            // branch; texels that no part covers rely on that to stay transparent. With nothrow a
            // failure shows up as a null pointer and not as an exception.
            m_bytesAt = new (std::nothrow) uint8_t[m_bytes]();
        }
    }
    ~UploadCopy()
    {
        if (m_mapped)
            munmap(m_bytesAt, m_bytes);
        else
            delete[] m_bytesAt;
    }
    // The object owns its memory, so a copy would release the same pages twice.
    UploadCopy(const UploadCopy&) = delete;
    UploadCopy& operator=(const UploadCopy&) = delete;

    uint8_t* bytes() const { return m_bytesAt; }
    // The copy as 32-bit pixels (mmap and new both align it for them).
    uint32_t* pixels() const { return reinterpret_cast<uint32_t*>(m_bytesAt); }

private:
    size_t m_bytes = 0;
    uint8_t* m_bytesAt = nullptr;
    bool m_mapped = false;
};

}  // namespace

KGraphic::KGraphic(KRenderSystem* renderSystem) : m_renderSystem(renderSystem) {}

KGraphic::~KGraphic()
{
    // Walks the whole table and not just m_pieceCount entries, so a piece is freed even if the
    // count does not cover it. A virtual call made here runs KGraphic's own freeTexture, which
    // deletes; a derived class whose pieces belong to someone else has to empty the table in its
    // own destructor first.
    for (int32_t i = 0; i < K_MAX_PICTURE_TEXTURES; ++i)
        freeTexture(i);
    m_width = 0.0f;
    m_height = 0.0f;
}

void KGraphic::setFilter(bool smooth)
{
    m_filter = smooth;
    for (KTexture* piece : m_pieces)
        if (piece)
            piece->setFilter(smooth);
}

void KGraphic::setWrapMode(int32_t mode)
{
    m_wrapMode = mode;
    for (KTexture* piece : m_pieces)
        if (piece)
            piece->setWrapMode(mode);
}

void KGraphic::selectTexture()
{
    // An index outside the table selects no texture instead of reading past the array. The index
    // is copied once so that the value tested is the value used.
    const int32_t index = m_currentTextureIndex;
    m_currentTexture = (index >= 0 && index < K_MAX_PICTURE_TEXTURES) ? m_pieces[index].load() : nullptr;
}

void KGraphic::setUploadCallback(KUploadCallback callback, void* userValue)
{
    std::lock_guard<std::mutex> guard(m_uploadCallbackLock);
    m_uploadCallback = callback;
    m_uploadUserValue = userValue;
}

bool KGraphic::makePictureFromArray(const KPixelRef& pixels, int32_t width, int32_t height, bool trueColor, bool alpha,
                                    bool allowSplice, const KSplice* splices)
{
    // The size and format flags are stored before the device is checked, so the picture already
    // reports its new size while an upload is pending.
    m_width = static_cast<float>(width);
    m_height = static_cast<float>(height);
    m_trueColor = trueColor;
    m_alpha = alpha;

    if (m_renderSystem && (m_renderSystem->isDeviceLost() || !m_renderSystem->isDeviceUsable())) {
        // Presenting from inside an upload would show a half-made frame from
        // whatever thread uploads; the upload fails instead and its pixels
        // stay pending until retryPendingUpload() succeeds.
        KLog::print("KGraphic::makePictureFromArray Device lost, waiting for reset");
        KLog::print("KGraphic::makePictureFromArray Device lost, COULD NOT RESET.");
        m_pending.active = true;
        // Keeping the handle keeps the shared pixel array alive until the retry, even if the
        // caller drops its own handle.
        m_pending.pixels = pixels;
        m_pending.width = width;
        m_pending.height = height;
        m_pending.trueColor = trueColor;
        m_pending.alpha = alpha;
        m_pending.allowSplice = allowSplice;
        m_pending.hasSplices = splices != nullptr;
        if (splices) {
            // The entry that ends the list is copied as well, since makeSplicedPicture finds the
            // end by that entry when the upload is retried. A list of two splices therefore stores
            // three entries, and a full list has no end entry and stops at K_MAX_SPLICES.
            for (int32_t i = 0; i < K_MAX_SPLICES; ++i) {
                m_pending.splices[i] = splices[i];
                if (!(splices[i].x2 > splices[i].x1))
                    break;
            }
        }
        return false;
    }

    // A newer upload replaces one that was still waiting; otherwise a later retry would put the
    // old pixels back over the new ones.
    m_pending.active = false;
    m_pending.pixels.Reset();
    const bool result = makeSplicedPicture(pixels.Get(), width, height, trueColor, alpha, allowSplice, splices);
    // The pair is copied out under the lock and called after it is released, so the callback may
    // itself call setUploadCallback without deadlock. It runs whether or not the upload succeeded,
    // but not when the device was lost, as that path has already returned.
    KUploadCallback callback = nullptr;
    void* userValue = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_uploadCallbackLock);
        callback = m_uploadCallback;
        userValue = m_uploadUserValue;
    }
    if (callback)
        callback(userValue);
    return result;
}

bool KGraphic::retryPendingUpload()
{
    if (!m_pending.active)
        return false;
    // Tested here as well so that a retry on a device that is still lost leaves the pending record
    // untouched.
    if (m_renderSystem && (m_renderSystem->isDeviceLost() || !m_renderSystem->isDeviceUsable()))
        return false;
    // Local copies are needed because makePictureFromArray takes the pixels by reference and
    // resets m_pending.pixels before it uses them: passing the member itself would upload an empty
    // handle. The splices are copied likewise, as the lost-device path writes to m_pending.splices
    // while reading its argument.
    KPixelRef pixels = m_pending.pixels;
    KSplice splices[K_MAX_SPLICES];
    std::copy(std::begin(m_pending.splices), std::end(m_pending.splices), splices);
    return makePictureFromArray(pixels, m_pending.width, m_pending.height, m_pending.trueColor, m_pending.alpha,
                                m_pending.allowSplice, m_pending.hasSplices ? splices : nullptr);
}

bool KGraphic::makeSplicedPicture(const uint32_t* pixels, int32_t width, int32_t height, bool trueColor, bool alpha,
                                  bool allowSplice, const KSplice* splices)
{
    (void)trueColor;
    // With alpha, transparent texels take a neighbour's colour so that filtering does not darken
    // the edges; without alpha the plain conversion is enough.
    const int32_t format = alpha ? K_COPY_RGBA_BLEED : K_COPY_RGBA;
    const bool npot = m_renderSystem && m_renderSystem->isCapable(K_CAPS_NPOT_TEXTURES);

    bool spliced = false;
    if (allowSplice) {
        if (splices) {
            // The list ends at the first entry without positive width, or at the capacity of
            // m_splices if there is no such entry.
            int32_t n = 0;
            while (n < K_MAX_SPLICES && splices[n].x2 > splices[n].x1) {
                m_splices[n] = splices[n];
                ++n;
            }
            m_spliceCount = n;
        } else {
            m_spliceCount = KSplicePacker::makeSplices(width, height, m_splices);
        }
        spliced = m_spliceCount > 0;
    }

    if (spliced) {
        // Read before the count is overwritten, so that the pieces the new placement no longer
        // needs can be freed below.
        const int32_t oldCount = m_pieceCount;
        int32_t count = 0;
        int32_t w[K_MAX_PICTURE_TEXTURES] = {};
        int32_t h[K_MAX_PICTURE_TEXTURES] = {};
        for (int32_t s = 0; s < m_spliceCount; ++s) {
            const KSplice& sp = m_splices[s];
            const int32_t t = sp.texture;
            // A splice that names a texture outside the table takes no part in the sizing.
            if (t < 0 || t >= K_MAX_PICTURE_TEXTURES)
                continue;
            count = std::max(count, t + 1);
            // Each texture must reach the far edge of the furthest splice on it. A splice covering
            // columns 200 to 300 placed at tx = 10 needs 300 - 200 + 10 = 110 columns.
            w[t] = std::max(w[t], truncate(sp.x2 - sp.x1 + sp.tx));
            h[t] = std::max(h[t], truncate(sp.y2 - sp.y1 + sp.ty));
        }
        m_pieceCount = count;
        for (int32_t j = 0; j < count; ++j) {
            // Sides are rounded up to powers of two, with 64 as the least. A piece needing 100 x
            // 30 becomes 128 x 64 where the device has K_CAPS_NPOT_TEXTURES, as 30 rounds to 32
            // and is then raised to 64; elsewhere the longer side decides both, giving 128 x 128.
            if (npot) {
                w[j] = std::max<int32_t>(64, static_cast<int32_t>(nextPowerOfTwo(static_cast<uint32_t>(w[j]))));
                h[j] = std::max<int32_t>(64, static_cast<int32_t>(nextPowerOfTwo(static_cast<uint32_t>(h[j]))));
            } else {
                const int32_t side = std::max<int32_t>(
                    64, static_cast<int32_t>(nextPowerOfTwo(static_cast<uint32_t>(std::max(w[j], h[j])))));
                w[j] = h[j] = side;
            }
        }
        for (int32_t j = count; j < oldCount; ++j)
            freeTexture(j);
        for (int32_t j = 0; j < count; ++j) {
            // Without pixels the piece is still requested at its computed size. KGraphicDeferred
            // depends on this to learn the placement and sizes ahead of the real upload.
            if (!pixels)
                updateTexture(j, w[j], h[j], nullptr);
            else if (!uploadPiece(j, w[j], h[j], pixels, width, height, m_splices, m_spliceCount, format))
                return false;
        }
        return true;
    }

    int32_t w = static_cast<int32_t>(nextPowerOfTwo(static_cast<uint32_t>(std::max(width, 0))));
    int32_t h = static_cast<int32_t>(nextPowerOfTwo(static_cast<uint32_t>(std::max(height, 0))));
    // Mipmaps force a square texture even where the device would take an oblong one: 300 x 100
    // gives 512 x 128 without them and 512 x 512 with them.
    if (!npot || m_mipmaps)
        w = h = std::max(w, h);
    // Piece 0 is kept and refilled; the rest may remain from an earlier split upload.
    for (int32_t j = 1; j < K_MAX_PICTURE_TEXTURES; ++j)
        freeTexture(j);
    m_pieceCount = 1;
    if (!pixels) {
        updateTexture(0, w, h, nullptr);
        return true;
    }
    // A texture larger than the picture gets the picture's last row and
    // column copied once more just beyond them, as spliced pieces get their
    // borders: filtered sampling along the bottom and right edges then reads
    // the edge's own colour, as the clamped top and left edges do, instead
    // of fading into the transparent rest of the texture.
    const float fw = static_cast<float>(width);
    const float fh = static_cast<float>(height);
    const bool below = height < h;
    const bool beside = width < w;
    // The picture itself, then its last row, last column and corner pixel. For 100 x 60 on 128 x
    // 64, row 59 is repeated at y = 60, column 99 at x = 100, and pixel (99, 59) at (100, 60).
    // Where a side has no spare room its part gets texture -1, which matches no piece, so
    // uploadPiece passes over it.
    const KSplice parts[4] = {
        {0.0f, 0.0f, fw, fh, 0, 0.0f, 0.0f},
        {0.0f, fh - 1.0f, fw, fh, below ? 0 : -1, 0.0f, fh},
        {fw - 1.0f, 0.0f, fw, fh, beside ? 0 : -1, fw, 0.0f},
        {fw - 1.0f, fh - 1.0f, fw, fh, below && beside ? 0 : -1, fw, fh},
    };
    return uploadPiece(0, w, h, pixels, width, height, parts, 4, format);
}

bool KGraphic::uploadPiece(int32_t index, int32_t w, int32_t h, const uint32_t* pixels, int32_t width, int32_t height,
                           const KSplice* parts, int32_t partCount, int32_t format)
{
    // Widened before multiplying so that the product is not computed in 32 bits.
    const size_t texels = static_cast<size_t>(w) * static_cast<size_t>(h);
    // A caller-made splice outside its texture is not copied.
    const auto copied = [index](const KSplice& part) { return part.texture == index && part.tx >= 0 && part.ty >= 0; };
    // Tries the one-byte form first. Any failure, be it no memory, a coloured pixel, no texture or
    // a refused copy, drops through to the RGBA path below, which starts again from the source
    // pixels.
    if (m_coverageOnly && m_alpha && !m_mipmaps && m_renderSystem &&
        m_renderSystem->isCapable(K_CAPS_COVERAGE_TEXTURES)) {
        const UploadCopy coverage(texels);
        bool white = coverage.bytes() != nullptr;
        // Stops at the first part holding a colour that coverage cannot keep, since the rest of
        // the work would be thrown away.
        for (int32_t s = 0; white && s < partCount; ++s) {
            const KSplice& part = parts[s];
            if (copied(part))
                white = copyCoverage(pixels, width, height, coverage.bytes(), w, truncate(part.x1), truncate(part.y1),
                                     truncate(part.x2), truncate(part.y2), truncate(part.tx), truncate(part.ty));
        }
        KTexture* piece = white ? getTexture(index, true) : nullptr;
        if (piece && piece->copyCoverageToTexture(coverage.bytes(), w, h))
            return true;
    }
    // Four bytes per texel, zeroed, so that whatever the parts leave uncovered uploads as
    // transparent black.
    const UploadCopy buffer(texels * sizeof(uint32_t));
    if (buffer.pixels() == nullptr) {
        KLog::print("KGraphic::makeSplicedPicture no memory for a %dx%d texture", w, h);
        return false;
    }
    for (int32_t s = 0; s < partCount; ++s) {
        const KSplice& part = parts[s];
        if (copied(part))
            copyImage(pixels, width, height, buffer.pixels(), w * 4, format, truncate(part.x1), truncate(part.y1),
                      truncate(part.x2), truncate(part.y2), truncate(part.tx), truncate(part.ty));
    }
    updateTexture(index, w, h, buffer.pixels());
    return true;
}

void KGraphic::freePicture()
{
    // Clears the splice count along with the pieces, because isSpliced looks at that count and
    // would otherwise send drawing through cells whose textures are gone.
    for (int32_t i = 0; i < m_pieceCount; ++i)
        freeTexture(i);
    m_pieceCount = 0;
    m_spliceCount = 0;
}

bool KGraphic::makeRenderTarget(int32_t width, int32_t height, bool trueColor, bool alpha, bool depth)
{
    m_trueColor = trueColor;
    m_alpha = alpha;
    // The existing piece 0 is reused if there is one; pieces left by a split picture are dropped,
    // as a target occupies a single texture.
    KTexture* piece = getTexture(0, true);
    for (int32_t j = 1; j < K_MAX_PICTURE_TEXTURES; ++j)
        freeTexture(j);
    m_pieceCount = 1;
    // On failure the flag is false, which turns beginRenderToTarget and endRenderToTarget into
    // no-ops.
    m_isRenderTarget = piece && piece->createRenderTarget(width, height, trueColor, alpha, depth);
    return m_isRenderTarget;
}

void KGraphic::setClearOnBegin()
{
    m_clearOnBegin = true;
}

void KGraphic::beginRenderToTarget()
{
    KTexture* target = m_pieces[0];
    if (!m_isRenderTarget || target == nullptr)
        return;
    // The clear has to be requested before rendering begins. The flag is reset in
    // endRenderToTarget, so one setClearOnBegin covers one begin and end pair.
    if (m_clearOnBegin)
        target->requestClear();
    target->beginRenderToTarget();
}

void KGraphic::endRenderToTarget()
{
    KTexture* target = m_pieces[0];
    if (!m_isRenderTarget || target == nullptr)
        return;
    target->endRenderToTarget();
    m_clearOnBegin = false;
}

bool KGraphic::isContentLost()
{
    if (KTexture* target = m_pieces[0])
        return target->isContentLost();
    if (!m_isRenderTarget)
        return false;
    // With no texture to ask, the flag is reported once and cleared: a second call returns false
    // until it is set again.
    const bool lost = m_contentLostFlag;
    m_contentLostFlag = false;
    return lost;
}

bool KGraphic::isRenderTarget()
{
    KTexture* target = m_pieces[0];
    return target ? target->isRenderTarget() : m_isRenderTarget;
}

void KGraphic::setScale(float scale)
{
    m_scale = std::clamp(scale, 1.0f, 5.0f);
}

float KGraphic::getTextureWidth(int32_t index)
{
    KTexture* piece = index >= 0 && index < K_MAX_PICTURE_TEXTURES ? m_pieces[index].load() : nullptr;
    return piece ? piece->getWidth() / m_scale : 1.0f;
}

float KGraphic::getTextureHeight(int32_t index)
{
    KTexture* piece = index >= 0 && index < K_MAX_PICTURE_TEXTURES ? m_pieces[index].load() : nullptr;
    return piece ? piece->getHeight() / m_scale : 1.0f;
}

void KGraphic::freeTexture(int32_t index)
{
    if (index < 0 || index >= K_MAX_PICTURE_TEXTURES)
        return;
    // The slot is emptied in the same atomic step that takes the pointer, so two callers cannot
    // both delete one piece. Deleting null does nothing, which makes an empty slot harmless.
    delete m_pieces[index].exchange(nullptr);
}

void KGraphic::updateTexture(int32_t index, int32_t width, int32_t height, const uint32_t* pixels)
{
    // The piece is created even when there are no pixels to copy into it.
    KTexture* piece = getTexture(index, true);
    if (pixels && piece)
        piece->copyPixelsToTexture(pixels, width, height, m_trueColor, m_alpha, m_mipmaps);
}

KTexture* KGraphic::getTexture(int32_t index, bool create)
{
    if (index < 0 || index >= K_MAX_PICTURE_TEXTURES)
        return nullptr;
    KTexture* piece = m_pieces[index];
    if (piece == nullptr && create && m_renderSystem) {
        KTexture* made = m_renderSystem->createTexture();
        // Two threads may find the slot empty together. The exchange lets one of them store its
        // texture; for the other it fails and loads the stored pointer into piece, so both return
        // the same texture and the spare one is deleted.
        if (m_pieces[index].compare_exchange_strong(piece, made))
            piece = made;
        else
            delete made;  // another thread made it first
        int32_t count = m_pieceCount;
        // The count is raised but not lowered here. A failed exchange reloads count, so the loop
        // ends as soon as another thread has brought it to index + 1 or more.
        while (count < index + 1 && !m_pieceCount.compare_exchange_weak(count, index + 1)) {}
    }
    return piece;
}

void KGraphic::setTextureScale(float u, float v)
{
    for (KTexture* piece : m_pieces)
        if (piece)
            piece->setUVScale(u, v);
}

// --- drawing ---------------------------------------------------------------

void KGraphic::blitQuad(float u0, float v0, float u1, float v1, float u2, float v2, float u3, float v3, float x0,
                        float y0, float x1, float y1, float x2, float y2, float x3, float y3)
{
    const float uv[8] = {u0, v0, u1, v1, u2, v2, u3, v3};
    const float xy[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    drawTriangles(uv, xy, 2);
}

void KGraphic::blitTriangle(float u0, float v0, float u1, float v1, float u2, float v2, float x0, float y0, float x1,
                            float y1, float x2, float y2)
{
    const float uv[6] = {u0, v0, u1, v1, u2, v2};
    const float xy[6] = {x0, y0, x1, y1, x2, y2};
    drawTriangles(uv, xy, 1);
}

// cornerCount 4 draws a quad, 3 a triangle; uv are source corners in texels,
// xy destination corners in screen pixels.
void KGraphic::drawTriangles(const float* uv, const float* xy, int32_t triangleCount)
{
    if (m_renderSystem == nullptr || m_renderSystem->isDeviceLost())
        return;

    if (!isSpliced()) {
        // These sizes are already divided by the scale, so source corners are given in scaled
        // units: on a texture 256 wide at scale 2, tw is 128 and u = 64 samples at 0.5.
        const float tw = getTextureWidth(0);
        const float th = getTextureHeight(0);
        // Corners follow the outline of the quad, and these two triangles share the diagonal from
        // corner 1 to corner 3. The split path below cuts along the diagonal from 0 to 2 instead.
        static constexpr int quadOrder[6] = {0, 1, 3, 1, 2, 3};
        static constexpr int triangleOrder[3] = {0, 1, 2};
        const int* order = triangleCount == 2 ? quadOrder : triangleOrder;
        const int32_t count = triangleCount * 3;
        KBatchVertex vertices[6];
        for (int32_t i = 0; i < count; ++i) {
            const int c = order[i];
            vertices[i] = screenVertex(xy[c * 2], xy[c * 2 + 1], uv[c * 2] / tw, uv[c * 2 + 1] / th, m_color);
        }
        KGeometry geometry;
        geometry.addVertices(vertices, count, K_PRIMITIVE_TRIANGLE_LIST);
        m_renderSystem->setTexture(this, 0);
        m_renderSystem->drawGeometry(geometry);
        return;
    }

    KSplice cells[K_MAX_SPLICES];
    const int32_t cellCount = spliceCells(m_spliceCount, m_splices, m_width, m_height, cells);
    // Source triangles (c0, c1, c2) and (c0, c2, c3) for a quad.
    static constexpr int sourceTriangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int32_t c = 0; c < cellCount; ++c) {
        const KSplice& cell = cells[c];
        // Cells no more than one texel wide or high are not drawn. The negated form also rejects a
        // cell whose size is not a number.
        if (!(cell.x2 - cell.x1 > 1.0f && cell.y2 - cell.y1 > 1.0f))
            continue;
        // Room for two triangles, each clipped into at most 16 triangles of three vertices: 96 in
        // all. It must grow together with the size of clipped below.
        KBatchVertex vertices[2 * 16 * 3];
        int32_t vertexCount = 0;
        float tw = 1.0f;
        float th = 1.0f;
        for (int32_t t = 0; t < triangleCount; ++t) {
            const int* corners = sourceTriangles[t];
            KClipPoint p[3];
            KClipPoint d[3];
            for (int k = 0; k < 3; ++k) {
                p[k] = KClipPoint{uv[corners[k] * 2], uv[corners[k] * 2 + 1]};
                d[k] = KClipPoint{xy[corners[k] * 2], xy[corners[k] * 2 + 1]};
            }
            KClipPoint clipped[16 * 3];
            const int32_t n = clipTriangleToRect(p[0], p[1], p[2], cell.x1, cell.y1, cell.x2, cell.y2, clipped);
            if (n == 0)
                continue;
            // selectTexture picks the piece by this index, so it must be set before the picture is
            // given to the render system.
            m_currentTextureIndex = cell.texture;
            tw = getTextureWidth(cell.texture);
            th = getTextureHeight(cell.texture);
            const float det = barycentricDeterminant(p[0], p[1], p[2]);
            for (int32_t i = 0; i < n * 3; ++i) {
                const KClipPoint& q = clipped[i];
                // Moves from picture to texture coordinates. In a cell starting at x1 = 254 and
                // placed at tx = 1, a point at x = 300 lies at 300 - 254 + 1 = 47, which is 47 /
                // 256 on a texture 256 wide.
                const float u = (q.x - cell.x1 + cell.tx) / tw;
                const float v = (q.y - cell.y1 + cell.ty) / th;
                // Clipping makes new corners in the source picture; their weights within the
                // source triangle are applied to the destination triangle, so neighbouring cells
                // meet along the same screen line.
                const KClipPoint screen = mapBarycentric(det, p[0], p[1], p[2], q, d[0], d[1], d[2]);
                vertices[vertexCount++] = screenVertex(screen.x, screen.y, u, v, m_color);
            }
        }
        if (vertexCount == 0)
            continue;
        KGeometry geometry;
        geometry.addVertices(vertices, vertexCount, K_PRIMITIVE_TRIANGLE_LIST);
        m_renderSystem->setTexture(this, 0);
        m_renderSystem->drawGeometry(geometry);
    }
    // Back to piece 0, so that a later selectTexture does not pick the last cell's piece.
    m_currentTextureIndex = 0;
}

// Sweeps in bands: along a band x jumps to the right edge of each splice found, then y moves down
// to the nearest bottom edge among them. A cell starts where the sweep stands and not at the
// splice's own corner, which removes overlaps: with A over columns 0 to 254 and B over 252 to 300
// at tx = 0, the cell for B starts at x = 254 and tx = 2.
int32_t KGraphic::spliceCells(int32_t count, const KSplice* splices, float width, float height, KSplice* out)
{
    // For each splice, the texture row down to which it has been given out.
    float below[K_MAX_SPLICES] = {};
    count = std::clamp<int32_t>(count, 0, K_MAX_SPLICES);
    int32_t cells = 0;
    float y = 0.0f;
    while (y < height) {
        // Larger than any remaining height, so a band in which no splice is found ends the sweep.
        float step = height + 1.0f;
        float x = 0.0f;
        while (x < width) {
            bool found = false;
            for (int32_t k = 0; k < count; ++k) {
                const KSplice& s = splices[k];
                if (!(s.x1 <= x && x < s.x2 && s.y1 <= y && y < s.y2))
                    continue;
                const float t = y - s.y1 + s.ty;
                const float bottom = s.y2 - s.y1 + s.ty;
                // The bottom is the same at every visit to a splice, so after its first cell this
                // test fails and it yields no second one. With A 50 rows high beside B of 100, the
                // band at y = 50 meets B again and only passes over it.
                if (bottom > below[k] && cells < K_MAX_SPLICES) {
                    const float skip = below[k] > t ? below[k] - t : 0.0f;
                    out[cells++] = KSplice{x, y + skip, s.x2, s.y2, s.texture, x - s.x1 + s.tx, y + skip - s.y1 + s.ty};
                    below[k] = bottom;
                }
                found = true;
                x = s.x2;
                step = std::min(step, s.y2 - y);
            }
            // Nothing covers this point, so the rest of the band is given up; x would otherwise
            // stand still and the loop would not end.
            if (!found)
                x = width;
        }
        // A step that does not advance would repeat the band for ever, so it finishes the sweep
        // instead.
        if (step <= 0.0f)
            y = height;
        else
            y += step;
    }
    return cells;
}
