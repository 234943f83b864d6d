/*
 * Turns the bytes of a particle library into a PyroFileData, or throws CPyroException at the first
 * thing that does not fit. The stream is drained into memory first, then one forward pass fills
 * the records in file order, with no seeking back. The version read at the start decides which
 * fields are present and how absent ones are filled. Values are adjusted on the way: some curves
 * are replaced or shortened, one layer flag may be inverted, and shapes that no layer uses are
 * removed at the end.
 */
#include "platform/particles/PyroFileReader.h"

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

#include "platform/particles/PyroException.h"

namespace PyroParticles {

namespace {

// The fewest bytes one record of each kind takes; counts are checked against
// them before any record is read.
constexpr int64_t kKeyBytes = 28;
constexpr int64_t kGradientEntryBytes = 20;
constexpr int64_t kCurveBytes = 8;  // count and smooth flag
// An id (4), an empty name (1) and an empty image (4).
constexpr int64_t kMeshBitmapBytes = 9;
// 14 values, hasMap and secondFlag: 16 fields of 4 bytes. The map fields are left out because they
// are optional.
constexpr int64_t kMaterialBytes = 64;
// Type and id (8), empty name (1), matrix (48), three empty lists (12), material id (4).
constexpr int64_t kMeshObjectBytes = 73;
constexpr int64_t kMeshNodeBytes = 20;
constexpr int64_t kMeshGroupBytes = 8;
// Sized for the oldest layout: frame count 4, name 1, id 4, two values 8, two byte flags 2. A
// higher figure could refuse valid old files.
constexpr int64_t kShapeBytes = 19;
constexpr int64_t kFrameBytes = 12;
// A lower bound, not the exact size: even the oldest emitter stores 19 curves. A new minimum must
// never exceed what the oldest version writes.
constexpr int64_t kEmitterBytes = 16 * kCurveBytes;
constexpr int64_t kLayerBytes = 26 * kCurveBytes;
constexpr int64_t kLayerNodeBytes = 16;
constexpr int kMaxEmitterNesting = 16;

// Curves of a layer that are reduced to their first key when they hold two
// keys of one value.
constexpr int kReducedLayerCurves[] = {13, 14, 15, 16, 19, 21, 25, 26, 30, 37, 38, 42};

// A cursor over a buffer it does not own, which must outlive it. Use one Reader per file, since
// position, version and depth are not reset.
class Reader {
public:
    Reader(const uint8_t* data, std::size_t size) : m_data(data), m_size(static_cast<int64_t>(size)) {}

    PyroFileData ReadFile()
    {
        PyroFileData file;
        if (ReadInt() != kPyroMagic)
            throw CPyroException(PyroErrors::kBadId);
        file.version = ReadInt();
        if (file.version < kMinVersion)
            throw CPyroException(PyroErrors::kOldVersion);
        if (file.version > kMaxVersion)
            throw CPyroException(PyroErrors::kNewVersion);
        // Must be set before any block is read, because the shape, emitter and layer readers
        // branch on it.
        m_version = file.version;
        ReadMeshBlock(file.mesh);
        ReadList(file.shapes, kShapeBytes, [&](PyroShape& s) { ReadShape(s); });
        ReadList(file.emitters, kEmitterBytes, [&](PyroEmitterRecord& e) {
            ReadEmitter(e);
            // Done after ReadEmitter because flags is stored behind the layers. Only top-level
            // emitters are tested; InvertLayerFlag reaches the nested ones itself, so none is
            // inverted twice.
            if (m_version < 0x2B000 && (e.flags & 1))
                InvertLayerFlag(e);
        });
        file.trailerInt = ReadInt();
        for (PyroValue& v : file.trailer)
            v = ReadValue();
        DropUnusedShapes(file);
        // Bytes left over after the trailer mean the layout was misread or the file is damaged, so
        // the whole file is refused.
        if (m_pos != m_size)
            throw CPyroException(PyroErrors::kCorrupted);
        return file;
    }

private:
    int64_t Left() const { return m_size - m_pos; }

