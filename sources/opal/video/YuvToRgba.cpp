#include "sources/opal/video/YuvToRgba.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

inline uint32_t Clamp255(int value)
{
    return static_cast<uint32_t>(std::min(std::max(value, 0), 255));
}

// One row: luma and the row's chroma already spread to one sample per pixel,
// so the loop has no indexing of its own and the compiler can vectorise it;
// a second copy for processors with AVX2 is chosen when the program loads.
#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void ConvertRow(const unsigned char* luma, const unsigned char* cb, const unsigned char* cr, int width, uint32_t* out)
{
    for (int x = 0; x < width; ++x) {
        const int C = 298 * (std::max<int>(luma[x], 16) - 16);
        const int D = cb[x] - 128;
        const int E = cr[x] - 128;
        const uint32_t r = Clamp255((C + 409 * E + 128) >> 8);
        const uint32_t g = Clamp255((C - 100 * D - 208 * E - 128) >> 8);
        const uint32_t b = Clamp255((C + 512 * D + 128) >> 8);
        out[x] = r | (g << 8) | (b << 16) | 0xFF000000u;
    }
}

// Half-width chroma starting at an even pixel: every sample serves two
// neighbouring pixels. Written pairwise so that the compiler can vectorise it.
void SpreadHalfRow(const unsigned char* half, int width, unsigned char* out)
{
    const int pairs = width / 2;
    for (int k = 0; k < pairs; ++k) {
        out[2 * k] = half[k];
        out[2 * k + 1] = half[k];
    }
    if (width & 1)
        out[width - 1] = half[pairs];
}

}  // namespace

void ConvertPictureToRgba(const th_ycbcr_buffer planes, const th_info& info, uint32_t* out)
{
    const int width = static_cast<int>(info.pic_width);
    const int height = static_cast<int>(info.pic_height);
    const int left = static_cast<int>(info.pic_x);
    const int xShift = (info.pixel_fmt & 1) ? 0 : 1;
    const int yShift = (info.pixel_fmt & 2) ? 0 : 1;
    // Chroma of the current row, one sample per pixel (reused while the
    // chroma row stays the same).
    thread_local std::vector<unsigned char> spread;
    spread.resize(static_cast<std::size_t>(width) * 2);
    unsigned char* cbRow = spread.data();
    unsigned char* crRow = spread.data() + width;
    std::ptrdiff_t spreadRow = -1;
    for (int i = 0; i < height; ++i) {
        const int y = i + static_cast<int>(info.pic_y);
        const unsigned char* luma = planes[0].data + static_cast<std::ptrdiff_t>(y) * planes[0].stride + left;
        const std::ptrdiff_t chromaRow = static_cast<std::ptrdiff_t>(y >> yShift);
        if (chromaRow != spreadRow) {
            const unsigned char* cb = planes[1].data + chromaRow * planes[1].stride;
            const unsigned char* cr = planes[2].data + chromaRow * planes[2].stride;
            if (xShift == 1 && (left & 1) == 0) {
                SpreadHalfRow(cb + (left >> 1), width, cbRow);
                SpreadHalfRow(cr + (left >> 1), width, crRow);
            } else {
                for (int x = 0; x < width; ++x) {
                    const int cx = (x + left) >> xShift;
                    cbRow[x] = cb[cx];
                    crRow[x] = cr[cx];
                }
            }
            spreadRow = chromaRow;
        }
        ConvertRow(luma, cbRow, crRow, width, out);
        out += width;
    }
}

void ConvertLumaToAlpha(const th_ycbcr_buffer planes, const th_info& info, const uint32_t* table, uint32_t* out)
{
    const int width = static_cast<int>(info.pic_width);
    const int height = static_cast<int>(info.pic_height);
    for (int i = 0; i < height; ++i) {
        const unsigned char* luma = planes[0].data +
                                    static_cast<std::ptrdiff_t>(i + static_cast<int>(info.pic_y)) * planes[0].stride +
                                    static_cast<int>(info.pic_x);
        for (int x = 0; x < width; ++x)
            out[x] = table[std::clamp<int>(luma[x], 16, 235)];
        out += width;
    }
}
