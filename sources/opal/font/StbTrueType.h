#pragma once

// The rasteriser as this project configures it; include it instead of
// stb_truetype.h. Outline coordinates are kept in 32 bits so composite-glyph
// transforms of malformed fonts cannot overflow them (nesting is limited by
// CheckTrueTypeBytes).

#define stbtt_vertex_type int
typedef struct {
    stbtt_vertex_type x, y, cx, cy, cx1, cy1;
    unsigned char type, padding;
} stbtt_vertex;
#define stbtt_vertex stbtt_vertex
#include "stb_truetype.h"
