// Structural checks of TrueType/OpenType bytes before the rasteriser reads
// them. The rasteriser trusts table offsets, glyph locations, point counts
// and composite glyphs; every offset it derives from the file is checked here
// to lie inside the file, every count inside a glyph (contours, instructions,
// points with their flags and coordinates, components) is checked against
// the bytes the glyph has, and composite glyphs may nest only a few levels
// deep. Reads that run on from a checked offset (cmap arrays) stay within the
// zero padding the loader appends to the bytes.

#include <cstdint>
#include <cstring>
#include <unordered_set>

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
// Flag bytes walked over the whole font: glyphs may share their bytes, so the
// walk is bounded apart from the file size (a large real font needs a few
// million).
constexpr uint64_t kMaxFlagSteps = uint64_t(1) << 26;

struct GlyphCheck {
    const Reader& r;
    Table loca;
    Table glyf;
    int locaFormat = 0;
    uint32_t numGlyphs = 0;
    int visits = 0;
    const char* why = nullptr;
    uint64_t flagSteps = 0;
    // Simple glyphs already found whole, by (start << 32 | end).
    std::unordered_set<uint64_t> whole;

    bool Refuse(const char* reason)
    {
        why = reason;
        return false;
    }

    // A simple glyph at `at` with `numberOfContours` contours whose bytes end
    // at `limit`: the contour ends, the instructions, the flags and the
    // coordinates the flags ask for all lie before `limit`.
    bool SimpleFits(uint64_t at, uint64_t contours, uint64_t limit)
    {
        uint64_t p = at + 10;
        if (contours * 2 + 2 > limit - p)
            return Refuse("contour ends past the end of a glyph");
        const uint64_t points = static_cast<uint64_t>(r.U16(p + 2 * (contours - 1))) + 1;
        const uint64_t instructions = r.U16(p + 2 * contours);
        p += contours * 2 + 2;
        if (instructions > limit - p)
            return Refuse("instructions past the end of a glyph");
        p += instructions;
        uint64_t coordinateBytes = 0;
        for (uint64_t i = 0; i < points;) {
            if (p >= limit)
                return Refuse("point flags past the end of a glyph");
            if (++flagSteps > kMaxFlagSteps)
                return Refuse("too many points in all glyphs");
            const unsigned flag = r.data[p++];
            uint64_t repeat = 1;
            if ((flag & 8) != 0) {
                if (p >= limit)
                    return Refuse("point flags past the end of a glyph");
                repeat += r.data[p++];
            }
            if (repeat > points - i)
                repeat = points - i;
            const uint64_t xBytes = (flag & 2) != 0 ? 1 : (flag & 16) != 0 ? 0 : 2;
            const uint64_t yBytes = (flag & 4) != 0 ? 1 : (flag & 32) != 0 ? 0 : 2;
            coordinateBytes += repeat * (xBytes + yBytes);
            i += repeat;
        }
        if (coordinateBytes > limit - p)
            return Refuse("point coordinates past the end of a glyph");
        return true;
    }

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
        if (depth > kMaxCompositeDepth)
            return Refuse("composite glyphs nested too deeply");
        if (++visits > kMaxComponentVisits)
            return Refuse("composite glyphs with too many components");
        uint32_t start = 0;
        uint32_t end = 0;
        Offset(glyph, start, end);
        if (start == end)
            return true;
        if (start > glyf.length || end > glyf.length)
            return Refuse("glyph location past the glyph table");
        if (start > end)
            return Refuse("glyph locations out of order");
        const uint64_t at = static_cast<uint64_t>(glyf.offset) + start;
        const uint64_t limit = static_cast<uint64_t>(glyf.offset) + end;
        if (limit - at < 10)
            return Refuse("glyph shorter than its header");
        const int16_t contours = r.S16(at);
        if (contours >= 0) {
            const uint64_t key = static_cast<uint64_t>(start) << 32 | end;
            if (contours == 0 || whole.count(key) != 0)
                return true;
            if (!SimpleFits(at, static_cast<uint64_t>(contours), limit))
                return false;
            whole.insert(key);
            return true;
        }
        // Composite: walk the components as the rasteriser does.
        uint64_t comp = at + 10;
        for (;;) {
            if (limit - comp < 4)
                return Refuse("glyph components past the end of a glyph");
            const uint16_t flags = r.U16(comp);
            const uint16_t child = r.U16(comp + 2);
            comp += 4;
            if ((flags & 2) == 0)
                return Refuse("point-matched glyph components");  // not supported by the rasteriser
            comp += (flags & 1) != 0 ? 4 : 2;
            if ((flags & (1 << 3)) != 0)
                comp += 2;
            else if ((flags & (1 << 6)) != 0)
                comp += 4;
            else if ((flags & (1 << 7)) != 0)
                comp += 8;
            if (comp > limit)
                return Refuse("glyph components past the end of a glyph");
            if (!Check(child, depth + 1))
                return false;
            if ((flags & (1 << 5)) == 0)
                break;
        }
        return true;
    }
};

}  // namespace

