// Image drawing of the drawing context: whole images, rectangles, cels,
// scaled and transformed images, nine-slice boxes and quad/triangle lists.

#include <cmath>

#include "engine/render/KBatch.h"
#include "engine/render/KGraphic.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"

namespace Opal {

namespace {

RectF WholeImage(Image* image)
{
    return RectF(0.0f, 0.0f, static_cast<float>(image->GetWidth()), static_cast<float>(image->GetHeight()));
}

// The one identity matrix that callers without a transform pass; compared by
// address, so that untransformed draws skip the matrix arithmetic.
const Matrix4 g_identity;

const Matrix4& Identity()
{
    return g_identity;
}

Matrix4 ScaleMatrix(float sx, float sy)
{
    Transform t;
    t.Scale(sx, sy);
    return t.GetMatrix();
}

bool IsAffine(const float* e)
{
    return e[3] == 0.0f && e[7] == 0.0f && e[11] == 0.0f && e[15] == 1.0f;
}

// A corner (cx, ny: from the point drawn at, y down) placed at (x, y) under
// an affine matrix e: the general product with its w of exactly 1 left out
// (dividing by it changes nothing), term for term the same sums.
float AffineX(const float* e, float cx, float ny, float x)
{
    return (cx * e[0] + ny * e[4] + 0.0f * e[8] + e[12]) + x;
}
float AffineY(const float* e, float cx, float ny, float y)
{
    return y - (cx * e[1] + ny * e[5] + 0.0f * e[9] + e[13]);
}

// The corners of an image quad (cx, cy: from the point drawn at, y up)
// placed at (x, y) under m, as every image draw places them. False when m
// turns or skews the quad (its edges then leave the axes).
bool PlaceCorners(const Matrix4& m, const float cx[4], const float cy[4], float x, float y, float px[4], float py[4])
{
    if (&m == &Identity()) {
        for (int k = 0; k < 4; ++k) {
            px[k] = cx[k] + x;
            py[k] = y - -cy[k];
        }
        return true;
    }
    if (IsAffine(m.m)) {
        const float* e = m.m;
        for (int k = 0; k < 4; ++k) {
            px[k] = AffineX(e, cx[k], -cy[k], x);
            py[k] = AffineY(e, cx[k], -cy[k], y);
        }
        return e[1] == 0.0f && e[4] == 0.0f;
    }
    for (int k = 0; k < 4; ++k) {
        const Vector3 p = m.TransformPoint(Vector3(cx[k], -cy[k], 0.0f));
        px[k] = p.x + x;
        py[k] = y - p.y;
    }
    return false;
}

// 0xAARRGGBB as four floats 0..1.
void UnpackColor(uint32_t argb, float out[4])
{
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

}  // namespace

bool Graphics::ImageFilter(Image* image) const
{
    return linearFilter && !image->GetNoBlend();
}

void Graphics::DrawImage(Image* image, float x, float y, bool centre)
{
    if (image != nullptr)
        _DrawImageTransformed(image, Identity(), nullptr, x, y, centre);
}

void Graphics::DrawImageRect(Image* image, float x, float y, const RectF& source, bool centre)
{
    if (image != nullptr)
        _DrawImageTransformed(image, Identity(), &source, x, y, centre);
}

void Graphics::DrawImageCel(Image* image, float x, float y, int cel, bool centre)
{
    if (image == nullptr)
        return;
    // GetCelRect takes the index modulo the cel count (a count below 1
    // counting as 1).
    const RectD r = image->GetCelRect(cel);
    const RectF source(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                       static_cast<float>(r.height));
    _DrawImageTransformed(image, Identity(), &source, x, y, centre);
}

void Graphics::DrawImageStretched(Image* image, const RectF& source, const RectF& destination)
{
    if (image == nullptr)
        return;
    if (destination.width == source.width && destination.height == source.height)
        _DrawImageTransformed(image, Identity(), &source, destination.x, destination.y, false);
    else
        _DrawImageTransformed(image, ScaleMatrix(destination.width / source.width, destination.height / source.height),
                              &source, destination.x, destination.y, false);
}

void Graphics::DrawImageScaled(Image* image, float x, float y, float sx, float sy, bool centre)
{
    if (image != nullptr)
        _DrawImageTransformed(image, ScaleMatrix(sx, sy), nullptr, x, y, centre);
}

void Graphics::DrawImageSized(Image* image, float x, float y, float width, float height, bool centre)
{
    if (image == nullptr)
        return;
    const RectF whole = WholeImage(image);
    _DrawImageTransformed(image, ScaleMatrix(width / whole.width, height / whole.height), nullptr, x, y, centre);
}

// An untouched transform draws as no transform: the corners then need no
// product, and the quad keeps its edges along the axes.
void Graphics::DrawImageTransformed(Image* image, const Transform& t, float x, float y, bool centre)
{
    if (image != nullptr)
        _DrawImageTransformed(image, t.IsIdentity() ? Identity() : t.GetMatrix(), nullptr, x, y, centre);
}

void Graphics::DrawImageTransformedRect(Image* image, const Transform& t, const RectF& source, float x, float y,
                                        bool centre)
{
    if (image != nullptr)
        _DrawImageTransformed(image, t.IsIdentity() ? Identity() : t.GetMatrix(), &source, x, y, centre);
}

namespace {

// The quad of an image before it is placed: texture corners and corners
// about the drawing point (top-left, top-right, bottom-right, bottom-left),
// y growing downward.
struct ImageQuad {
    float u[4];
    float v[4];
    float cx[4];
    float cy[4];
};

// No `source` draws the whole image, (0, 0, width, height), which needs no
// cutting to the image.
ImageQuad MakeImageQuad(const ImageDrawInfo& info, const RectF* source, bool centre)
{
    const float w = static_cast<float>(info.width);
    const float h = static_cast<float>(info.height);
    RectF s = source != nullptr ? *source : RectF(0.0f, 0.0f, w, h);
    const bool frame = info.frame;
    if (source != nullptr && (frame || info.wrapMode == 0)) {
        if (s.x + s.width > w)
            s.width = w - s.x;
        if (s.y + s.height > h)
            s.height = h - s.y;
    }
    float left = 0.0f, top = 0.0f, right = s.width, bottom = s.height;
    if (centre) {
        const float hw = std::floor(s.width * 0.5f);
        const float hh = std::floor(s.height * 0.5f);
        left = -hw;
        right = s.width - hw;
        top = -hh;
        bottom = s.height - hh;
    }
    ImageQuad q;
    float* u = q.u;
    float* v = q.v;
    if (!frame) {
        u[0] = u[3] = s.x;
        u[1] = u[2] = s.x + s.width;
        v[0] = v[1] = s.y;
        v[2] = v[3] = s.y + s.height;
    } else {
        const float ox = static_cast<float>(info.offset.x);
        const float oy = static_cast<float>(info.offset.y);
        const float r = info.retinaScale;
        if (r > 1.0f) {
            s.x *= r;
            s.y *= r;
            s.width *= r;
            s.height *= r;
        }
        if (!info.rotated) {
            u[0] = u[3] = ox + s.x;
            u[1] = u[2] = ox + s.x + s.width;
            v[0] = v[1] = oy + s.y;
            v[2] = v[3] = oy + s.y + s.height;
        } else {
            const float scale = r > 1.0f ? r : 1.0f;
            const float a = ox + s.y;
            const float a2 = a + s.height;
            const float b = oy + (w * scale - s.width - s.x);
            const float b2 = b + s.width;
            u[0] = a;
            v[0] = b2;
            u[1] = a;
            v[1] = b;
            u[2] = a2;
            v[2] = b;
            u[3] = a2;
            v[3] = b2;
        }
    }
    q.cx[0] = q.cx[3] = left;
    q.cx[1] = q.cx[2] = right;
    q.cy[0] = q.cy[1] = top;
    q.cy[2] = q.cy[3] = bottom;
    return q;
}

}  // namespace

void Graphics::_DrawImageTransformed(Image* image, const Matrix4& m, const RectF* source, float x, float y, bool centre)
{
    if (image == nullptr)
        return;
    // One call gathers what the quad needs of the image.
    const ImageDrawInfo info = image->GetDrawInfo();
    KGraphic* picture = info.picture;
    if (picture == nullptr || ClipIsEmpty())
        return;
    const ImageQuad q = MakeImageQuad(info, source, centre);
    float px[4], py[4];
    // Without a turn or a skew (no matrix, or one that only scales and
    // moves), a quad not turned on its atlas page keeps its edges along the
    // axes.
    const bool upright = PlaceCorners(m, q.cx, q.cy, x, y, px, py) && !(info.frame && info.rotated);
    _AddImageQuad(picture, linearFilter && !info.noBlend, q.u, q.v, px, py, upright);
}

PreparedImage Graphics::PrepareImage(Image* image, bool centre)
{
    PreparedImage prepared;
    prepared.image = image;
    prepared.centre = centre;
    if (image == nullptr)
        return prepared;
    const ImageDrawInfo info = image->GetDrawInfo();
    prepared.picture = info.picture;
    prepared.filter = linearFilter && !info.noBlend;
    prepared.turned = info.frame && info.rotated;
    const ImageQuad q = MakeImageQuad(info, nullptr, centre);
    for (int k = 0; k < 4; ++k) {
        prepared.u[k] = q.u[k];
        prepared.v[k] = q.v[k];
    }
    prepared.left = q.cx[0];
    prepared.right = q.cx[2];
    prepared.top = q.cy[0];
    prepared.bottom = q.cy[2];
    return prepared;
}

void Graphics::DrawPreparedImage(const PreparedImage& prepared, float x, float y)
{
    if (prepared.turned) {
        DrawImage(prepared.image, x, y, prepared.centre);
        return;
    }
    PreparedPlacing placing;
    if (PlacePreparedImage(prepared, nullptr, x, y, placing))
        DrawPreparedImages(&placing, 1);
}

bool Graphics::PlacePreparedImage(const PreparedImage& prepared, const Transform* t, float x, float y,
                                  PreparedPlacing& placing)
{
    if (prepared.turned)
        return false;
    // An upright quad is written from its corners 0 (left, top) and 2
    // (right, bottom): only those two are placed, with the sums
    // PlaceCorners makes for them.
    if (t == nullptr || t->IsIdentity()) {
        placing = PlaceUpright(prepared, x, y);
        return true;
    }
    const float* e = t->GetMatrix().m;
    if (!IsAffine(e) || e[1] != 0.0f || e[4] != 0.0f)
        return false;
    const float nTop = -prepared.top;
    const float nBottom = -prepared.bottom;
    placing = {&prepared, AffineX(e, prepared.left, nTop, x), AffineY(e, prepared.left, nTop, y),
               AffineX(e, prepared.right, nBottom, x), AffineY(e, prepared.right, nBottom, y)};
    return true;
}

void Graphics::DrawPreparedImages(const PreparedPlacing* placings, int count)
{
    if (ClipIsEmpty())
        return;
    int i = 0;
    while (i < count) {
        const PreparedPlacing& first = placings[i++];
        const PreparedImage& image = *first.image;
        if (image.picture == nullptr)
            continue;
        const float px[4] = {first.left, first.right, first.right, first.left};
        const float py[4] = {first.top, first.top, first.bottom, first.bottom};
        _AddImageQuad(image.picture, image.filter, image.u, image.v, px, py, true);
        // Only a quad that went into a run of its picture is followed
        // straight into it (not one drawn alone).
        if (m_batchDepth == 0 || m_run.picture != image.picture || m_run.filter != image.filter)
            continue;
        KBatch* batch = m_batch.Get();
        if (m_run.onProcessor)
            batch->setVertexMatrix(&GetTransform());
        // The quads after it take what _AddImageQuad gives a later quad of
        // a run: its clip and colour are the ones already applied.
        for (; i < count; ++i) {
            const PreparedPlacing& next = placings[i];
            const PreparedImage& p = *next.image;
            if (p.picture != image.picture || p.filter != image.filter)
                break;
            ++m_run.draws;
            batch->addUprightQuad(p.u[0], p.v[0], p.u[2], p.v[2], next.left, next.top, next.right, next.bottom);
        }
        batch->setVertexMatrix(nullptr);
    }
}

void Graphics::_AddImageQuad(KGraphic* picture, bool filter, const float u[4], const float v[4], const float px[4],
                             const float py[4], bool upright)
{
    const bool joined = _BeginImageBatch(picture, filter, true);
    if (joined && m_run.draws++ > 0) {
        // A later quad of a run: its clip, blending and filter are the run's,
        // applied by its first quad and again when the run is flushed; only
        // the colour (and, for a run moved on the processor, the transform)
        // goes into the quad's vertices now.
        m_run.lastClip = clip;
        _ApplyImageColor(picture);
    } else {
        _ApplyRenderState(joined ? m_run.transform : GetTransform(), clip);
        _ApplyImageState(picture, filter);
    }
    if (joined) {
        KBatch* batch = m_batch.Get();
        if (m_run.onProcessor)
            batch->setVertexMatrix(&GetTransform());
        if (upright)
            batch->addUprightQuad(u[0], v[0], u[2], v[2], px[0], py[0], px[2], py[2]);
        else
            batch->addQuad(u[0], v[0], u[1], v[1], u[2], v[2], u[3], v[3], px[0], py[0], px[1], py[1], px[2], py[2],
                           px[3], py[3]);
        batch->setVertexMatrix(nullptr);
    } else
        picture->blitQuad(u[0], v[0], u[1], v[1], u[2], v[2], u[3], v[3], px[0], py[0], px[1], py[1], px[2], py[2],
                          px[3], py[3]);
}

void Graphics::DrawImageBox(Image* image, const RectF& source, const RectF& destination, const RectF& centre)
{
    if (image == nullptr || source.width <= 0.0f || source.height <= 0.0f || ClipIsEmpty())
        return;
    float l = centre.x, t = centre.y, w = centre.width, h = centre.height;
    if (w > 0.0f && w < 1.0f && h > 0.0f && h < 1.0f) {
        const float cw = static_cast<float>(image->GetCelWidth());
        const float ch = static_cast<float>(image->GetCelHeight());
        l *= cw;
        w *= cw;
        t *= ch;
        h *= ch;
    }
    if (w <= 0.0f && h <= 0.0f) {
        l = w = static_cast<float>(image->GetCelWidth()) * 0.33f;
        t = h = static_cast<float>(image->GetCelHeight()) * 0.33f;
    }
    const float r = source.width - l - w;
    const float b = source.height - t - h;
    const float su[4] = {source.x, source.x + l, source.x + l + w, source.x + source.width};
    const float sv[4] = {source.y, source.y + t, source.y + t + h, source.y + source.height};
    const float dx[4] = {destination.x, destination.x + l, destination.x + destination.width - r,
                         destination.x + destination.width};
    const float dy[4] = {destination.y, destination.y + t, destination.y + destination.height - b,
                         destination.y + destination.height};
    ImageVertex vertices[54];
    int n = 0;
    auto corner = [&](int i, int j) {
        ImageVertex& vx = vertices[n++];
        vx.x = std::floor(dx[i]);
        vx.y = std::floor(dy[j]);
        vx.u = su[i];
        vx.v = sv[j];
        vx.color = 0xFFFFFFFFu;
    };
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            corner(i, j);
            corner(i + 1, j);
            corner(i, j + 1);
            corner(i + 1, j);
            corner(i + 1, j + 1);
            corner(i, j + 1);
        }
    DrawImageTriangles(image, vertices, 18);
}

void Graphics::DrawImageBoxTiled(Image* image, const RectF& source, const RectF& destination)
{
    if (image == nullptr || source.width <= 0.0f || source.height <= 0.0f)
        return;
    const RectF& S = source;
    const RectF& D = destination;
    const float cw = S.width / 3.0f;
    const float ch = S.height / 3.0f;
    const float mw = S.width - 2.0f * cw;
    const float mh = S.height - 2.0f * ch;
    const int nx = static_cast<int>((D.width - 2.0f * cw + mw) / mw);
    const int ny = static_cast<int>((D.height - 2.0f * ch + mh) / mh);
    const Matrix4 identity;
    auto piece = [&](float sx, float sy, float sw, float sh, float x, float y) {
        const RectF source(sx, sy, sw, sh);
        _DrawImageTransformed(image, identity, &source, x, y, false);
    };
    auto tileWidth = [&](int i) { return i == nx - 1 ? D.width - static_cast<float>(i) * mw - 2.0f * cw : mw; };
    auto tileHeight = [&](int j) { return j == ny - 1 ? D.height - static_cast<float>(j) * mh - 2.0f * ch : mh; };
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            piece(S.x + cw, S.y + ch, tileWidth(i), tileHeight(j), D.x + cw + static_cast<float>(i) * mw,
                  D.y + ch + static_cast<float>(j) * mh);
    for (int j = 0; j < ny; ++j) {
        const float y = D.y + ch + static_cast<float>(j) * mh;
        piece(S.x, S.y + ch, cw, tileHeight(j), D.x, y);
        piece(S.x + cw + mw, S.y + ch, cw, tileHeight(j), D.x + D.width - cw, y);
    }
    for (int i = 0; i < nx; ++i) {
        const float x = D.x + cw + static_cast<float>(i) * mw;
        piece(S.x + cw, S.y, tileWidth(i), ch, x, D.y);
        piece(S.x + cw, S.y + ch + mh, tileWidth(i), ch, x, D.y + D.height - ch);
    }
    piece(S.x, S.y, cw, ch, D.x, D.y);
    piece(S.x + cw + mw, S.y, cw, ch, D.x + D.width - cw, D.y);
    piece(S.x, S.y + ch + mh, cw, ch, D.x, D.y + D.height - ch);
    piece(S.x + cw + mw, S.y + ch + mh, cw, ch, D.x + D.width - cw, D.y + D.height - ch);
}

// The shared walk of DrawImageQuads and DrawImageTriangles: prepares the
// picture, the state and the batch once, then hands each primitive of Corners
// vertices to emit(batched, picture, batch, u, w, v, c) with its colour
// (colourised; primitives that end up transparent are skipped) and its source
// coordinates in the picture's pixels.
template <int Corners, typename Emit>
void Graphics::_DrawImagePrimitives(Image* image, const ImageVertex* vertices, int count, Emit emit)
{
    if (image == nullptr || vertices == nullptr || count <= 0 || ClipIsEmpty())
        return;
    KGraphic* picture = image->GetKGraphic();
    KBatch* batch = m_batch.Get();
    if (picture == nullptr || batch == nullptr)
        return;
    const bool ownBatch = !picture->isSpliced() && count > 1;
    float ox = 0.0f, oy = 0.0f, r = 1.0f;
    if (image->IsImageFrame()) {
        const ImageOffset offset = image->GetSourceOffset();
        ox = static_cast<float>(offset.x);
        oy = static_cast<float>(offset.y);
        r = image->GetRetinaScale();
    }
    const bool filter = ImageFilter(image);
    const bool joined = _BeginImageBatch(picture, filter);
    _ApplyRenderState();
    _ApplyImageState(picture, filter);
    if (ownBatch && !joined)
        batch->begin(picture);
    for (int p = 0; p < count; ++p) {
        const ImageVertex* v = vertices + p * Corners;
        float c[4];
        UnpackColor(v[0].color, c);
        if (colorizeImages) {
            c[0] *= color.r;
            c[1] *= color.g;
            c[2] *= color.b;
            c[3] *= color.a;
        }
        if (c[3] < 0.001f)
            continue;
        float u[Corners], w[Corners];
        for (int k = 0; k < Corners; ++k) {
            u[k] = v[k].u * r + ox;
            w[k] = v[k].v * r + oy;
        }
        emit(ownBatch || joined, picture, batch, u, w, v, c);
    }
    if (ownBatch && !joined)
        batch->flush();
}

void Graphics::DrawImageQuads(Image* image, const ImageVertex* vertices, int count)
{
    _DrawImagePrimitives<4>(image, vertices, count,
                            [](bool batched, KGraphic* picture, KBatch* batch, const float* u, const float* w,
                               const ImageVertex* v, const float* c) {
                                picture->setColor(c[0], c[1], c[2], c[3]);
                                if (batched)
                                    batch->addQuad(u[0], w[0], u[1], w[1], u[2], w[2], u[3], w[3], v[0].x, v[0].y,
                                                   v[1].x, v[1].y, v[2].x, v[2].y, v[3].x, v[3].y);
                                else
                                    picture->blitQuad(u[0], w[0], u[1], w[1], u[2], w[2], u[3], w[3], v[0].x, v[0].y,
                                                      v[1].x, v[1].y, v[2].x, v[2].y, v[3].x, v[3].y);
                            });
}

void Graphics::DrawImageTriangles(Image* image, const ImageVertex* vertices, int count)
{
    _DrawImagePrimitives<3>(image, vertices, count,
                            [](bool batched, KGraphic* picture, KBatch* batch, const float* u, const float* w,
                               const ImageVertex* v, const float* c) {
                                if (batched) {
                                    batch->addTriangle(u[0], w[0], u[1], w[1], u[2], w[2], v[0].x, v[0].y, v[1].x,
                                                       v[1].y, v[2].x, v[2].y, c[0], c[1], c[2], c[3]);
                                } else {
                                    picture->setColor(c[0], c[1], c[2], c[3]);
                                    picture->blitTriangle(u[0], w[0], u[1], w[1], u[2], w[2], v[0].x, v[0].y, v[1].x,
                                                          v[1].y, v[2].x, v[2].y);
                                }
                            });
}

}  // namespace Opal
