/*
 * Runs the particle library from a described effect to recorded draw calls, checking versions,
 * buffers, particle counts, colours, blending and failure texts. An effect is filled in as plain
 * data, written to bytes and read back by the library, then its emitters are stepped in time and
 * rendered into a device that records what it is asked to do. Kit holds the device and the
 * library, Load makes the round trip through bytes, and Step advances an emitter by a clock the
 * caller keeps. Render shows the state the last step left, so stepping comes first, and a test
 * that renders twice clears the recorded draws in between.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/particles/PyroException.h"
#include "platform/particles/PyroKit.h"
#include "platform/particles/PyroMeanings.h"
#include "tests/support/particles/PyroFixtures.h"
#include "tests/support/particles/RecordingPyroDevice.h"

using namespace PyroParticles;
namespace M = PyroParticles::PyroMeaning;

namespace {

// The library keeps using the device it gets in Init, so the device is declared first: members are
// destroyed in reverse order and the library goes before it. Files and emitters declared after a
// Kit in a test go before both.
struct Kit {
    Kit()
    {
        library = CPyroParticleLibrary::Create(kKitVersion, 1);
        library->Init(&device, 0);
    }
    std::unique_ptr<IPyroFile> Load(const PyroFileData& data)
    {
        // The stream ends with this call, so whatever the library needs from it must be read
        // before LoadPyroFile returns. Writing the data first puts the writer under test along
        // with the reader.
        testsupport::MemoryPyroStream stream(PyroTool::WritePyroFile(data));
        return library->LoadPyroFile(stream);
    }
    testsupport::RecordingPyroDevice device;
    std::unique_ptr<CPyroParticleLibrary> library;
};

// Runs an emitter as the particle bridge does: move, then place and emit.
void Step(CPyroParticleEmitter& e, float seconds, float step, float& time, bool emit = true, float x = 0, float y = 0)
{
    // The slack of 1e-4 keeps rounding in the summed t from adding a step: 0.25 s at 0.01 gives 25
    // steps. A step that does not divide the time rounds up, so 0.3 s at 0.016 gives 19 steps and
    // leaves the clock at 0.304.
    for (float t = 0; t < seconds - 1e-4f; t += step) {
        // The clock belongs to the caller, so a second Step on the same emitter carries on where
        // the first stopped. With emit false the particles already born still age and move.
        time += step;
        e.Move(time, step);
        e.Prepare(time, step, x, y, 0, emit);
    }
}

// At 100 particles a second living half a second the layer settles at about 50. The additive and
// alphaSource flags are what the blend factors 4 and 1 in the drawing test come from.
PyroFileData Fountain()
{
    return testsupport::SimpleEffect("fountain", [](PyroEmitterRecord&, PyroLayerRecord& l) {
        l.Curve(M::kRate) = PyroCurve::Constant(100);
        l.Curve(M::kLife) = PyroCurve::Constant(0.5f);
        l.Curve(M::kSpeed) = PyroCurve::Constant(200);
        l.Curve(M::kSpread) = PyroCurve::Constant(90);
        l.Curve(M::kGravity) = PyroCurve::Constant(300);
        l.additive = 1;
        l.alphaSource = 1;
    });
}

}  // namespace

TEST(PyroKitTest, OnlyItsOwnVersionMakesALibrary)
{
    // The low byte is the last part of the version in the message: 0x11 is 17 and 0x12 is 18, so
    // one step in it is enough to be refused.
    EXPECT_NO_THROW(CPyroParticleLibrary::Create(0x10111, 1));
    try {
        CPyroParticleLibrary::Create(0x10112, 1);
        FAIL();
    } catch (const CPyroException& e) {
        EXPECT_STREQ("Incompatible Pyro.dll and SDK version (DLL = 1.1.17, SDK = 1.1.18)", e.what());
    }
}

TEST(PyroKitTest, InitMakesTheParticleVertexBufferThroughTheDevice)
{
    Kit kit;
    // Init alone asks for this one buffer, before a file is loaded; comparing the whole list also
    // catches a second request.
    EXPECT_EQ(std::vector<std::string>{"2048x28 65549"}, kit.device.buffers);
}

TEST(PyroKitTest, EmittersAreFoundByExactName)
{
    Kit kit;
    std::unique_ptr<IPyroFile> file = kit.Load(Fountain());
    EXPECT_NE(nullptr, file->CreateEmitter("fountain"));
    // Case counts in the name, and a miss gives null instead of an exception. The same goes for
    // index 1 below, one past the only emitter.
    EXPECT_EQ(nullptr, file->CreateEmitter("Fountain"));
    EXPECT_EQ(1, file->GetNumEmitters());
    EXPECT_EQ(nullptr, file->GetFileEmitter(1));
}

TEST(PyroKitTest, RateAndLifeDecideHowManyParticlesLive)
{
    Kit kit;
    std::unique_ptr<IPyroFile> file = kit.Load(Fountain());
    std::unique_ptr<CPyroParticleEmitter> e = file->CreateEmitter("fountain");
    float time = 0;
    Step(*e, 0.25f, 0.01f, time);
    // 25 steps of 0.01 s at 100 a second make one particle each, and none has reached its half
    // second yet.
    EXPECT_EQ(25, e->GetParticleCount());
    Step(*e, 1.0f, 0.01f, time);
    // 100 per second living half a second.
    EXPECT_NEAR(50, e->GetParticleCount(), 1);
    // Emission stops here. After 0.49 s the youngest particles are just short of their 0.5 s, and
    // the 0.02 s that follow take the last of them past it.
    Step(*e, 0.49f, 0.01f, time, false);
    EXPECT_TRUE(e->HasParticles());
    Step(*e, 0.02f, 0.01f, time, false);
    EXPECT_FALSE(e->HasParticles());
}

TEST(PyroKitTest, TheSameSeedGivesTheSameParticles)
{
    auto positions = [](uint32_t seed) {
        Kit kit;
        // The seed is set before the emitter exists, and each call builds its own Kit, so nothing
        // drawn earlier can shift the random sequence.
        kit.library->SetSeed(seed);
        std::unique_ptr<IPyroFile> file = kit.Load(Fountain());
        std::unique_ptr<CPyroParticleEmitter> e = file->CreateEmitter("fountain");
        float time = 0;
        Step(*e, 0.3f, 0.016f, time, true, 100, 50);
        e->Render();
        std::vector<float> out;
        for (const auto& d : kit.device.draws)
            for (const auto& v : d.vertices)
                out.push_back(v.x);
        return out;
    };
    // Without this check two empty lists would compare equal below and prove nothing.
    EXPECT_FALSE(positions(5).empty());
    EXPECT_EQ(positions(5), positions(5));
    EXPECT_NE(positions(5), positions(6));
}

TEST(PyroKitTest, LayersDrawInRunsWithTheirBlendAndTextureInsideBeginAndEnd)
{
    Kit kit;
    PyroFileData data = Fountain();
    // The fountain has no picture of its own, so it borrows the shapes of the marked file; shapeId
    // has to name one of them for the layer to get textures.
    data.shapes = testsupport::MarkedFile(0x2F000).shapes;
    data.emitters[0].layers[0].hasShape = 1;
    data.emitters[0].layers[0].shapeId = 7;
    // 60000 a second over two steps of 0.01 s makes 1200 particles, none old enough to die.
    data.emitters[0].layers[0].Curve(M::kRate) = PyroCurve::Constant(60000);
    data.emitters[0].layers[0].flags = M::kLayerFlagRandomFrame;
    std::unique_ptr<IPyroFile> file = kit.Load(data);
    file->CreateTextures();
    std::unique_ptr<CPyroParticleEmitter> e = file->CreateEmitter("fountain");
    float time = 0;
    Step(*e, 0.02f, 0.01f, time);
    ASSERT_EQ(1200, e->GetParticleCount());
    e->Render();
    EXPECT_EQ(1200, kit.device.QuadCount());
    EXPECT_EQ((std::vector<std::string>{"emitter fountain", "layer main", "end layer", "end emitter"}),
              kit.device.events);
    for (const auto& d : kit.device.draws) {
        EXPECT_EQ(4, d.source);
        EXPECT_EQ(1, d.destination);
        // The particle buffer holds 2048 vertices, which is 512 quads. 1200 quads spread at random
        // over two frames come to about 600 a texture, so each texture needs at least two draws,
        // four in all.
        EXPECT_LE(d.vertices.size(), 4u * kParticleBufferQuads);
        EXPECT_TRUE(d.texture == 1 || d.texture == 2);
    }
    // Both frames are drawn, each in runs of its own texture.
    EXPECT_GE(kit.device.draws.size(), 4u);
    // The first draw has one texture and the last the other, as the quads are grouped by texture
    // and not drawn in order of birth.
    EXPECT_EQ(1, kit.device.draws.front().texture);
    EXPECT_EQ(2, kit.device.draws.back().texture);

    kit.device.draws.clear();
    kit.device.drawLayers = false;
    e->Render();
    EXPECT_TRUE(kit.device.draws.empty()) << "a layer its device refuses is not drawn";
    // Reset empties the emitter at once, without any time passing.
    e->Reset();
    EXPECT_FALSE(e->HasParticles());
}

TEST(PyroKitTest, ColourAndAlphaFollowTheGradientAndTheAlphaCurve)
{
    Kit kit;
    std::unique_ptr<IPyroFile> file =
        kit.Load(testsupport::SimpleEffect("glow", [](PyroEmitterRecord&, PyroLayerRecord& l) {
            // The one emitting step of 0.01 s at 100 a second gives exactly one particle, so the
            // single quad checked below is known to be this one.
            l.Curve(M::kRate) = PyroCurve::Linear({{0, 100}, {0.01f, 100}, {0.02f, 0}});
            l.Curve(M::kLife) = PyroCurve::Constant(1);
            l.Curve(M::kSize) = PyroCurve::Constant(10);
            l.Curve(M::kAlphaOverLife) = PyroCurve::Linear({{0, 1}, {1, 0}});
            l.gradient.entries = {PyroGradientEntry{0, {1, 0, 0, 1}}, PyroGradientEntry{1, {0, 0, 1, 1}}};
        }));
    std::unique_ptr<CPyroParticleEmitter> e = file->CreateEmitter("glow");
    float time = 0;
    Step(*e, 0.01f, 0.01f, time, true, 40, 30);
    // This brings the particle to about 0.5 s of its 1 s life. The step it was born in leaves its
    // age slightly uncertain, hence the tolerance of 2 on the colour bytes.
    Step(*e, 0.49f, 0.01f, time, false);
    e->Render();
    ASSERT_EQ(1, kit.device.QuadCount());
    const auto& v = kit.device.draws[0].vertices;
    // Half-way through its life: half red, half blue, half alpha.
    EXPECT_NEAR(0x80, int(v[0].color >> 24), 2);
    EXPECT_NEAR(0x80, int((v[0].color >> 16) & 0xFF), 2);
    EXPECT_NEAR(0x80, int(v[0].color & 0xFF), 2);
    // Corners 0 and 1 span the width, which is the size of 10. Corners 0 and 2 lie opposite each
    // other, so their mean is the centre, still at the x of 40 where it was emitted.
    EXPECT_NEAR(10.0f, v[1].x - v[0].x, 0.01f);
    EXPECT_NEAR(40.0f, (v[0].x + v[2].x) / 2, 0.01f);
    EXPECT_EQ(5, kit.device.source + kit.device.destination - 1) << "plain alpha: factors 1 and 5";
}

TEST(PyroKitTest, TheEmitterVectorIsAddedToNewParticles)
{
    Kit kit;
    std::unique_ptr<IPyroFile> file = kit.Load(Fountain());
    std::unique_ptr<CPyroParticleEmitter> a = file->CreateEmitter("fountain");
    std::unique_ptr<CPyroParticleEmitter> b = file->CreateEmitter("fountain");
    kit.library->SetSeed(1);
    // The vector has to be set before the first step, since it reaches only particles born after
    // it.
    b->SetVector(1000, 0, 0);
    float ta = 0, tb = 0;
    Step(*a, 0.2f, 0.01f, ta);
    Step(*b, 0.2f, 0.01f, tb);
    auto meanX = [&](CPyroParticleEmitter& e) {
        // Clearing first keeps the other emitter's quads out of the sum, so the order in which the
        // two means are taken does not matter.
        kit.device.draws.clear();
        e.Render();
        float sum = 0;
        for (const auto& d : kit.device.draws)
            for (const auto& v : d.vertices)
                sum += v.x;
        return sum / float(4 * kit.device.QuadCount());
    };
    // Particles up to 0.2 s old average about 0.1 s, so 1000 a second shifts the mean by about
    // 100. Half of that leaves room for the random directions.
    EXPECT_GT(meanX(*b) - meanX(*a), 50.0f);
}

TEST(PyroKitTest, TextureFailuresThrowTheirTextsAndLeaveNoTexture)
{
    struct Case {
        const char* what;
        void (*set)(testsupport::RecordingPyroDevice&);
        const char* text;
    } cases[] = {
        {"bitmap", [](testsupport::RecordingPyroDevice& d) { d.failBitmap = true; },
         "Can't create shape bitmap for shape 'spark'"},
        {"texture", [](testsupport::RecordingPyroDevice& d) { d.failTexture = true; },
         "Can't create shape texture for shape 'spark'"},
        {"size", [](testsupport::RecordingPyroDevice& d) { d.bitmapSize = 0; },
         "You must call SetSize for encoded bitmaps during creation of texture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Kit kit;
        std::unique_ptr<IPyroFile> file = kit.Load(testsupport::MarkedFile(0x2F000));
        // The failure is switched on only after loading, so that CreateTextures is the call that
        // meets it. A new Kit for each case keeps one switch from affecting the next.
        c.set(kit.device);
        try {
            file->CreateTextures();
            ADD_FAILURE();
        } catch (const CPyroException& e) {
            EXPECT_STREQ(c.text, e.what());
        }
        // After the throw the shape must not keep a half-made set of textures.
        EXPECT_TRUE(file->GetShapeTextures(0).empty());
    }
}

TEST(PyroKitTest, MeshNodesBuildVertexBuffersOfTheirTriangles)
{
    Kit kit;
    PyroFileData data = testsupport::MarkedFile(0x2F000);
    PyroMeshObject o;
    o.id = 4;
    o.mesh.vertices = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    // The second triangle points at vertex 99 of three. Loading still succeeds and the buffer has
    // 6 vertices, so the bad triangle keeps its place in the count.
    o.mesh.groups = {PyroMeshGroup{{}, {{0, 1, 2}, {2, 1, 99}}}};
    data.mesh.objects.push_back(o);
    data.mesh.nodes.push_back(PyroMeshNode{1, 4, {}});
    std::unique_ptr<IPyroFile> file = kit.Load(data);
    EXPECT_EQ((std::vector<std::string>{"2048x28 65549", "6x24 65545"}), kit.device.buffers);
    // The particle buffer was already made by Init, so the second load fails at the mesh buffer.
    kit.device.failBuffer = true;
    try {
        kit.Load(data);
        ADD_FAILURE();
    } catch (const CPyroException& e) {
        EXPECT_STREQ("Unable to create mesh vertex buffer", e.what());
    }
}

TEST(PyroKitTest, ALayerHoldsAtMostItsLimitOfParticles)
{
    Kit kit;
    std::unique_ptr<IPyroFile> file =
        kit.Load(testsupport::SimpleEffect("flood", [](PyroEmitterRecord&, PyroLayerRecord& l) {
            // One step asks for about 1e28 particles, far more than an int can hold, so the limit
            // has to apply before the number is used as a count. The long life keeps deaths from
            // making room.
            l.Curve(M::kRate) = PyroCurve::Constant(1e30f);
            l.Curve(M::kLife) = PyroCurve::Constant(100);
        }));
    std::unique_ptr<CPyroParticleEmitter> e = file->CreateEmitter("flood");
    float time = 0;
    Step(*e, 0.03f, 0.01f, time);
    EXPECT_EQ(kMaxParticlesPerLayer, e->GetParticleCount());
}
