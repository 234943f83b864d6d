// Effect layers over the real particle bridge: a layer names a PyroLibrary
// of its resource library with "pyro" and starts that library's effects.

#include "game/effects/GfxPyro.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "game/effects/GfxLayer.h"
#include "platform/particles/PyroKit.h"
#include "sources/opal/Animation/pyro/PyroRenderCommands.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/library/store/Library.h"
#include "tests/support/log/LogCapture.h"

namespace {

// A layer read from `xml` with the content's effect library as "fx".
struct PyroWorld {
    // Both content files go into one library, so a test can start board and wave effects alike.
    // The checks are EXPECT because gtest's ASSERT returns from the function and cannot be used in
    // a constructor.
    PyroWorld()
    {
        auto pyro = std::make_unique<PyroLibrary>();
        const std::string folder = std::string(VELTRA_SOURCE_DIR) + "/content/particles/";
        EXPECT_TRUE(pyro->Load((folder + "board.pyro").c_str(), nullptr));
        EXPECT_TRUE(pyro->Load((folder + "waves.pyro").c_str(), nullptr));
        // The plain pointer is taken before the move, after which the resource library owns the
        // object.
        fx = pyro.get();
        library.SetLibObject("fx", std::move(pyro));
    }
    void Read(GfxLayer& layer, const std::string& xml)
    {
        // The document lives until Read returns, so the layer has to take what it needs from the
        // nodes within ParseDOM.
        std::unique_ptr<Opal::DOMDoc> doc(
            Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), 0));
        ASSERT_TRUE(doc);
        Opal::DOMNodeIterator e = doc->GetRoot().ChildrenBegin();
        layer.ParseDOM(e, &library);
    }
    Opal::Library library;
    PyroLibrary* fx = nullptr;
};

}  // namespace

TEST(GfxPyroTest, ALayerStartsTheNamedLibrarysEffects)
{
    // The lookup is shared by the whole process. Clearing it makes sure the particles come from
    // the library named in the XML.
    SetParticleLibraryLookup(nullptr);
    PyroWorld world;
    GfxLayer layer;
    world.Read(layer, "<GfxLayer pyro='fx'/>");
    layer.Init();
    ASSERT_NE(nullptr, layer.GetParticleSet());
    GfxParticleInstance* p = layer.AddPyro("brick_explode", 10, 20);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(nullptr, layer.AddPyro("no_such_effect", 0, 0)) << "unknown effects give null, as before";
    // The unknown name above added nothing, so the count stays at one.
    EXPECT_EQ(1, layer.GetParticleSet()->GetCount());
    p->SetEmitterVector(100, 0);
    layer.Update(0.1f);
    auto* instance = dynamic_cast<GfxPyroInstance*>(p);
    ASSERT_NE(nullptr, instance);
    EXPECT_GT(instance->GetEmitter()->GetParticleCount(), 0);
    // The instance leaves the set in the update that follows, so p is not used again after this.
    p->Stop(true);
    layer.Update(0.3f);
    EXPECT_EQ(0, layer.GetParticleSet()->GetCount()) << "a stopped burst leaves the set";
}

TEST(GfxPyroTest, DistortionEffectsGetTheLayersOffsetOnTheirRenderCommands)
{
    SetParticleLibraryLookup(nullptr);
    PyroWorld world;
    GfxLayer layer;
    world.Read(layer, "<GfxLayer pyro='fx'/>");
    layer.Init();
    // Scale and offset differ from the defaults so that each shows up in its own place below.
    layer.SetScaleX(2.0f);
    layer.SetScaleY(2.0f);
    layer.SetX(30.0f);
    layer.SetY(40.0f);
    GfxParticleInstance* p = layer.AddPyro("wave_distortion1", 100, 50);
    ASSERT_NE(nullptr, p);
    auto* instance = dynamic_cast<GfxPyroInstance*>(p);
    // The point is divided by the layer's scale: 100 / 2 = 50 and 50 / 2 = 25. The offset is not
    // taken off here; it reaches the distortion as the negated uniform checked below.
    EXPECT_FLOAT_EQ(50.0f, instance->GetX());
    EXPECT_FLOAT_EQ(25.0f, instance->GetY());
    PyroParticles::CPyroRenderCommands_Opal* commands = instance->FindEmitterRenderCommands("Distortion");
    ASSERT_NE(nullptr, commands);
    // Kept until the shader loads at its first draw.
    EXPECT_FLOAT_EQ(-30.0f, commands->getUniforms().find("uTex1Offset")->second.value.f[0]);
    EXPECT_FLOAT_EQ(-40.0f, commands->getUniforms().find("uTex1Offset")->second.value.f[1]);
}

TEST(GfxPyroTest, AWrongLibraryIsLoggedAndGivesNoParticles)
{
    SetParticleLibraryLookup(nullptr);
    PyroWorld world;
    // The capture has to be in place before Init, whose message it is to catch. A layer left
    // without particles must still accept AddPyro and answer null.
    testsupport::LogCapture log;
    GfxLayer layer;
    world.Read(layer, "<GfxLayer pyro='nothing'/>");
    layer.Init();
    EXPECT_TRUE(log.contains("ERROR: GfxLayer wrong pyro library 'nothing'"));
    EXPECT_EQ(nullptr, layer.AddPyro("brick_explode", 0, 0));
}
