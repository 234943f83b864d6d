/*
 * Cuts a picture too large for one texture into pieces, places them on several textures and lists
 * the result as splices, each a source rectangle with its target. pack keeps two trees, one of
 * picture pieces and one of free texture slots, and splits whichever is too big until a piece
 * fills a slot exactly. place then writes the splice and notes one-pixel border copies, which are
 * added last. The static functions share one instance under its lock. The helpers at the end clip
 * triangles to a rectangle and map points from one triangle to another.
 */
#include "engine/render/KSplicePacker.h"

#include <algorithm>
#include <cstring>

#include "engine/render/KGraphic.h"

namespace {

uint32_t packerPowerOfTwo(int32_t n)
{
    return n <= 0 ? 1u : nextPowerOfTwo(static_cast<uint32_t>(n));
}

}  // namespace

KSplicePacker& KSplicePacker::instance()
{
    static KSplicePacker packer;
    return packer;
}

void KSplicePacker::setMaxTextureSize(int32_t width, int32_t height)
{
    KSplicePacker& p = instance();
    KSysLockGuard guard(&p.m_lock);
    p.m_maxTextureWidth = width;
    p.m_maxTextureHeight = height;
}

void KSplicePacker::setNonSquareAllowed(bool allowed)
{
    KSplicePacker& p = instance();
    KSysLockGuard guard(&p.m_lock);
    p.m_nonSquare = allowed;
}

// pack sets the size even when it finds that no splices are needed, so after such a call this is
// the size of the single texture.
int32_t KSplicePacker::lastTextureWidth()
{
    KSplicePacker& p = instance();
    KSysLockGuard guard(&p.m_lock);
    return p.m_textureWidth;
}

int32_t KSplicePacker::lastTextureHeight()
{
    KSplicePacker& p = instance();
    KSysLockGuard guard(&p.m_lock);
    return p.m_textureHeight;
}

// Returns 0, leaving out untouched, both when the picture fits on one texture and when it cannot
// be packed. The caller's array needs room for K_MAX_SPLICES entries.
int32_t KSplicePacker::makeSplices(int32_t width, int32_t height, KSplice* out)
{
    KSplicePacker& p = instance();
    KSysLockGuard guard(&p.m_lock);
    if (!p.pack(width, height))
        return 0;
    std::memcpy(static_cast<void*>(out), p.m_splices, sizeof(KSplice) * static_cast<size_t>(p.m_spliceCount));
    return p.m_spliceCount;
}

// Leaves the texture size and the limits alone: pack works out the size before calling this, and a
// restart goes on using it.
void KSplicePacker::reset()
{
    for (Node& n : m_pieces)
        n = Node{};
    for (Node& n : m_slots)
        n = Node{};
    for (Texture& t : m_textures)
        t = Texture{};
    m_pieceCount = 0;
    m_slotCount = 0;
    m_textureCount = 0;
    m_spliceCount = 0;
    m_borderCount = 0;
}

void KSplicePacker::startPieces(int32_t width, int32_t height)
{
    Node& root = m_pieces[0];
    root = Node{};
    root.x2 = width;
    root.y2 = height;
    // The whole picture starts with a border on all four sides; splitPiece passes these flags on
    // to the parts that keep the outer edges.
    root.borderTop = root.borderBottom = root.borderLeft = root.borderRight = true;
    m_pieceCount = 1;
}

