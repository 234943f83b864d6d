/*
 * Serialises particle-file records into one growing byte vector, in a single forward pass without
 * padding or later patching. Small helpers write numbers, strings, blobs and counted lists, and
 * the record methods call them in the exact order of the file. Emitters and layers call each
 * other, because a layer may hold sub-emitters. The version given at construction decides which
 * fields appear, so moving a line or changing a version test shifts every byte after it.
 */
#include "tools/pyrotool/PyroWriter.h"

#include <string>

namespace PyroTool {

using namespace PyroParticles;

namespace {

class Writer {
public:
    explicit Writer(int32_t version) : m_version(version) {}

    // The header carries the version that the rest is laid out by, so f.version must equal the one
    // given to the constructor; WritePyroFile passes the same record for both.
    void File(const PyroFileData& f)
    {
        Int(kPyroMagic);
        Int(f.version);
        Mesh(f.mesh);
        Count(f.shapes);
        for (const PyroShape& s : f.shapes)
            Shape(s);
        Count(f.emitters);
        for (const PyroEmitterRecord& e : f.emitters)
            Emitter(e);
        Int(f.trailerInt);
        Values(f.trailer);
    }

    std::vector<uint8_t> out;

private:
    void U32(uint32_t v)
    {
        // Lowest byte first whatever the machine's own byte order: 0x2F000 becomes 00 F0 02 00.
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Int(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Float(float v) { U32(FloatToValue(v)); }
    void Byte(uint8_t v) { out.push_back(v); }
    template <typename T>
    void Count(const std::vector<T>& list)
    {
        // Lists are preceded by a 32-bit element count, written even when it is 0.
        Int(static_cast<int32_t>(list.size()));
    }
    // Fixed-size arrays get no count, since their length is part of the format; changing N in a
    // record changes the file layout.
    template <std::size_t N>
    void Values(const std::array<PyroValue, N>& values)
    {
        for (PyroValue v : values)
            U32(v);
    }
    void String(const std::string& s)
    {
        const std::size_t n = s.size();
        // A length of 254 still fits the single byte, because 255 marks a longer form. A length of
        // 300 (0x12C) is written as 255, 0x2C, 0x01. 0xFFFF in the 16-bit field marks the 4-byte
        // form, so it can't serve as a length there.
        if (n < 255) {
            Byte(static_cast<uint8_t>(n));
        } else if (n <= 0xFFFD) {
            Byte(255);
            Byte(static_cast<uint8_t>(n));
            Byte(static_cast<uint8_t>(n >> 8));
        } else {
            Byte(255);
            Byte(0xFF);
            Byte(0xFF);
            Int(static_cast<int32_t>(n));
        }
        out.insert(out.end(), s.begin(), s.end());
    }
    // Unlike a string, a blob has a plain 4-byte length at any size.
    void Blob(const std::vector<uint8_t>& bytes)
    {
        Int(static_cast<int32_t>(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }

    void Curve(const PyroCurve& c)
    {
        Count(c.keys);
        for (const PyroKey& k : c.keys) {
            Float(k.time);
            Float(k.value);
            // The file's third and fourth are the memory's fourth and third.
            U32(k.extra[0]);
            U32(k.extra[1]);
            U32(k.extra[3]);
            U32(k.extra[2]);
            U32(k.extra[4]);
        }
        Int(c.smooth ? 1 : 0);
    }
    // Writes the curves first to last, both included and counted from 1, so 1 to 13 means elements
    // 0 to 12. The ranges in Emitter and Layer are split where other fields or version tests come
    // between curves.
    template <std::size_t N>
    void Curves(const std::array<PyroCurve, N>& curves, int first, int last)
    {
        for (int n = first; n <= last; ++n)
            Curve(curves[static_cast<std::size_t>(n - 1)]);
    }
    void Gradient(const PyroGradient& g)
    {
        Count(g.entries);
        for (const PyroGradientEntry& e : g.entries) {
            Float(e.position);
            for (float c : e.color)
                Float(c);
        }
        Float(g.repeat);
        Int(g.random ? 1 : 0);
    }

    // Writes four counted lists: bitmaps, materials, objects and nodes. They refer to one another
    // by id, and the ids are written as they stand, without a check that they exist.
    void Mesh(const PyroMeshBlock& m)
    {
        Count(m.bitmaps);
        for (const PyroMeshBitmap& b : m.bitmaps) {
            Int(b.id);
            String(b.name);
            Blob(b.image);
        }
        Count(m.materials);
        for (const PyroMaterial& mat : m.materials) {
            Values(mat.values);
            Int(mat.hasMap);
            // The flag itself is written in both cases, as it tells whether the map's values and
            // bitmap id follow.
            if (mat.hasMap) {
                Values(mat.map);
                Int(mat.mapBitmapId);
            }
            Int(mat.secondFlag);
        }
        Count(m.objects);
        for (const PyroMeshObject& o : m.objects) {
            Int(o.type);
            Int(o.id);
            String(o.name);
            Values(o.matrix);
            Count(o.mesh.vertices);
            for (const auto& v : o.mesh.vertices)
                Values(v);
            Count(o.mesh.normals);
            for (const auto& v : o.mesh.normals)
                Values(v);
            Count(o.mesh.groups);
            for (const PyroMeshGroup& g : o.mesh.groups) {
                Count(g.uvs);
                for (const auto& v : g.uvs)
                    Values(v);
                Count(g.faces);
                for (const auto& v : g.faces)
                    Values(v);
            }
            Int(o.materialId);
        }
        Count(m.nodes);
        for (const PyroMeshNode& n : m.nodes) {
            Int(n.id);
            Int(n.objectId);
            Values(n.values);
        }
    }

    void Shape(const PyroShape& s)
    {
        // Before 0x28000 the frame count comes ahead of the name. From 0x28000 on it follows the
        // flags, and an external file name takes its place when bit 0 is set.
        if (m_version < 0x28000)
            Count(s.frames);
        String(s.name);
        Int(s.id);
        if (m_version >= 0x28000) {
            Int(s.flags);
            if (s.flags & 1)
                String(s.externalFile);
            else
                Count(s.frames);
        }
        // Must match the choice above: frames follow only where their count was written. A 0x2F000
        // shape with flags 1 has a file name and no frames, while a 0x27000 shape writes its
        // frames whatever its flags hold.
        if (m_version < 0x28000 || !(s.flags & 1))
            for (const PyroShapeFrame& f : s.frames) {
                Blob(f.image);
                Values(f.values);
            }
        Values(s.values);
        Byte(s.byteFlags[0]);
        Byte(s.byteFlags[1]);
        if (m_version >= 0x25000)
            Byte(s.byteFlags[2]);
    }

    // The curves are not stored in one run: 18 to 20 come near the end, after the name and the
    // flags. Curve 14 exists only from 0x25000, which splits the first run.
    void Emitter(const PyroEmitterRecord& e)
    {
        Curves(e.curves, 1, 13);
        if (m_version >= 0x25000)
            Curve(e.Curve(14));
        Curves(e.curves, 15, 16);
        Values(e.values1);
        Curve(e.Curve(17));
        Count(e.layers);
        for (const PyroLayerRecord& l : e.layers)
            Layer(l);
        String(e.name);
        if (m_version >= 0x2F000)
            String(e.renderCommands);
        Values(e.values2);
        Int(e.flag1);
        U32(e.valueA);
        if (m_version >= 0x25000)
            U32(e.valueB);
        if (m_version >= 0x2D000)
            U32(e.valueC);
        Int(e.flags2[0]);
        Int(e.flags2[1]);
        U32(e.value3);
        Int(e.flags);
        Curves(e.curves, 18, 20);
        Values(e.values4);
    }

    // Follows the same scheme as Emitter, with the 44 curves spread over several runs between the
    // other fields.
    void Layer(const PyroLayerRecord& l)
    {
        Int(l.hasShape);
        // The shape id is present only when the flag before it is not zero; otherwise the name
        // follows directly.
        if (l.hasShape)
            Int(l.shapeId);
        String(l.name);
        if (m_version >= 0x2F000)
            String(l.renderCommands);
        Int(l.additive);
        Values(l.values1);
        if (m_version >= 0x2E000)
            U32(l.value2);
        Int(l.flagPair[0]);
        Int(l.flagPair[1]);
        Int(l.flags);
        Gradient(l.gradient);
        Curves(l.curves, 1, 16);
        // Curves 17 to 19 came with 0x26000 and curve 27 with 0x27000; an older file goes straight
        // from curve 16 to 20 and from 26 to the value after it.
        if (m_version >= 0x26000)
            Curves(l.curves, 17, 19);
        Curves(l.curves, 20, 26);
        if (m_version >= 0x27000)
            Curve(l.Curve(27));
        U32(l.value3);
        Int(l.flag3);
        Curves(l.curves, 28, 30);
        Count(l.subEmitters);
        // Sub-emitters are written as complete emitters with layers of their own, so the recursion
        // goes as deep as the records are nested.
        for (const PyroEmitterRecord& e : l.subEmitters)
            Emitter(e);
        Values(l.values4);
        Curves(l.curves, 31, 39);
        Count(l.nodes);
        for (const PyroLayerNode& n : l.nodes) {
            Int(n.nodeId);
            Int(n.weight);
            Int(n.extra);
            Int(n.flag);
        }
        Int(l.alphaSource);
        U32(l.value5);
        Curves(l.curves, 40, 42);
        // The flag and curves 43 and 44 belong together and appear as a block from 0x2C000 on.
        if (m_version >= 0x2C000) {
            Int(l.flag43);
            Curves(l.curves, 43, 44);
        }
        Values(l.values6);
    }

    int32_t m_version;
};

}  // namespace

// Does no checks and applies no version fix-ups of its own; values such as the halved width of old
// files must already be in the records.
std::vector<uint8_t> WritePyroFile(const PyroFileData& file)
{
    Writer w(file.version);
    w.File(file);
    // A member of a local object is not moved on return by itself; without std::move the whole
    // byte vector would be copied.
    return std::move(w.out);
}

}  // namespace PyroTool
