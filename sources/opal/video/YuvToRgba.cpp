#include "sources/opal/video/YuvToRgba.h"

#include <algorithm>
#include <cstddef>

namespace {

inline uint32_t Clamp255(int value)
{
    return static_cast<uint32_t>(std::clamp(value, 0, 255));
}

}  // namespace

void ConvertPictureToRgba(const th_ycbcr_buffer planes, const th_info& info, uint32_t* out)
{
    const int width = static_cast<int>(info.pic_width);
    const int height = static_cast<int>(info.pic_height);
    const int left = static_cast<int>(info.pic_x);
    const int xShift = (info.pixel_fmt & 1) ? 0 : 1;
    const int yShift = (info.pixel_fmt & 2) ? 0 : 1;
    for (int i = 0; i < height; ++i) {
        const int y = i + static_cast<int>(info.pic_y);
        const unsigned char* luma = planes[0].data + static_cast<std::ptrdiff_t>(y) * planes[0].stride + left;
        const std::ptrdiff_t chromaRow = static_cast<std::ptrdiff_t>(y >> yShift);
        const unsigned char* cb = planes[1].data + chromaRow * planes[1].stride;
        const unsigned char* cr = planes[2].data + chromaRow * planes[2].stride;
        for (int x = 0; x < width; ++x) {
            const int cx = (x + left) >> xShift;
            const int C = 298 * (std::max<int>(luma[x], 16) - 16);
            const int D = cb[cx] - 128;
            const int E = cr[cx] - 128;
            const uint32_t r = Clamp255((C + 409 * E + 128) >> 8);
            const uint32_t g = Clamp255((C - 100 * D - 208 * E - 128) >> 8);
            const uint32_t b = Clamp255((C + 512 * D + 128) >> 8);
            *out++ = r | (g << 8) | (b << 16) | 0xFF000000u;
        }
    }
}
