#pragma once

// Particle files for tests: records with every field set to a value of its
// own (so a lost or moved field shows), simple effects, and a stream over
// bytes in memory.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/particles/PyroFileData.h"
#include "platform/particles/PyroFileIO.h"
#include "platform/particles/PyroMeanings.h"
#include "tools/pyrotool/PyroDescription.h"
#include "tools/pyrotool/PyroWriter.h"

namespace testsupport {

class MemoryPyroStream : public PyroParticles::IPyroFileIO {
public:
    explicit MemoryPyroStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    int64_t Read(void* buffer, int64_t size) override
    {
        const int64_t n = std::max<int64_t>(0, std::min<int64_t>(size, int64_t(m_bytes.size()) - m_pos));
        std::memcpy(buffer, m_bytes.data() + m_pos, std::size_t(n));
        m_pos += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, int origin) override
    {
        m_pos = origin == 1 ? m_pos + offset : origin == 2 ? int64_t(m_bytes.size()) + offset : offset;
        return 0;
    }
    int64_t Tell() override { return m_pos; }

private:
    std::vector<uint8_t> m_bytes;
    int64_t m_pos = 0;
};

// A curve of two keys whose values tell which curve it is.
inline PyroParticles::PyroCurve MarkedCurve(float mark)
{
    PyroParticles::PyroCurve c = PyroParticles::PyroCurve::Linear({{0.0f, mark}, {1.0f, mark + 0.5f}});
    c.keys[0].extra = {1, 2, 3, 4, 5};
    return c;
}

// One shape (id 7, two frames of the given bytes), one emitter "burst" with
// one layer "sparks" using it, every curve marked (emitter curve n holds n,
// layer curve n holds 100 + n), and one unused shape (id 9).
inline PyroParticles::PyroFileData MarkedFile(int32_t version, const std::vector<uint8_t>& frame = {1, 2, 3})
{
    using namespace PyroParticles;
    PyroFileData f;
    f.version = version;
    PyroShape shape;
    shape.name = "spark";
    shape.id = 7;
    shape.frames = {PyroShapeFrame{frame, {11, 12}}, PyroShapeFrame{frame, {13, 14}}};
    shape.byteFlags = {1, 0, 1};
    f.shapes.push_back(shape);
    PyroShape unused = shape;
    unused.name = "unused";
    unused.id = 9;
    f.shapes.push_back(unused);
    PyroEmitterRecord e;
    for (int n = 1; n <= PyroEmitterRecord::kCurves; ++n)
        e.Curve(n) = MarkedCurve(float(n));
    e.name = "burst";
    e.valueA = 21;
    e.valueB = 22;
    e.valueC = 23;
    e.flags = 4;
    PyroLayerRecord l;
    for (int n = 1; n <= PyroLayerRecord::kCurves; ++n)
        l.Curve(n) = MarkedCurve(100.0f + float(n));
    l.hasShape = 1;
    l.shapeId = 7;
    l.name = "sparks";
    l.additive = 1;
    l.alphaSource = 1;
    l.value2 = 31;
    l.flagPair = {1, 1};
    l.gradient.entries = {PyroGradientEntry{0.0f, {1, 0, 0, 1}}, PyroGradientEntry{1.0f, {0, 0, 1, 0}}};
    l.nodes = {PyroLayerNode{1, 2, 3, 1}};
    l.flag43 = 1;
    if (version >= 0x2F000) {
        e.renderCommands = "RenderCommands : { Shader : { path : 'shaders/x' } }";
        l.renderCommands = "RenderCommands : { SetTexture : { stage : 1, image : 'IMG' } }";
    }
    e.layers.push_back(l);
    f.emitters.push_back(e);
    f.trailerInt = 5;
    return f;
}

inline std::vector<uint8_t> MarkedBytes(int32_t version)
{
    return PyroTool::WritePyroFile(MarkedFile(version));
}

// One emitter of one layer made from the writer's defaults; `setup` changes
// what the test needs.
template <typename F>
PyroParticles::PyroFileData SimpleEffect(const std::string& name, F setup, int32_t version = 0x2F000)
{
    PyroParticles::PyroFileData f;
    f.version = version;
    PyroParticles::PyroEmitterRecord e = PyroTool::DefaultEmitter();
    e.name = name;
    e.layers.push_back(PyroTool::DefaultLayer());
    e.layers.back().name = "main";
    setup(e, e.layers.back());
    f.emitters.push_back(e);
    return f;
}

}  // namespace testsupport