bool KSplicePacker::pack(int32_t width, int32_t height)
{
    // With a limit of 512 by 512, a 600x300 picture gets 512x512 textures and has to be split. If
    // only square textures are allowed, 100x300 first gives 128x512 and then 512x512, where it
    // fits.
    m_textureWidth = std::min(static_cast<int32_t>(packerPowerOfTwo(width)), m_maxTextureWidth);
    m_textureHeight = std::min(static_cast<int32_t>(packerPowerOfTwo(height)), m_maxTextureHeight);
    if (!m_nonSquare)
        m_textureWidth = m_textureHeight = std::max(m_textureWidth, m_textureHeight);
    if (width <= m_textureWidth && height <= m_textureHeight)
        return false;

    reset();
    m_sourceWidth = width;
    m_sourceHeight = height;
    startPieces(width, height);

    // Each round takes the first open piece and the largest open slot and works on them until a
    // piece is placed. Parts split off on the way stay open for later rounds.
    for (;;) {
        int32_t n = -1;
        double pieceArea = 0.0;
        for (int32_t i = 0; i < m_pieceCount; ++i) {
            const Node& node = m_pieces[i];
            if (node.split || node.used)
                continue;
            if (n < 0)
                n = i;
            pieceArea += static_cast<double>(node.width()) * node.height();
        }
        if (n < 0) {
            appendBorders();  // every piece is split or placed
            return true;
        }
        double slotArea = 0.0;
        for (int32_t i = 0; i < m_slotCount; ++i) {
            const Node& node = m_slots[i];
            if (!node.split && !node.used)
                slotArea += static_cast<double>(node.width()) * node.height();
        }
        // Adds a texture early when the open pieces cover more area than the open slots. With no
        // open area at all the division is skipped, and the search below adds the texture instead.
        if (slotArea > 0.0 && pieceArea / slotArea > 1.0)
            addTexture();

        int32_t t = findLargestSlot();
        if (t < 0) {
            if (addTexture())
                t = findLargestSlot();
            if (t < 0)
                return false;
        }

        bool restart = false;
        while (!m_pieces[n].used) {
            const Node& piece = m_pieces[n];
            const Node& slot = m_slots[t];
            int32_t w = piece.width();
            int32_t h = piece.height();
            // Works out the room the piece needs with its borders. A top or left border is needed
            // only where the slot does not begin at the texture's edge, a bottom or right one only
            // while the size is still below the texture's.
            if (piece.borderTop && slot.y1 > 0)
                h += 1;
            if (piece.borderBottom && h < m_textureHeight)
                h += 1;
            if (piece.borderLeft && slot.x1 > 0)
                w += 1;
            if (piece.borderRight && w < m_textureWidth)
                w += 1;

            if (slot.width() == w && slot.height() == h) {
                if (!place(n, t)) {
                    restart = true;
                    break;
                }
            } else if (slot.width() >= w && slot.height() >= h) {
                // One cut trims one axis to size, so at most two passes bring the slot to exactly
                // w by h. The first half keeps the slot's corner, which leaves the border tests
                // above unchanged.
                if (!splitSlot(t, w, h)) {
                    restart = true;
                    break;
                }
                t = m_slots[t].first;
            } else {
                // The piece is cut to the slot's size, and the loop goes on with the first part.
                // Where cutting makes no headway because only the borders lack room, the node
                // limit makes splitPiece refuse, and packing starts over with one more texture.
                if (!splitPiece(n, slot.width(), slot.height())) {
                    restart = true;
                    break;
                }
                n = m_pieces[n].first;
            }
        }
        if (restart && !restartWithMoreTextures(width, height))
            return false;
    }
}

bool KSplicePacker::append(float x1, float y1, float x2, float y2, int32_t texture, float tx, float ty)
{
    if (m_spliceCount >= K_MAX_SPLICES)
        return false;
    m_splices[m_spliceCount++] = KSplice{x1, y1, x2, y2, texture, tx, ty};
    return true;
}

bool KSplicePacker::place(int32_t pieceIndex, int32_t slotIndex)
{
    Node& n = m_pieces[pieceIndex];
    Node& t = m_slots[slotIndex];
    // These repeat pack's tests for a left and top border, so the two must stay in step. Where
    // they hold, the piece begins one texel into the slot.
    const int32_t gl = (n.borderLeft && t.x1 > 0) ? 1 : 0;
    const int32_t gt = (n.borderTop && t.y1 > 0) ? 1 : 0;
    auto f = [](int32_t v) { return static_cast<float>(v); };

    // If the splice list is full, nothing has been marked as used yet and pack starts over.
    if (!append(f(n.x1), f(n.y1), f(n.x2), f(n.y2), t.texture, f(t.x1 + gl), f(t.y1 + gt)))
        return false;
    // Repeats the piece's first column just before it: for a piece starting at pixel 0 in a slot
    // at x 91, column 0 goes to texel 91 and the piece itself starts at 92.
    if (gl != 0)
        addBorder(KSplice{f(n.x1), f(n.y1), f(n.x1 + 1), f(n.y2), t.texture, f(t.x1), f(t.y1 + gt)}, false);
    if (gt != 0)
        addBorder(KSplice{f(n.x1), f(n.y1), f(n.x2), f(n.y1 + 1), t.texture, f(t.x1 + gl), f(t.y1)}, false);
    // The slot is the piece's size plus the borders pack() found room for:
    // a bottom or right border is copied wherever the slot holds one more
    // row or column than the piece (and its top or left border). Along the
    // picture's own bottom and right edges this repeats the last row and
    // column, as a picture on one texture gets them; where both are copied
    // the corner texel between them repeats the corner pixel too.
    const bool below = n.borderBottom && t.height() > gt + n.height();
    const bool beside = n.borderRight && t.width() > gl + n.width();
    const bool lastRow = n.y2 == m_sourceHeight;
    const bool lastColumn = n.x2 == m_sourceWidth;
    if (below)
        addBorder(KSplice{f(n.x1), f(n.y2 - 1), f(n.x2), f(n.y2), t.texture, f(t.x1 + gl), f(t.y2 - 1)}, lastRow);
    if (beside)
        addBorder(KSplice{f(n.x2 - 1), f(n.y1), f(n.x2), f(n.y2), t.texture, f(t.x2 - 1), f(t.y1 + gt)}, lastColumn);
    if (below && beside)
        addBorder(KSplice{f(n.x2 - 1), f(n.y2 - 1), f(n.x2), f(n.y2), t.texture, f(t.x2 - 1), f(t.y2 - 1)},
                  lastRow || lastColumn);
    t.used = true;
    n.used = true;
    return true;
}