namespace {

// Why the bytes cannot be given to the rasteriser, or null when they can.
const char* TrueTypeRefusal(const unsigned char* bytes, std::size_t size)
{
    if (bytes == nullptr || size < 12)
        return "too short for a font";
    if (size > kMaxFontFileBytes)
        return "file too large";
    const Reader r{bytes, size};
    const uint32_t tag = r.U32(0);
    const bool trueType = tag == 0x00010000u || tag == 0x74727565u /* true */;
    // Outlines in CFF form are refused: the rasteriser reads them without
    // knowing where the table ends.
    const bool cff = false;
    if (!trueType && !cff)
        return "not TrueType outlines";
    const uint16_t numTables = r.U16(4);
    if (numTables == 0 || !r.Has(12, static_cast<uint64_t>(numTables) * 16))
        return "table directory past the end of the file";

    Table cmap, head, hhea, hmtx, maxp, loca, glyf, cffTable;
    for (uint16_t i = 0; i < numTables; ++i) {
        const uint64_t rec = 12 + static_cast<uint64_t>(i) * 16;
        Table t{r.U32(rec + 8), r.U32(rec + 12), true};
        if (!r.Has(t.offset, t.length))
            return "table past the end of the file";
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
        return "a required table is missing";
    if (head.length < 54 || hhea.length < 36 || maxp.length < 6 || cmap.length < 4)
        return "a required table is too short";
    const uint16_t unitsPerEm = r.U16(head.offset + 18);
    if (unitsPerEm < 16 || unitsPerEm > 16384)
        return "units per em out of range";
    const uint32_t numGlyphs = r.U16(maxp.offset + 4);
    if (numGlyphs == 0)
        return "no glyphs";

    // Horizontal metrics: long records, then left side bearings.
    const uint32_t numLong = r.U16(hhea.offset + 34);
    if (numLong == 0 || numLong > numGlyphs)
        return "horizontal metrics count out of range";
    if (static_cast<uint64_t>(numLong) * 4 + static_cast<uint64_t>(numGlyphs - numLong) * 2 > hmtx.length)
        return "horizontal metrics past the end of their table";

    // Character map: the encoding records and every subtable they point to.
    const uint16_t encodings = r.U16(cmap.offset + 2);
    if (static_cast<uint64_t>(encodings) * 8 + 4 > cmap.length)
        return "character map records past the end of their table";
    for (uint16_t i = 0; i < encodings; ++i) {
        const uint32_t sub = r.U32(cmap.offset + 4 + static_cast<uint64_t>(i) * 8 + 4);
        if (static_cast<uint64_t>(sub) + 14 > cmap.length)
            return "character map past the end of its table";
        const uint64_t at = static_cast<uint64_t>(cmap.offset) + sub;
        const uint16_t format = r.U16(at);
        if (format == 4) {
            const uint64_t segCount = r.U16(at + 6) / 2u;
            if (at + 16 + segCount * 8 > static_cast<uint64_t>(cmap.offset) + cmap.length)
                return "character map past the end of its table";
        } else if (format == 12 || format == 13) {
            if (!r.Has(at, 16))
                return "character map past the end of the file";
            const uint64_t groups = r.U32(at + 12);
            if (groups > (1u << 20) || !r.Has(at + 16, groups * 12))
                return "character map past the end of the file";
        } else if (format == 6) {
            if (!r.Has(at, 10) || !r.Has(at + 10, static_cast<uint64_t>(r.U16(at + 8)) * 2))
                return "character map past the end of the file";
        } else if (format == 0) {
            if (!r.Has(at, 6 + 256))
                return "character map past the end of the file";
        }
    }

    if (trueType) {
        if (!loca.present || !glyf.present)
            return "glyph tables missing";
        const int16_t locaFormat = r.S16(head.offset + 50);
        if (locaFormat != 0 && locaFormat != 1)
            return "unknown glyph location format";
        const uint64_t entry = locaFormat == 0 ? 2 : 4;
        if ((static_cast<uint64_t>(numGlyphs) + 1) * entry > loca.length)
            return "glyph locations past the end of their table";
        GlyphCheck check{r, loca, glyf, locaFormat, numGlyphs, 0, nullptr, 0, {}};
        for (uint32_t g = 0; g < numGlyphs; ++g) {
            check.visits = 0;
            if (!check.Check(g, 0))
                return check.why;
        }
    } else if (!cffTable.present) {
        return "outline table missing";
    }
    return nullptr;
}

}  // namespace

bool CheckTrueTypeBytes(const unsigned char* bytes, std::size_t size, const char** why)
{
    const char* refusal = TrueTypeRefusal(bytes, size);
    if (why != nullptr)
        *why = refusal;
    return refusal == nullptr;
}

}  // namespace Opal
