/*
 * Checks the life of effect instances, alone and in a set, and how their quads reach the graphics
 * device. A small effect file is written to a temporary folder and loaded into a PyroLibrary; an
 * instance is bound to it with Init, given an emitter by Create, then started and stepped. A set
 * answers instances that are already running and drops dead ones during Update. Drawing goes to a
 * recorder, so tests can count the device calls.
 */
#include "sources/opal/Animation/pyro/PyroEffectInstance.h"

#include <gtest/gtest.h>

#include "platform/particles/PyroKit.h"
#include "sources/opal/Animation/pyro/PyroGraphicsOpal.h"
#include "sources/opal/Animation/pyro/PyroLibrary.h"
#include "sources/opal/Animation/pyro/PyroRenderCommands.h"
#include "tests/sources/opal/Animation/pyro/PyroTestFiles.h"
#include "tests/support/opal/RecordingGraphics.h"

namespace {

struct Loaded {
    Loaded()
    {
        // EXPECT is used because ASSERT returns from the function, which a constructor does not
        // allow.
        EXPECT_TRUE(library.Load(pyrotest::Write(folder, "fx.pyro", pyrotest::Effect("fountain")).c_str(), nullptr));
    }
    // Declared before the library, the folder is destroyed after it.
    TempFolder folder{"pyro"};
    PyroLibrary library;
};

void Advance(PyroEffectInstance& i, float seconds)
{
    // Adding one half before the cut keeps a quotient just under a whole number from losing a
    // step: 0.3 seconds become 30 steps.
    for (int n = 0; n < int(seconds / 0.01f + 0.5f); ++n)
        i.Update(0.01f);
}

}  // namespace

TEST(PyroEffectInstanceTest, AliveWhileItHasParticlesAndAFifthOfASecondAfter)
{
    Loaded fx;
    PyroEffectInstance i;
    i.Init(&fx.library);
    ASSERT_TRUE(i.Create("fountain"));
    i.StartAt(10, 20);
    Advance(i, 0.3f);
    EXPECT_TRUE(i.IsAlive());
    i.Stop(false);
    // The last particles die between 0.45 and 0.55 seconds after the stop. The instance still
    // counts as alive at 0.55 seconds, and at 0.75 it no longer does.
    Advance(i, 0.45f);
    EXPECT_TRUE(i.GetEmitter()->HasParticles()) << "Stop(false) lets them fade";
    Advance(i, 0.1f);
    EXPECT_FALSE(i.GetEmitter()->HasParticles());
    EXPECT_TRUE(i.IsAlive());
    Advance(i, 0.2f);
    EXPECT_FALSE(i.IsAlive());

    i.Start();
    Advance(i, 0.2f);
    i.Stop(true);
    EXPECT_FALSE(i.GetEmitter()->HasParticles()) << "Stop(true) removes them at once";
}

TEST(PyroEffectInstanceTest, RewindAndStartReplayFromTheBeginning)
{
    Loaded fx;
    PyroEffectInstance i;
    i.Init(&fx.library);
    ASSERT_TRUE(i.Create("fountain"));
    i.Start();
    Advance(i, 0.2f);
    EXPECT_GT(i.GetTime(), 0.19f);
    i.Rewind(true);
    EXPECT_EQ(0.0f, i.GetTime());
    EXPECT_FALSE(i.GetEmitter()->HasParticles());
    EXPECT_TRUE(i.IsRunning()) << "Rewind keeps it running";
    Advance(i, 0.1f);
    // The fountain gives about 50 particles a second, so 0.1 seconds make about 5; had those from
    // the 0.2 seconds before the rewind been kept, there would be about 15.
    EXPECT_NEAR(5, i.GetEmitter()->GetParticleCount(), 1);
}

TEST(PyroEffectInstanceTest, WithoutAnEmitterNothingHappens)
{
    Loaded fx;
    PyroEffectInstance i;
    // Create needs the library that Init hands over, so it fails when called first.
    EXPECT_FALSE(i.Create("fountain")) << "no library";
    i.Init(&fx.library);
    EXPECT_FALSE(i.Create("Fountain")) << "names match exactly";
    i.Start();
    Advance(i, 0.1f);
    EXPECT_FALSE(i.IsAlive());
    EXPECT_EQ(nullptr, i.FindEmitterRenderCommands("Main"));
    testsupport::RecordingGraphics recorder;
    i.Draw(recorder.get());
    EXPECT_TRUE(recorder.device.draws.empty());
}

