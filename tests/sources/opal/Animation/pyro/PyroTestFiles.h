#pragma once

// Particle files written into a temporary folder for the bridge's tests.

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/particles/PyroFixtures.h"
#include "tests/support/temp/TempFolder.h"

namespace pyrotest {

inline std::string Write(const TempFolder& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = folder / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string Content()
{
    return std::string(VELTRA_SOURCE_DIR) + "/content";
}

// A PNG the kit's device can decode.
inline std::vector<uint8_t> Png()
{
    return ReadBytes(Content() + "/particles/images/soft_dot.png");
}

// One effect `name` with one layer "Main" (a continuous fountain of the
// picture above, rate 50, life 0.5) and whatever `setup` changes.
template <typename F>
std::vector<uint8_t> Effect(const std::string& name, F setup)
{
    using namespace PyroParticles;
    PyroFileData f = testsupport::SimpleEffect(name, [&](PyroEmitterRecord& e, PyroLayerRecord& l) {
        l.name = "Main";
        l.hasShape = 1;
        l.shapeId = 1;
        l.Curve(PyroMeaning::kRate) = PyroCurve::Constant(50);
        l.Curve(PyroMeaning::kLife) = PyroCurve::Constant(0.5f);
        l.Curve(PyroMeaning::kSpeed) = PyroCurve::Constant(40);
        l.Curve(PyroMeaning::kSpread) = PyroCurve::Constant(360);
        setup(e, l);
    });
    PyroShape shape;
    shape.name = "dot";
    shape.id = 1;
    shape.frames.push_back(PyroShapeFrame{Png(), {}});
    f.shapes.push_back(shape);
    return PyroTool::WritePyroFile(f);
}

inline std::vector<uint8_t> Effect(const std::string& name)
{
    return Effect(name, [](PyroParticles::PyroEmitterRecord&, PyroParticles::PyroLayerRecord&) {});
}

}  // namespace pyrotest
