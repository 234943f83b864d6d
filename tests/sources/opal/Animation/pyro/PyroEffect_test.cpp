/*
 * Checks the display objects that bring particle effects into the object tree: one with a single
 * instance and a layer with a set. Attributes are read from XML first, with the particle library
 * found by its name in an Opal library, and Init then makes the instance or set that Update runs.
 * The tests also cover cloning, visibility, logged mistakes and the render commands evaluated
 * during initialisation.
 */
#include "sources/opal/Animation/pyro/PyroEffect.h"

#include <gtest/gtest.h>

#include "platform/particles/PyroKit.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/pyro/PyroEffectInstance.h"
#include "sources/opal/Animation/pyro/PyroLibrary.h"
#include "sources/opal/Animation/pyro/PyroRenderCommands.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/document/XJSN.h"
#include "sources/opal/library/store/Library.h"
#include "tests/sources/opal/Animation/pyro/PyroTestFiles.h"
#include "tests/support/log/LogCapture.h"

namespace {

class PyroEffectTest : public ::testing::Test {
protected:
    PyroEffectTest()
    {
        auto pyro = std::make_unique<PyroLibrary>();
        EXPECT_TRUE(pyro->Load(pyrotest::Write(folder, "fx.pyro", pyrotest::Effect("fountain")).c_str(), nullptr));
        // Taken before the move, which empties pyro; library owns the object from then on, and fx
        // is good only as long as it does.
        fx = pyro.get();
        library.SetLibObject("fx", std::move(pyro));
    }

    // Reads an element's attributes (an xml text) into the object.
    template <typename T>
    void Read(T& object, const std::string& xml)
    {
        std::unique_ptr<Opal::DOMDoc> doc(
            Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), 0));
        ASSERT_TRUE(doc);
        Opal::DOMNodeIterator root = doc->GetRoot();
        Opal::DOMNodeIterator e = root.ChildrenBegin();
        while (e.IsValid() && e.GetType() != Opal::DOMNODE_ELEMENT)
            ++e;
        object.ParseDOM(e, &library);
    }

    // Needs an Init that found its effect; without one there is no instance or emitter to ask.
    int Particles(const PyroEffect& e) { return e.GetInstance()->GetEmitter()->GetParticleCount(); }

    TempFolder folder{"pyro"};
    Opal::Library library;
    PyroLibrary* fx = nullptr;
};

}  // namespace

TEST_F(PyroEffectTest, PreRollRunsTheTruncatedCountOfStepsWhenStarting)
{
    // The update text gives a step count and a step length. 3 steps of 0.5 make 1.5 seconds, 2.9
    // is cut to 2 and gives 0.5, and a count of -1 runs nothing. The row with start false stays at
    // 0.
    struct Case {
        const char* update;
        const char* start;
        float time;
    } cases[] = {
        {"3,0.5", "true", 1.5f},  {"3;0.5", "false", 0.0f}, {"2.9, 0.25", "true", 0.5f},
        {"-1,0.5", "true", 0.0f}, {"4,0", "true", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.update);
        PyroEffect e;
        Read(e, std::string("<PyroEffect library='fx' particles='fountain' start='") + c.start + "' update='" +
                    c.update + "'/>");
        e.Init();
        EXPECT_FLOAT_EQ(c.time, e.GetInstance()->GetTime());
        EXPECT_EQ(std::string(c.start) == "true", e.GetInstance()->IsRunning());
    }
}

TEST_F(PyroEffectTest, AHugePreRollIsCappedWithALogLine)
{
    testsupport::LogCapture log;
    PyroEffect e;
    e.SetName("storm");
    Read(e, "<PyroEffect library='fx' particles='fountain' update='2000000000,0.001'/>");
    e.Init();
    // 10000 steps of 0.001 seconds make 10 seconds; the tolerance takes up the rounding that so
    // many float additions gather.
    EXPECT_NEAR(10.0f, e.GetInstance()->GetTime(), 0.01f);
    EXPECT_TRUE(log.contains("WARNING: PyroEffect 'storm' pre-roll of 2000000000 steps capped at 10000")) << log.text();
}

TEST_F(PyroEffectTest, WrongLibrariesAreLoggedAndLeaveNothingToDraw)
{
    testsupport::LogCapture log;
    PyroEffect e;
    Read(e, "<PyroEffect name='glow' library='nothing' particles='fountain'/>");
    EXPECT_TRUE(log.contains("ERROR: PyroEffect wrong pyro library 'glow'")) << log.text();
    e.Init();
    ASSERT_NE(nullptr, e.GetInstance());
    EXPECT_EQ(nullptr, e.GetInstance()->GetEmitter());
    PyroLayer layer;
    // The attribute name is in capitals and is read all the same. The layer's log line names the
    // library asked for, while the effect's line names the effect itself.
    Read(layer, "<PyroLayer LIBRARY='nothing'/>");
    EXPECT_TRUE(log.contains("ERROR: PyroLayer wrong pyro library 'nothing'"));
    layer.Init();
    EXPECT_EQ(nullptr, layer.GetEffectSet()->Add("fountain", 0, 0)->GetEmitter());
}

