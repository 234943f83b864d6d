#pragma once

// Cuts a picture larger than the device's largest texture into rectangular
// pieces placed on up to 32 textures. Pieces that meet inside the picture
// share one row or column of pixels, and a piece that does not reach its
// texture's edge gets a one-pixel border copied from its own edge beyond it,
// so filtered sampling near a seam, and along the picture's own edges, reads
// the right colours. The pieces' splices come first, then the borders', as
// many as the 32 splices leave room for: those along the picture's bottom
// and right edges before the ones at seams. One packer serves the process;
// pictures may be made on loader threads, so a lock covers each pack and the
// copy of its result.

#include <cstdint>

#include "engine/render/KSplice.h"
#include "engine/threads/KSysLock.h"

class KSplicePacker {
public:
    // Packs a width x height picture and copies the splices to `out` (room
    // for 32). Returns their count, or 0 when the picture fits one texture or
    // packing failed.
    static int32_t makeSplices(int32_t width, int32_t height, KSplice* out);

    // Device limits, set by the shell once the window exists (512 x 512 and
    // square textures by default).
    static void setMaxTextureSize(int32_t width, int32_t height);
    static void setNonSquareAllowed(bool allowed);

    // The size of every texture of the last pack.
    static int32_t lastTextureWidth();
    static int32_t lastTextureHeight();

private:
    struct Node {
        int32_t first = -1, second = -1;
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        int32_t texture = 0;
        bool used = false;
        bool borderTop = false, borderBottom = false, borderLeft = false, borderRight = false;
        bool split = false;
        int32_t width() const { return x2 - x1; }
        int32_t height() const { return y2 - y1; }
    };
    struct Texture {
        bool inUse = false;
        int32_t root = -1;
    };
    struct Border {
        KSplice splice;
        bool outer = false;
    };

    static constexpr int32_t kPieceNodes = 64;
    static constexpr int32_t kSlotNodes = 96;
    static constexpr int32_t kBorders = 5 * K_MAX_SPLICES;  // up to five a placed piece

    bool pack(int32_t width, int32_t height);
    int32_t findLargestSlot() const;
    bool addTexture();
    bool splitSlot(int32_t slot, int32_t w, int32_t h);
    bool splitPiece(int32_t piece, int32_t w, int32_t h);
    bool restartWithMoreTextures(int32_t width, int32_t height);
    void reset();
    void startPieces(int32_t width, int32_t height);
    bool place(int32_t piece, int32_t slot);
    bool append(float x1, float y1, float x2, float y2, int32_t texture, float tx, float ty);
    // Borders wait until every piece is placed; `outer` ones lie along the
    // picture's bottom or right edge.
    void addBorder(const KSplice& border, bool outer);
    void appendBorders();

    static KSplicePacker& instance();

    Node m_pieces[kPieceNodes];
    int32_t m_pieceCount = 0;
    Node m_slots[kSlotNodes];
    int32_t m_slotCount = 0;
    Texture m_textures[K_MAX_PICTURE_TEXTURES];
    int32_t m_textureCount = 0;
    KSplice m_splices[K_MAX_SPLICES];
    int32_t m_spliceCount = 0;
    Border m_borders[kBorders];
    int32_t m_borderCount = 0;
    int32_t m_sourceWidth = 0;
    int32_t m_sourceHeight = 0;
    int32_t m_textureWidth = 512;
    int32_t m_textureHeight = 512;
    int32_t m_maxTextureWidth = 512;
    int32_t m_maxTextureHeight = 512;
    bool m_nonSquare = false;
    KSysLock m_lock;
};

// Clips triangle p0 p1 p2 against the rectangle (points on its edges are
// inside), writing triangles of three points each to `out` (room for 16
// triangles). Returns their number.
struct KClipPoint {
    float x = 0.0f;
    float y = 0.0f;
};
int32_t clipTriangleToRect(KClipPoint p0, KClipPoint p1, KClipPoint p2, float x1, float y1, float x2, float y2,
                           KClipPoint* out);

// Twice the signed area of p0 p1 p2, the `det` of mapBarycentric.
float barycentricDeterminant(KClipPoint p0, KClipPoint p1, KClipPoint p2);

// Carries q from triangle p0 p1 p2 to triangle d0 d1 d2 by its barycentric
// weights. A degenerate source (det 0) gives non-finite points.
KClipPoint mapBarycentric(float det, KClipPoint p0, KClipPoint p1, KClipPoint p2, KClipPoint q, KClipPoint d0,
                          KClipPoint d1, KClipPoint d2);
