#pragma once

// The records of a particle library file (".pyro") as the reader leaves them
// and the writer takes them. All numbers are little-endian in the file.
//
// A "value" is a 4-byte field whose type is ours to choose; it is kept as its
// raw bits (PyroValue) so that a file written back is the file read. Flags
// are 4-byte ints, non-zero meaning true, kept as read. Which curve, value and
// flag means what to the simulation is written down in PyroMeanings.h.
//
// Layout, in order: magic "PYRO", version (kMinVersion..kMaxVersion), the
// mesh block, the shapes, the emitters, a trailer of an int and 12 values.
// Fields that exist only from a version on are marked with it below; the
// reader fills them for older files as PyroFileReader.h says.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/particles/PyroCurve.h"

namespace PyroParticles {

inline constexpr int32_t kPyroMagic = 0x4F525950;  // "PYRO"
inline constexpr int32_t kMinVersion = 0x24000;
inline constexpr int32_t kMaxVersion = 0x2F000;

using PyroValue = uint32_t;

inline float ValueToFloat(PyroValue v)
{
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

inline PyroValue FloatToValue(float f)
{
    PyroValue v;
    std::memcpy(&v, &f, sizeof v);
    return v;
}

// ---- mesh block (3D shapes; read, kept and built into vertex buffers)

struct PyroMeshBitmap {
    int32_t id = 0;
    std::string name;
    std::vector<uint8_t> image;  // an encoded image file
};

struct PyroMaterial {
    std::array<PyroValue, 14> values{};  // the first is the material id
    int32_t hasMap = 0;
    std::array<PyroValue, 5> map{};  // only with hasMap
    int32_t mapBitmapId = 0;         // only with hasMap
    int32_t secondFlag = 0;
};

struct PyroMeshGroup {
    std::vector<std::array<PyroValue, 2>> uvs;
    std::vector<std::array<PyroValue, 3>> faces;  // three vertex indexes (ints) each
};

struct PyroMeshData {
    std::vector<std::array<PyroValue, 3>> vertices;  // positions (floats)
    std::vector<std::array<PyroValue, 3>> normals;
    std::vector<PyroMeshGroup> groups;
};

struct PyroMeshObject {
    int32_t type = 1;  // 1 geometry: the only type a file may hold
    int32_t id = 0;
    std::string name;
    std::array<PyroValue, 12> matrix{};
    PyroMeshData mesh;
    int32_t materialId = 0;  // 0: none
};

struct PyroMeshNode {
    int32_t id = 0;
    int32_t objectId = 0;
    std::array<PyroValue, 3> values{};
};

struct PyroMeshBlock {
    std::vector<PyroMeshBitmap> bitmaps;
    std::vector<PyroMaterial> materials;
    std::vector<PyroMeshObject> objects;
    std::vector<PyroMeshNode> nodes;
};

// ---- shapes (named, possibly animated bitmaps)

struct PyroShapeFrame {
    std::vector<uint8_t> image;  // an encoded image file (PNG)
    std::array<PyroValue, 2> values{};
};

struct PyroShape {
    std::string name;
    int32_t id = 0;
    int32_t flags = 0;         // from 0x28000; bit 0: an external image file
    std::string externalFile;  // with flags bit 0
    std::vector<PyroShapeFrame> frames;
    std::array<PyroValue, 2> values{};
    std::array<uint8_t, 3> byteFlags{};  // the third from 0x25000
};

// ---- emitters and layers

struct PyroEmitterRecord;

struct PyroLayerNode {
    int32_t nodeId = 0;
    int32_t weight = 0;
    int32_t extra = 0;
    int32_t flag = 0;
};

struct PyroLayerRecord {
    static constexpr int kCurves = 44;

    int32_t hasShape = 0;
    int32_t shapeId = 0;  // only with hasShape
    std::string name;
    std::string renderCommands;  // from 0x2F000
    int32_t additive = 0;
    std::array<PyroValue, 2> values1{};
    PyroValue value2 = 0;  // from 0x2E000
    std::array<int32_t, 2> flagPair{};
    int32_t flags = 0;
    PyroGradient gradient;
    std::array<PyroCurve, kCurves> curves;  // curves[0] is curve 1
    PyroValue value3 = 0;
    int32_t flag3 = 0;
    std::vector<PyroEmitterRecord> subEmitters;
    std::array<PyroValue, 4> values4{};
    std::vector<PyroLayerNode> nodes;
    int32_t alphaSource = 0;
    PyroValue value5 = 0;
    int32_t flag43 = 0;  // from 0x2C000, with curves 43 and 44
    std::array<PyroValue, 2> values6{};

    PyroCurve& Curve(int number) { return curves[static_cast<std::size_t>(number - 1)]; }
    const PyroCurve& Curve(int number) const { return curves[static_cast<std::size_t>(number - 1)]; }
};

struct PyroEmitterRecord {
    static constexpr int kCurves = 20;

    std::array<PyroCurve, kCurves> curves;  // curves[0] is curve 1
    std::array<PyroValue, 2> values1{};
    std::vector<PyroLayerRecord> layers;
    std::string name;
    std::string renderCommands;  // from 0x2F000
    std::array<PyroValue, 4> values2{};
    int32_t flag1 = 0;
    PyroValue valueA = 0;
    PyroValue valueB = 0;  // from 0x25000; older files take valueA
    PyroValue valueC = 0;  // from 0x2D000
    std::array<int32_t, 2> flags2{};
    PyroValue value3 = 0;
    int32_t flags = 0;
    std::array<PyroValue, 2> values4{};

    PyroCurve& Curve(int number) { return curves[static_cast<std::size_t>(number - 1)]; }
    const PyroCurve& Curve(int number) const { return curves[static_cast<std::size_t>(number - 1)]; }
};

struct PyroFileData {
    int32_t version = kMaxVersion;
    PyroMeshBlock mesh;
    std::vector<PyroShape> shapes;
    std::vector<PyroEmitterRecord> emitters;
    int32_t trailerInt = 0;
    std::array<PyroValue, 12> trailer{};
};

}  // namespace PyroParticles