TEST(PyroEffectSetTest, AddNeverAnswersNullAndKeepsOnlyWhatRuns)
{
    Loaded fx;
    PyroEffectSet set(&fx.library);
    PyroEffectInstance* unknown = set.Add("nothing", 1, 2);
    ASSERT_NE(nullptr, unknown);
    EXPECT_EQ(nullptr, unknown->GetEmitter());
    EXPECT_EQ(nullptr, unknown->FindEmitterRenderCommands("Main"));
    EXPECT_EQ(0, set.GetCount()) << "the list is unchanged";
    unknown->Stop(true);
    unknown->SetEmitterVector(1, 2);
    set.Update(0.5f);
    unknown->SetPosition(3, 4);  // still owned by the set: safe to use

    PyroEffectInstance* running = set.Add("fountain", 5, 6);
    PyroEffectInstance* stopped = set.Add("fountain", 7, 8);
    ASSERT_EQ(2, set.GetCount());
    EXPECT_EQ(5.0f, running->GetX());
    EXPECT_TRUE(running->IsRunning());
    for (int n = 0; n < 30; ++n)
        set.Update(0.01f);
    stopped->Stop(true);
    // 0.1 seconds is inside the linger time; the next 0.11 brings the sum to 0.21, and that update
    // drops the instance.
    set.Update(0.1f);
    EXPECT_EQ(2, set.GetCount()) << "a stopped instance lingers for 0.2 s";
    set.Update(0.11f);
    ASSERT_EQ(1, set.GetCount());
    EXPECT_EQ(running, set.GetInstance(0));

    PyroEffectSet empty(nullptr);
    EXPECT_NE(nullptr, empty.Add("fountain", 0, 0));
    EXPECT_EQ(0, empty.GetCount());
}

TEST(PyroEffectSetTest, DrawsEveryInstanceThroughTheDrawingContextInBatchRuns)
{
    TempFolder folder("pyro");
    testsupport::RecordingGraphics recorder;
    PyroLibrary library;
    ASSERT_TRUE(library.Load(pyrotest::Write(folder, "many.pyro",
                                             pyrotest::Effect("many",
                                                              [](auto&, auto& l) {
                                                                  // 2e5 particles a second over one step of 0.01
                                                                  // seconds make 2000, and a life of 5 seconds keeps
                                                                  // them all until they are drawn.
                                                                  l.Curve(PyroParticles::PyroMeaning::kRate) =
                                                                      PyroParticles::PyroCurve::Constant(2e5f);
                                                                  l.Curve(PyroParticles::PyroMeaning::kLife) =
                                                                      PyroParticles::PyroCurve::Constant(5);
                                                                  l.additive = 1;
                                                                  l.alphaSource = 1;
                                                              }))
                                 .c_str(),
                             nullptr));
    PyroEffectSet set(&library);
    PyroEffectInstance* i = set.Add("many", 100, 100);
    set.Update(0.01f);
    i->Stop(false);
    ASSERT_EQ(2000, i->GetEmitter()->GetParticleCount());
    recorder.device.draws.clear();
    Opal::Graphics* g = recorder.get();
    set.Draw(g);
    EXPECT_EQ(1, library.GetDevice()->GetBlendMode()) << "additive";
    // The kit hands runs of 512 quads, the device calls of at most 200.
    EXPECT_EQ(12u, recorder.device.draws.size());
    recorder.device.draws.clear();
    g->BeginBatch();
    set.Draw(g);
    g->EndBatch();
    // In a batch the calls join runs as long as the batcher's array.
    EXPECT_LE(recorder.device.draws.size(), 4u);
}

TEST(PyroGraphicsOpalTest, TwoThousandQuadsAreTenBatcherCalls)
{
    TempFolder folder("pyro");
    testsupport::RecordingGraphics recorder;
    PyroLibrary library;
    ASSERT_TRUE(library.Load(pyrotest::Write(folder, "one.pyro", pyrotest::Effect("one")).c_str(), nullptr));
    PyroParticles::CGraphics_Opal& device = *library.GetDevice();
    const std::vector<std::unique_ptr<PyroParticles::PyroGraphics::ITexture>>& textures =
        library.GetFiles()[0].second->GetShapeTextures(0);
    ASSERT_EQ(1u, textures.size());
    PyroParticles::CVertexBuffer_Opal buffer(8000, 28, 0x1000D);
    auto* v = static_cast<PyroParticles::PyroGraphics::ParticleVertex*>(buffer.GetData());
    // Every four vertices make one quad 10 units wide, with corners in the order (0,0), (10,0),
    // (10,10), (0,10) and texture coordinates of 0 or 1 at the same corners.
    for (int k = 0; k < 8000; ++k)
        v[k] = {float(k % 4 == 1 || k % 4 == 2) * 10, float(k % 4 >= 2) * 10, 0, 1, 0xFFFFFFFFu,
                float(k % 4 == 1 || k % 4 == 2),      float(k % 4 >= 2)};
    device.SetTexture(0, textures[0].get());
    device.SetBlend(7, 9);
    library.BindGraphics(recorder.get());
    recorder.device.draws.clear();
    device.DrawQuads(&buffer, 0, 2000, 0);
    EXPECT_EQ(10u, recorder.device.draws.size());
    EXPECT_EQ(-1, device.GetBlendMode()) << "other factor pairs are kept as they are";
    EXPECT_EQ(7, recorder.get()->blendSource);
    // A range past the buffer's end draws only what is there.
    recorder.device.draws.clear();
    // Only quads 1900 to 1999 exist, so the 500 asked for shrink to 100, which fit in one call.
    device.DrawQuads(&buffer, 1900, 500, 0);
    EXPECT_EQ(1u, recorder.device.draws.size());
}