    // Throws the short-read text when fewer than n bytes are left.
    void Need(int64_t n)
    {
        // With 5 bytes left, Need(12) reports 12 wanted and 5 read. The wanted number is clamped
        // because the text prints an int.
        if (n > Left()) {
            const int64_t got = Left();
            m_pos = m_size;
            throw CPyroException::Format(PyroErrors::kShortRead, static_cast<int>(std::min<int64_t>(n, INT_MAX)),
                                         static_cast<int>(got));
        }
    }

    void ReadBytes(void* out, int64_t n)
    {
        Need(n);
        std::copy_n(m_data + m_pos, n, static_cast<uint8_t*>(out));
        m_pos += n;
    }

    uint32_t ReadU32()
    {
        Need(4);
        const uint8_t* p = m_data + m_pos;
        m_pos += 4;
        // Built byte by byte, so the result does not depend on the host's byte order: 50 59 52 4F
        // gives 0x4F525950. The casts keep the shift by 24 out of signed arithmetic.
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    int32_t ReadInt() { return static_cast<int32_t>(ReadU32()); }
    PyroValue ReadValue() { return ReadU32(); }
    float ReadFloat() { return ValueToFloat(ReadU32()); }
    uint8_t ReadByte()
    {
        Need(1);
        return m_data[m_pos++];
    }
    uint16_t ReadU16()
    {
        Need(2);
        const uint8_t* p = m_data + m_pos;
        m_pos += 2;
        return static_cast<uint16_t>(p[0] | p[1] << 8);
    }

    // A length that must fit in what is left; refused before it is used.
    int64_t CheckLength(int64_t length)
    {
        if (length < 0)
            throw CPyroException(PyroErrors::kCorrupted);
        Need(length);
        return length;
    }

    std::string ReadString()
    {
        // The length takes 1, 3 or 7 bytes. 0 to 254 is the length itself; 255 means a 16-bit
        // length follows, and 0xFFFE or 0xFFFF there means a 32-bit one follows that. For example,
        // FF 2C 01 announces 300 characters.
        int64_t length = ReadByte();
        if (length == 255) {
            length = ReadU16();
            if (length > 0xFFFD)
                length = ReadInt();
        }
        CheckLength(length);
        std::string text(reinterpret_cast<const char*>(m_data + m_pos), static_cast<std::size_t>(length));
        m_pos += length;
        return text;
    }

    std::vector<uint8_t> ReadBlob()
    {
        const int64_t length = CheckLength(ReadInt());
        std::vector<uint8_t> bytes(m_data + m_pos, m_data + m_pos + length);
        m_pos += length;
        return bytes;
    }

    // An int count whose records take at least minBytes each.
    std::size_t ReadCount(int64_t minBytes)
    {
        const int64_t count = ReadInt();
        if (count < 0)
            throw CPyroException(PyroErrors::kCorrupted);
        // The product is 64-bit and cannot overflow. A count of 1000 emitters needs 128000 bytes
        // left, so an absurd count is refused before ReadList resizes anything.
        Need(count * minBytes);
        return static_cast<std::size_t>(count);
    }

    template <typename T, typename F>
    void ReadList(std::vector<T>& out, int64_t minBytes, F readOne)
    {
        const std::size_t count = ReadCount(minBytes);
        out.resize(count);
        for (T& item : out)
            readOne(item);
    }

    template <std::size_t N>
    void ReadValues(std::array<PyroValue, N>& out)
    {
        for (PyroValue& v : out)
            v = ReadValue();
    }

    // ---- curves and gradients

    PyroCurve ReadCurve()
    {
        PyroCurve curve;
        ReadList(curve.keys, kKeyBytes, [&](PyroKey& k) {
            k.time = ReadFloat();
            k.value = ReadFloat();
            std::array<PyroValue, 5> v;
            ReadValues(v);
            // The third and fourth values change places here, so code that writes keys back has to
            // swap them again.
            k.extra = {v[0], v[1], v[3], v[2], v[4]};
        });
        curve.smooth = ReadInt() != 0;
        return curve;
    }

    // Curve numbers are 1-based and last is included: 1 to 13 fills curves[0] to curves[12].
    template <std::size_t N>
    void ReadCurves(std::array<PyroCurve, N>& curves, int first, int last)
    {
        for (int n = first; n <= last; ++n)
            curves[static_cast<std::size_t>(n - 1)] = ReadCurve();
    }

    void ReadGradient(PyroGradient& g)
    {
        ReadList(g.entries, kGradientEntryBytes, [&](PyroGradientEntry& e) {
            e.position = ReadFloat();
            for (float& c : e.color)
                c = ReadFloat();
        });
        g.repeat = ReadFloat();
        g.random = ReadInt() != 0;
    }

    // ---- mesh block

    void ReadMeshBlock(PyroMeshBlock& mesh)
    {
        ReadList(mesh.bitmaps, kMeshBitmapBytes, [&](PyroMeshBitmap& b) {
            b.id = ReadInt();
            b.name = ReadString();
            b.image = ReadBlob();
        });
        ReadList(mesh.materials, kMaterialBytes, [&](PyroMaterial& m) {
            ReadValues(m.values);
            m.hasMap = ReadInt();
            if (m.hasMap) {
                ReadValues(m.map);
                m.mapBitmapId = ReadInt();
            }
            m.secondFlag = ReadInt();
        });
        ReadList(mesh.objects, kMeshObjectBytes, [&](PyroMeshObject& o) {
            o.type = ReadInt();
            // Records carry no size, so an object of another type could not be skipped to reach
            // the next one.
            if (o.type != 1)
                throw CPyroException(PyroErrors::kCorrupted);
            o.id = ReadInt();
            o.name = ReadString();
            ReadValues(o.matrix);
            ReadMeshData(o.mesh);
            o.materialId = ReadInt();
        });
        ReadList(mesh.nodes, kMeshNodeBytes, [&](PyroMeshNode& n) {
            n.id = ReadInt();
            n.objectId = ReadInt();
            ReadValues(n.values);
        });
    }

    void ReadMeshData(PyroMeshData& mesh)
    {
        ReadList(mesh.vertices, 12, [&](std::array<PyroValue, 3>& v) { ReadValues(v); });
        ReadList(mesh.normals, 12, [&](std::array<PyroValue, 3>& v) { ReadValues(v); });
        ReadList(mesh.groups, kMeshGroupBytes, [&](PyroMeshGroup& g) {
            ReadList(g.uvs, 8, [&](std::array<PyroValue, 2>& v) { ReadValues(v); });
            ReadList(g.faces, 12, [&](std::array<PyroValue, 3>& v) { ReadValues(v); });
        });
    }

    // ---- shapes

    void ReadFrames(PyroShape& shape)
    {
        ReadList(shape.frames, kFrameBytes, [&](PyroShapeFrame& f) {
            f.image = ReadBlob();
            ReadValues(f.values);
        });
    }

    void ReadShape(PyroShape& shape)
    {
        // Before 0x28000 the frame count stands ahead of the name while the frames follow the id,
        // so the count is held until then. Later versions keep count and frames together.
        std::size_t oldFrames = 0;
        if (m_version < 0x28000)
            oldFrames = ReadCount(kFrameBytes);
        shape.name = ReadString();
        shape.id = ReadInt();
        if (m_version >= 0x28000) {
            shape.flags = ReadInt();
            // A shape with an external file stores no frame list at all, not even a zero count.
            if (shape.flags & 1)
                shape.externalFile = ReadString();
            else
                ReadFrames(shape);
        } else {
            shape.frames.resize(oldFrames);
            for (PyroShapeFrame& f : shape.frames) {
                f.image = ReadBlob();
                ReadValues(f.values);
            }
        }
        ReadValues(shape.values);
        shape.byteFlags[0] = ReadByte();
        shape.byteFlags[1] = ReadByte();
        if (m_version >= 0x25000)
            shape.byteFlags[2] = ReadByte();
    }

    // ---- emitters and layers

    void ReadEmitter(PyroEmitterRecord& e)
    {
        // Emitters nest inside layers; a hostile file must not nest deep
        // enough to exhaust the stack.
        if (++m_depth > kMaxEmitterNesting)
            throw CPyroException(PyroErrors::kCorrupted);
        ReadCurves(e.curves, 1, 13);
        if (m_version >= 0x25000) {
            e.Curve(14) = ReadCurve();
        } else {
            // Older files lack curve 14. Curve 13 is doubled first and then copied, so a key value
            // of 3 becomes 6 in both curves.
            for (PyroKey& k : e.Curve(13).keys)
                k.value *= 2.0f;
            e.Curve(14) = e.Curve(13);
        }
        ReadCurves(e.curves, 15, 16);
        ReadValues(e.values1);
        e.Curve(17) = ReadCurve();
        // The curve is present in older files too and must be read to move past it; only its
        // content is discarded.
        if (m_version < 0x29000)
            e.Curve(17) = PyroCurve::Constant(1.0f);
        ReadList(e.layers, kLayerBytes, [&](PyroLayerRecord& l) { ReadLayer(l); });
        e.name = ReadString();
        if (m_version >= 0x2F000)
            e.renderCommands = ReadString();
        ReadValues(e.values2);
        e.flag1 = ReadInt();
        e.valueA = ReadValue();
        e.valueB = m_version >= 0x25000 ? ReadValue() : e.valueA;
        if (m_version >= 0x2D000)
            e.valueC = ReadValue();
        e.flags2[0] = ReadInt();
        e.flags2[1] = ReadInt();
        e.value3 = ReadValue();
        e.flags = ReadInt();
        ReadCurves(e.curves, 18, 20);
        ReadValues(e.values4);
        // Not reached when something throws, which is harmless because the Reader is then
        // abandoned.
        --m_depth;
    }

    void ReadLayer(PyroLayerRecord& l)
    {
        l.hasShape = ReadInt();
        if (l.hasShape)
            l.shapeId = ReadInt();
        l.name = ReadString();
        if (m_version >= 0x2F000)
            l.renderCommands = ReadString();
        l.additive = ReadInt();
        ReadValues(l.values1);
        if (m_version >= 0x2E000)
            l.value2 = ReadValue();
        l.flagPair[0] = ReadInt();
        l.flagPair[1] = ReadInt();
        l.flags = ReadInt();
        ReadGradient(l.gradient);
        ReadCurves(l.curves, 1, 16);
        // Older files take these three from curves 2, 9 and 13, which must already be read.
        if (m_version >= 0x26000) {
            ReadCurves(l.curves, 17, 19);
        } else {
            l.Curve(17) = l.Curve(2);
            l.Curve(18) = l.Curve(9);
            l.Curve(19) = l.Curve(13);
        }
        ReadCurves(l.curves, 20, 26);
        l.Curve(27) = m_version >= 0x27000 ? ReadCurve() : PyroCurve::Constant(0.0f);
        l.value3 = ReadValue();
        l.flag3 = ReadInt();
        ReadCurves(l.curves, 28, 30);
        // As with emitter curve 17, the stored curves are consumed first and then replaced.
        if (m_version < 0x29000) {
            l.Curve(28) = PyroCurve::Constant(0.5f);
            l.Curve(29) = PyroCurve::Constant(0.0f);
            l.Curve(30) = PyroCurve::Linear({{0.0f, 1.0f}, {1.0f, 1.0f}});
        }
        // ReadEmitter and ReadLayer call each other here; m_depth limits the chain to 16 emitters,
        // the top-level one included.
        ReadList(l.subEmitters, kEmitterBytes, [&](PyroEmitterRecord& e) { ReadEmitter(e); });
        ReadValues(l.values4);
        ReadCurves(l.curves, 31, 39);
        ReadList(l.nodes, kLayerNodeBytes, [&](PyroLayerNode& n) {
            n.nodeId = ReadInt();
            n.weight = ReadInt();
            n.extra = ReadInt();
            n.flag = ReadInt();
        });
        l.alphaSource = ReadInt();
        l.value5 = ReadValue();
        ReadCurves(l.curves, 40, 42);
        if (m_version >= 0x2C000) {
            l.flag43 = ReadInt();
            ReadCurves(l.curves, 43, 44);
        }
        ReadValues(l.values6);
        // Comes last so that copied and substituted curves are reduced as well.
        ReduceFlatCurves(l);
    }

    static void ReduceFlatCurves(PyroLayerRecord& l)
    {
        for (int n : kReducedLayerCurves) {
            std::vector<PyroKey>& keys = l.Curve(n).keys;
            // Keys (0, 5) and (1, 5) become the single key (0, 5). The comparison is exact, and
            // curves with three or more equal keys stay as they are.
            if (keys.size() == 2 && keys[0].value == keys[1].value)
                keys.resize(1);
        }
    }

    static void InvertLayerFlag(PyroEmitterRecord& e)
    {
        for (PyroLayerRecord& l : e.layers) {
            // Normalises as it inverts: any non-zero value becomes 0, and 0 becomes 1.
            l.flagPair[1] = l.flagPair[1] ? 0 : 1;
            for (PyroEmitterRecord& sub : l.subEmitters)
                InvertLayerFlag(sub);
        }
    }

    static void CollectShapeIds(const PyroEmitterRecord& e, std::set<int32_t>& ids)
    {
        for (const PyroLayerRecord& l : e.layers) {
            // Without this test, shapeless layers would add their default id 0 and keep a shape
            // with that id alive.
            if (l.hasShape)
                ids.insert(l.shapeId);
            for (const PyroEmitterRecord& sub : l.subEmitters)
                CollectShapeIds(sub, ids);
        }
    }

    static void DropUnusedShapes(PyroFileData& file)
    {
        std::set<int32_t> used;
        for (const PyroEmitterRecord& e : file.emitters)
            CollectShapeIds(e, used);
        // The remaining shapes keep their order but not their positions, so look them up by id,
        // not by file index. Shapes sharing a used id all stay.
        std::erase_if(file.shapes, [&](const PyroShape& s) { return used.count(s.id) == 0; });
    }

    const uint8_t* m_data;
    int64_t m_size;
    // Stays between 0 and m_size: Need is called before bytes are taken and before m_pos advances.
    int64_t m_pos = 0;
    int32_t m_version = 0;
    int m_depth = 0;
};

}  // namespace

PyroFileData ReadPyroBytes(const uint8_t* data, std::size_t size)
{
    static const uint8_t kNothing = 0;
    // Null data counts as an empty file and ends in the short-read exception for the magic number.
    Reader reader(data ? data : &kNothing, data ? size : 0);
    return reader.ReadFile();
}

PyroFileData ReadPyroFile(IPyroFileIO& stream)
{
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    for (;;) {
        const int64_t got = stream.Read(chunk, sizeof chunk);
        // A failed read looks like the end of the stream, so whatever arrived before it is parsed.
        if (got <= 0)
            break;
        // Checked before appending, so the buffer never grows past kMaxFileBytes.
        if (static_cast<int64_t>(bytes.size()) + got > kMaxFileBytes)
            throw CPyroException(PyroErrors::kCorrupted);
        // The copy is capped at the chunk size even if the stream reports more than was asked for.
        bytes.insert(bytes.end(), chunk, chunk + std::min<int64_t>(got, sizeof chunk));
    }
    return ReadPyroBytes(bytes.data(), bytes.size());
}

}  // namespace PyroParticles