void KSplicePacker::addBorder(const KSplice& border, bool outer)
{
    // Borders are optional, so one that finds the list full is dropped without failing the
    // packing.
    if (m_borderCount < kBorders)
        m_borders[m_borderCount++] = Border{border, outer};
}

void KSplicePacker::appendBorders()
{
    // Runs after all pieces are placed, so borders only take splices that are left over. Those on
    // the picture's own bottom and right edges go first, and the inner ones are the first to be
    // left out.
    for (const bool outer : {true, false})
        for (int32_t i = 0; i < m_borderCount; ++i) {
            const KSplice& b = m_borders[i].splice;
            if (m_borders[i].outer == outer && !append(b.x1, b.y1, b.x2, b.y2, b.texture, b.tx, b.ty))
                return;
        }
}

int32_t KSplicePacker::findLargestSlot() const
{
    int32_t best = -1;
    int32_t bestWidth = 0;
    int32_t bestHeight = 0;
    for (int32_t i = 0; i < m_slotCount; ++i) {
        const Node& node = m_slots[i];
        if (node.split || node.used)
            continue;
        // A slot replaces the best one only if it is at least as wide and as high, so this is not
        // a comparison of areas: after 100x50, a 60x200 slot is passed over. Among equal slots the
        // last wins.
        if (node.width() >= bestWidth && node.height() >= bestHeight) {
            best = i;
            bestWidth = node.width();
            bestHeight = node.height();
        }
    }
    return best;
}

bool KSplicePacker::addTexture()
{
    if (m_textureCount >= K_MAX_PICTURE_TEXTURES || m_slotCount >= kSlotNodes)
        return false;
    // The new texture enters as one open slot covering it whole, and later cuts hand its index on
    // to their halves.
    Node& slot = m_slots[m_slotCount];
    slot = Node{};
    slot.x2 = m_textureWidth;
    slot.y2 = m_textureHeight;
    slot.texture = m_textureCount;
    m_textures[m_textureCount] = Texture{true, m_slotCount};
    ++m_slotCount;
    ++m_textureCount;
    return true;
}

bool KSplicePacker::splitSlot(int32_t slotIndex, int32_t w, int32_t h)
{
    if (m_slots[slotIndex].split || m_slotCount + 2 > kSlotNodes)
        return false;
    Node& t = m_slots[slotIndex];
    // The spare room on each axis decides the cut: the larger one is split off in one part.
    // Cutting 90x301 out of 512x512 leaves 422 and 211, so the first half is 90 wide and full
    // height, and the second starts at 91, leaving one texel column unused between them.
    const int32_t dx = t.x2 - w - t.x1;
    const int32_t dy = t.y2 - h - t.y1;
    Node& first = m_slots[m_slotCount];
    Node& second = m_slots[m_slotCount + 1];
    first = Node{};
    second = Node{};
    first.texture = second.texture = t.texture;
    if (dx > dy) {
        first.x1 = t.x1, first.y1 = t.y1, first.x2 = t.x1 + w, first.y2 = t.y2;
        second.x1 = t.x1 + w + 1, second.y1 = t.y1, second.x2 = t.x2, second.y2 = t.y2;
    } else {
        first.x1 = t.x1, first.y1 = t.y1, first.x2 = t.x2, first.y2 = t.y1 + h;
        second.x1 = t.x1, second.y1 = t.y1 + h + 1, second.x2 = t.x2, second.y2 = t.y2;
    }
    t.split = true;
    t.first = m_slotCount;
    t.second = m_slotCount + 1;
    m_slotCount += 2;
    return true;
}

