// Structural checks of TrueType/OpenType bytes before the rasteriser reads
// them. The rasteriser trusts table offsets, glyph locations and composite
// glyphs; every offset it derives from the file is checked here to lie
// inside the file, and composite glyphs may nest only a few levels deep.
// Reads that run on from a checked offset (glyph contours, cmap arrays) stay
// within the zero padding the loader appends to the bytes.

#include <cstdint>
#include <cstring>

#include "sources/opal/font/FontLoader.h"

namespace Opal {

namespace {

struct Reader {
    const unsigned char* data;
    std::size_t size;

    bool Has(uint64_t offset, uint64_t length) const { return offset <= size && length <= size - offset; }
    uint16_t U16(uint64_t o) const { return static_cast<uint16_t>(data[o] << 8 | data[o + 1]); }
    int16_t S16(uint64_t o) const { return static_cast<int16_t>(U16(o)); }
    uint32_t U32(uint64_t o) const
    {
        return static_cast<uint32_t>(data[o]) << 24 | static_cast<uint32_t>(data[o + 1]) << 16 |
               static_cast<uint32_t>(data[o + 2]) << 8 | data[o + 3];
    }
};

struct Table {
    uint32_t offset = 0;
    uint32_t length = 0;
    bool present = false;
};

constexpr int kMaxCompositeDepth = 4;
constexpr int kMaxComponentVisits = 4096;

struct GlyphCheck {
    const Reader& r;
    Table loca;
    Table glyf;
    int locaFormat = 0;
    uint32_t numGlyphs = 0;
    int visits = 0;

    bool Offset(uint32_t glyph, uint32_t& start, uint32_t& end) const
    {
        if (locaFormat == 0) {
            start = static_cast<uint32_t>(r.U16(loca.offset + glyph * 2u)) * 2u;
            end = static_cast<uint32_t>(r.U16(loca.offset + glyph * 2u + 2u)) * 2u;
        } else {
            start = r.U32(loca.offset + glyph * 4u);
            end = r.U32(loca.offset + glyph * 4u + 4u);
        }
        return true;
    }

