#pragma once

// The picture of a decoded Theora frame as 32-bit RGBA pixels (bytes R, G,
// B, A in memory, A = 255): studio-range BT.601 in integer arithmetic, C =
// max(Y, 16) - 16, D = U - 128, E = V - 128, R = (298C + 409E + 128) >> 8,
// G = (298C - 100D - 208E - 128) >> 8, B = (298C + 512D + 128) >> 8, each
// clamped to 0..255. Chroma is addressed by the planes' own subsampling, so
// 4:2:0, 4:2:2 and 4:4:4 streams all convert correctly.

#include <theora/codec.h>

#include <cstdint>

// Writes pic_width x pic_height pixels, rows without gaps, from the picture
// region (pic_x, pic_y) of the frame.
void ConvertPictureToRgba(const th_ycbcr_buffer planes, const th_info& info, uint32_t* out);

// The same picture region as alpha only: each pixel is table[luma clamped to
// 16..235], the table holding alpha in bits 24-31 and colour bytes 0.
void ConvertLumaToAlpha(const th_ycbcr_buffer planes, const th_info& info, const uint32_t* table, uint32_t* out);