bool KSplicePacker::splitPiece(int32_t pieceIndex, int32_t w, int32_t h)
{
    if (m_pieces[pieceIndex].split || m_pieceCount + 2 > kPieceNodes)
        return false;
    Node& n = m_pieces[pieceIndex];
    // How far the piece sticks out of the slot on each axis, negative where it fits. A 600x300
    // piece against a 512x512 slot gives 88 and -212, so it is cut by width.
    const int32_t dx = n.x2 - w - n.x1;
    const int32_t dy = n.y2 - h - n.y1;
    Node& first = m_pieces[m_pieceCount];
    Node& second = m_pieces[m_pieceCount + 1];
    first = Node{};
    second = Node{};
    if (dx > dy) {
        first.x1 = n.x1, first.y1 = n.y1, first.x2 = n.x1 + w, first.y2 = n.y2;
        first.borderTop = n.borderTop, first.borderBottom = n.borderBottom, first.borderLeft = n.borderLeft;
        first.borderRight = true;
        // The second part starts one pixel early, at 511 in that example, and so repeats the first
        // part's last column. That column serves as its left border, which is why borderLeft is
        // cleared.
        second.x1 = n.x1 + w - 1, second.y1 = n.y1, second.x2 = n.x2, second.y2 = n.y2;
        second.borderTop = n.borderTop, second.borderBottom = n.borderBottom, second.borderRight = n.borderRight;
        second.borderLeft = false;
        // The shared column is given up when it would make the part wider than a texture: cutting
        // 1024 at 512 gives 511 to 1024, which is 513 wide, so the part starts at 512 instead.
        if (second.width() > m_textureWidth)
            second.x1 += 1;
    } else {
        first.x1 = n.x1, first.y1 = n.y1, first.x2 = n.x2, first.y2 = n.y1 + h;
        first.borderLeft = n.borderLeft, first.borderRight = n.borderRight, first.borderTop = n.borderTop;
        first.borderBottom = true;
        second.x1 = n.x1, second.y1 = n.y1 + h - 1, second.x2 = n.x2, second.y2 = n.y2;
        second.borderLeft = n.borderLeft, second.borderRight = n.borderRight, second.borderBottom = n.borderBottom;
        second.borderTop = false;
        if (second.height() > m_textureHeight)
            second.y1 += 1;
    }
    n.split = true;
    n.first = m_pieceCount;
    n.second = m_pieceCount + 1;
    m_pieceCount += 2;
    return true;
}

// Throws away all work and begins again with one texture more than the failed attempt had. Once 32
// are in use it refuses, which puts an end to the retries.
bool KSplicePacker::restartWithMoreTextures(int32_t width, int32_t height)
{
    int32_t inUse = 0;
    for (const Texture& t : m_textures)
        inUse += t.inUse ? 1 : 0;
    if (inUse >= K_MAX_PICTURE_TEXTURES)
        return false;
    reset();
    startPieces(width, height);
    for (int32_t i = 0; i < inUse + 1; ++i)
        addTexture();
    return true;
}

// --- drawing helpers ---------------------------------------------------------

float barycentricDeterminant(KClipPoint p0, KClipPoint p1, KClipPoint p2)
{
    // Twice the signed area of the triangle: (0,0), (4,0), (0,2) gives 8. Swapping two corners
    // changes the sign, and points on one line give 0.
    return p0.x * p1.y - p0.x * p2.y - p0.y * p1.x + p1.x * p2.y + p0.y * p2.x - p1.y * p2.x;
}

// Finds the weights of q in the triangle p0, p1, p2 and applies them to d0, d1, d2. det must be
// that triangle's determinant, with its corners in the same order, and not 0. In the triangle
// (0,0), (4,0), (0,2), the point (2,0) has weights 0.5, 0.5 and 0, so it maps halfway between d0
// and d1.
KClipPoint mapBarycentric(float det, KClipPoint p0, KClipPoint p1, KClipPoint p2, KClipPoint q, KClipPoint d0,
                          KClipPoint d1, KClipPoint d2)
{
    const float w0 = (p1.y * q.x - p2.y * q.x - p1.x * q.y + p1.x * p2.y + p2.x * q.y - p1.y * p2.x) / det;
    const float w1 = (p0.x * q.y - p0.x * p2.y - p0.y * q.x + p2.y * q.x + p0.y * p2.x - p2.x * q.y) / det;
    const float w2 = (p0.x * p1.y - p0.x * q.y - p0.y * p1.x + p1.x * q.y + p0.y * q.x - p1.y * q.x) / det;
    return KClipPoint{w0 * d0.x + w1 * d1.x + w2 * d2.x, w0 * d0.y + w1 * d1.y + w2 * d2.y};
}