    bool Check(uint32_t glyph, int depth)
    {
        if (glyph >= numGlyphs)
            return true;  // the rasteriser treats it as empty
        if (depth > kMaxCompositeDepth || ++visits > kMaxComponentVisits)
            return false;
        uint32_t start = 0;
        uint32_t end = 0;
        Offset(glyph, start, end);
        if (start == end)
            return true;
        if (start > glyf.length || end > glyf.length)
            return false;
        const uint64_t at = static_cast<uint64_t>(glyf.offset) + start;
        if (!r.Has(at, 10))
            return false;
        if (r.S16(at) >= 0)
            return true;
        // Composite: walk the components as the rasteriser does.
        uint64_t comp = at + 10;
        for (;;) {
            if (!r.Has(comp, 4))
                return false;
            const uint16_t flags = r.U16(comp);
            const uint16_t child = r.U16(comp + 2);
            comp += 4;
            if ((flags & 2) == 0)
                return false;  // point matching is not supported
            comp += (flags & 1) != 0 ? 4 : 2;
            if ((flags & (1 << 3)) != 0)
                comp += 2;
            else if ((flags & (1 << 6)) != 0)
                comp += 4;
            else if ((flags & (1 << 7)) != 0)
                comp += 8;
            if (!r.Has(comp, 0))
                return false;
            if (!Check(child, depth + 1))
                return false;
            if ((flags & (1 << 5)) == 0)
                break;
        }
        return true;
    }
};

}  // namespace

bool CheckTrueTypeBytes(const unsigned char* bytes, std::size_t size)
{
    if (bytes == nullptr || size < 12 || size > kMaxFontFileBytes)
        return false;
    const Reader r{bytes, size};
    const uint32_t tag = r.U32(0);
    const bool trueType = tag == 0x00010000u || tag == 0x74727565u /* true */;
    // Outlines in CFF form are refused: the rasteriser reads them without
    // knowing where the table ends.
    const bool cff = false;
    if (!trueType && !cff)
        return false;
    const uint16_t numTables = r.U16(4);
    if (numTables == 0 || !r.Has(12, static_cast<uint64_t>(numTables) * 16))
        return false;

    Table cmap, head, hhea, hmtx, maxp, loca, glyf, cffTable;
    for (uint16_t i = 0; i < numTables; ++i) {
        const uint64_t rec = 12 + static_cast<uint64_t>(i) * 16;
        Table t{r.U32(rec + 8), r.U32(rec + 12), true};
        if (!r.Has(t.offset, t.length))
            return false;
        const unsigned char* name = bytes + rec;
        if (std::memcmp(name, "cmap", 4) == 0)
            cmap = t;
        else if (std::memcmp(name, "head", 4) == 0)
            head = t;
        else if (std::memcmp(name, "hhea", 4) == 0)
            hhea = t;
        else if (std::memcmp(name, "hmtx", 4) == 0)
            hmtx = t;
        else if (std::memcmp(name, "maxp", 4) == 0)
            maxp = t;
        else if (std::memcmp(name, "loca", 4) == 0)
            loca = t;
        else if (std::memcmp(name, "glyf", 4) == 0)
            glyf = t;
        else if (std::memcmp(name, "CFF ", 4) == 0)
            cffTable = t;
    }
    if (!cmap.present || !head.present || !hhea.present || !hmtx.present || !maxp.present)
        return false;
    if (head.length < 54 || hhea.length < 36 || maxp.length < 6 || cmap.length < 4)
        return false;
    const uint16_t unitsPerEm = r.U16(head.offset + 18);
    if (unitsPerEm < 16 || unitsPerEm > 16384)
        return false;
    const uint32_t numGlyphs = r.U16(maxp.offset + 4);
    if (numGlyphs == 0)
        return false;

    // Horizontal metrics: long records, then left side bearings.
    const uint32_t numLong = r.U16(hhea.offset + 34);
    if (numLong == 0 || numLong > numGlyphs)
        return false;
    if (static_cast<uint64_t>(numLong) * 4 + static_cast<uint64_t>(numGlyphs - numLong) * 2 > hmtx.length)
        return false;

    // Character map: the encoding records and every subtable they point to.
    const uint16_t encodings = r.U16(cmap.offset + 2);
    if (static_cast<uint64_t>(encodings) * 8 + 4 > cmap.length)
        return false;
    for (uint16_t i = 0; i < encodings; ++i) {
        const uint32_t sub = r.U32(cmap.offset + 4 + static_cast<uint64_t>(i) * 8 + 4);
        if (static_cast<uint64_t>(sub) + 14 > cmap.length)
            return false;
        const uint64_t at = static_cast<uint64_t>(cmap.offset) + sub;
        const uint16_t format = r.U16(at);
        if (format == 4) {
            const uint64_t segCount = r.U16(at + 6) / 2u;
            if (at + 16 + segCount * 8 > static_cast<uint64_t>(cmap.offset) + cmap.length)
                return false;
        } else if (format == 12 || format == 13) {
            if (!r.Has(at, 16))
                return false;
            const uint64_t groups = r.U32(at + 12);
            if (groups > (1u << 20) || !r.Has(at + 16, groups * 12))
                return false;
        } else if (format == 6) {
            if (!r.Has(at, 10) || !r.Has(at + 10, static_cast<uint64_t>(r.U16(at + 8)) * 2))
                return false;
        } else if (format == 0) {
            if (!r.Has(at, 6 + 256))
                return false;
        }
    }

    if (trueType) {
        if (!loca.present || !glyf.present)
            return false;
        const int16_t locaFormat = r.S16(head.offset + 50);
        if (locaFormat != 0 && locaFormat != 1)
            return false;
        const uint64_t entry = locaFormat == 0 ? 2 : 4;
        if ((static_cast<uint64_t>(numGlyphs) + 1) * entry > loca.length)
            return false;
        GlyphCheck check{r, loca, glyf, locaFormat, numGlyphs};
        for (uint32_t g = 0; g < numGlyphs; ++g) {
            check.visits = 0;
            if (!check.Check(g, 0))
                return false;
        }
    } else if (!cffTable.present) {
        return false;
    }
    return true;
}

}  // namespace Opal