TEST_F(PyroEffectTest, ShowingReplaysFromNothingAndHidingKeepsItRunning)
{
    PyroEffect e;
    Read(e, "<PyroEffect library='fx' particles='fountain'/>");
    e.Init();
    e.Update(0.2f);
    EXPECT_GT(Particles(e), 0);
    e.SetVisible(false);
    e.Update(0.1f);
    EXPECT_TRUE(e.GetInstance()->IsRunning());
    e.SetVisible(true);
    // No Update has run since showing, so SetVisible itself has put the effect back to its
    // beginning.
    EXPECT_EQ(0, Particles(e));
    EXPECT_EQ(0.0f, e.GetInstance()->GetTime());
    e.Stop(true);
    EXPECT_FALSE(e.GetInstance()->IsRunning());
    e.Start();
    EXPECT_TRUE(e.GetInstance()->IsRunning());
}

TEST_F(PyroEffectTest, ClonesRunTheirOwnInstancesAndNothingIsWritten)
{
    PyroEffect e;
    Read(e, "<PyroEffect library='fx' particles='fountain'/>");
    e.Init();
    std::unique_ptr<OpalAnimation::DisplayObject> copy = e.Clone(true);
    auto* clone = dynamic_cast<PyroEffect*>(copy.get());
    ASSERT_NE(nullptr, clone);
    // No Init was called on the clone: copying an initialised effect gives the copy an instance
    // too.
    ASSERT_NE(nullptr, clone->GetInstance());
    EXPECT_NE(e.GetInstance(), clone->GetInstance());
    clone->Update(0.2f);
    EXPECT_EQ(0, Particles(e));
    EXPECT_GT(Particles(*clone), 0);

    std::unique_ptr<Opal::DOMWriter> writer(Opal::CreateDOMWriter(Opal::DOMDOC_XJSN));
    writer->StartElement("root");
    e.WriteDOM(writer.get(), "name");
    writer->StopElement();
    writer->Flush();
    EXPECT_EQ("root : {}", std::string(reinterpret_cast<const char*>(writer->GetBuffer().GetData()),
                                       std::size_t(writer->GetBuffer().GetDataSize())));
}

TEST_F(PyroEffectTest, ALayerUpdatesAndDropsItsEffects)
{
    PyroLayer layer;
    Read(layer, "<PyroLayer library='fx'/>");
    EXPECT_EQ(nullptr, layer.GetEffectSet());
    layer.Init();
    PyroEffectInstance* i = layer.GetEffectSet()->Add("fountain", 10, 10);
    layer.Update(0.1f);
    EXPECT_GT(i->GetEmitter()->GetParticleCount(), 0);
    i->Stop(true);
    // One step of 0.3 seconds is longer than the 0.2 seconds a stopped instance lingers, so the
    // set drops it.
    layer.Update(0.3f);
    EXPECT_EQ(0, layer.GetEffectSet()->GetCount());
    std::unique_ptr<OpalAnimation::DisplayObject> copy = layer.Clone(true);
    // Unlike the copy of an initialised effect, the copy of an initialised layer starts without
    // its set.
    EXPECT_EQ(nullptr, dynamic_cast<PyroLayer*>(copy.get())->GetEffectSet());
}

TEST_F(PyroEffectTest, RenderCommandsAreBoundOnlyUnderAScreen)
{
    const std::vector<uint8_t> bytes = pyrotest::Effect("wave", [](auto&, auto& l) {
        l.name = "Distortion";
        l.renderCommands = "R : { Shader : { path : 'x' }, SetTexture : { stage : 1, auto_rtt : 'parent' } }";
    });
    ASSERT_TRUE(fx->Load(pyrotest::Write(folder, "wave.pyro", bytes).c_str(), nullptr));
    PyroParticles::CPyroRenderCommands_Opal* commands = fx->GetRenderCommands().back().get();
    EXPECT_TRUE(commands->GetEvaluationFailed()) << "no render target at load";
    // The capture starts after the load, so that errors logged while loading do not count as
    // evaluation outside a screen.
    testsupport::LogCapture log;
    auto* e = new PyroEffect;
    Read(*e, "<PyroEffect library='fx' particles='wave'/>");
    OpalAnimation::DisplayObject holder;
    holder.AddChild(e, true);
    holder.InitAll();
    EXPECT_FALSE(log.contains("Error processing command")) << "outside a screen nothing is evaluated";
    Opal::ScreenWidget screen;
    auto* inner = new PyroEffect;
    Read(*inner, "<PyroEffect library='fx' particles='wave'/>");
    screen.AddChild(inner, true);
    screen.InitAll();
    // The error is the proof wanted here: it shows that InitAll under a screen did evaluate the
    // command, although there was no parent render target to bind.
    EXPECT_TRUE(
        log.contains("PyroLibrary::EvaluateRenderCommands: Error processing command: { SET_TEXTURE : "
                     "Parent RTT : On Stage : 1 }"))
        << log.text();
    // The layer is named Distortion, so this lookup ignores case, unlike the one for effect names.
    EXPECT_NE(nullptr, inner->GetInstance()->FindEmitterRenderCommands("distortion"));
}