namespace {

constexpr int32_t kStageTriangles = 64;

struct Tri {
    KClipPoint p[3];
};

// Half-plane: coordinate (0 = x, 1 = y) compared with a bound; keepAbove
// means points with coordinate >= bound are inside.
struct HalfPlane {
    int axis;
    float bound;
    bool keepAbove;
    bool inside(const KClipPoint& q) const
    {
        const float c = axis == 0 ? q.x : q.y;
        return keepAbove ? c >= bound : c <= bound;
    }
    // Called only for an edge with one end inside and the other outside, so the two coordinates
    // differ and the divisor is not 0. The bound itself is written to the result, so that
    // coordinate carries no rounding error.
    KClipPoint cross(const KClipPoint& a, const KClipPoint& b) const
    {
        if (axis == 1)  // horizontal line y = bound
            return KClipPoint{a.x + (b.x - a.x) * (bound - a.y) / (b.y - a.y), bound};
        return KClipPoint{bound, a.y + (b.y - a.y) * (bound - a.x) / (b.x - a.x)};
    }
};

// Cuts each triangle at one half-plane. A triangle with no corner inside yields nothing, and the
// others yield one or two that keep the order of their corners.
int32_t clipStage(const Tri* in, int32_t count, const HalfPlane& plane, Tri* out)
{
    int32_t produced = 0;
    auto emit = [&](KClipPoint a, KClipPoint b, KClipPoint c) {
        if (produced < kStageTriangles)
            out[produced++] = Tri{{a, b, c}};
    };
    for (int32_t t = 0; t < count; ++t) {
        const KClipPoint* p = in[t].p;
        bool inside[3] = {plane.inside(p[0]), plane.inside(p[1]), plane.inside(p[2])};
        const int insideCount = inside[0] + inside[1] + inside[2];
        if (insideCount == 3) {
            emit(p[0], p[1], p[2]);
        } else if (insideCount == 2) {
            // Rotate so the outside corner is o; a and b follow it in order.
            int o = !inside[0] ? 0 : (!inside[1] ? 1 : 2);
            const KClipPoint& a = p[(o + 1) % 3];
            const KClipPoint& b = p[(o + 2) % 3];
            KClipPoint ca = plane.cross(p[o], a);
            KClipPoint cb = plane.cross(b, p[o]);
            // What remains is the four-sided shape ca, a, b, cb, divided along the line from ca to
            // b.
            emit(ca, a, b);
            emit(ca, b, cb);
        } else if (insideCount == 1) {
            int i = inside[0] ? 0 : (inside[1] ? 1 : 2);
            const KClipPoint& a = p[(i + 1) % 3];
            const KClipPoint& b = p[(i + 2) % 3];
            emit(p[i], plane.cross(p[i], a), plane.cross(p[i], b));
        }
    }
    return produced;
}

}  // namespace

// Needs room in out for 16 triangles, or 48 points, and returns how many were written, 0 when
// nothing is left. Corners lying exactly on the rectangle's edge count as inside.
int32_t clipTriangleToRect(KClipPoint p0, KClipPoint p1, KClipPoint p2, float x1, float y1, float x2, float y2,
                           KClipPoint* out)
{
    Tri stages[2][kStageTriangles];
    stages[0][0] = Tri{{p0, p1, p2}};
    int32_t count = 1;
    const HalfPlane planes[4] = {{1, y1, true}, {1, y2, false}, {0, x1, true}, {0, x2, false}};
    int current = 0;
    // The two buffers swap roles after each plane. A cut at most doubles the count, so four planes
    // give at most 16. Clipping (0,0), (4,0), (0,4) to the range 0 to 2 on both axes gives two
    // triangles after the y2 plane and four after x2.
    for (const HalfPlane& plane : planes) {
        count = clipStage(stages[current], count, plane, stages[1 - current]);
        current = 1 - current;
    }
    count = std::min<int32_t>(count, 16);
    for (int32_t t = 0; t < count; ++t)
        for (int k = 0; k < 3; ++k)
            out[t * 3 + k] = stages[current][t].p[k];
    return count;
}
