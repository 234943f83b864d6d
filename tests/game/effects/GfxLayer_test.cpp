// The effect layer's walk, drawing, clearing and registry, with recording
// effects that end after set times.

#include "game/effects/GfxLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sources/opal/document/DOM.h"
#include "tests/support/game/BoardFixture.h"
#include "tests/support/game/GfxDoubles.h"
#include "tests/support/log/LogCapture.h"

namespace {

using testsupport::RecordingGfx;

class GfxLayerTest : public testing::Test {
protected:
    // An effect named `name` that runs `duration` seconds (0: ends at its
    // first update).
    std::unique_ptr<RecordingGfx> Make(const std::string& name, float duration = 1.0f)
    {
        return std::make_unique<RecordingGfx>(name, duration, &calls);
    }
    // The pointer is good until the layer deletes the effect, which for a duration of 0 happens in
    // the first OnUpdate.
    RecordingGfx* Add(const std::string& name, float duration = 1.0f)
    {
        auto g = Make(name, duration);
        RecordingGfx* raw = g.get();
        layer.AddGfx(std::move(g));
        return raw;
    }
    // The calls since the last Take, then forgets them.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

    // Declared before the layer, and so destroyed after it: effects still in the layer at the end
    // of a test record their deletion here.
    std::vector<std::string> calls;
    GfxLayer layer;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(GfxLayerTest, AFinishedEffectsFollowUpRunsInTheSameFrameInItsParentsSlot)
{
    // With a duration of 0 this effect finishes in its first update. Its follow-ups then take its
    // place in the order they were added, ahead of the effect behind it, and the draw order
    // follows.
    RecordingGfx* a = Add("a", 0.0f);
    a->AddFollowUp(Make("f1"));
    a->AddFollowUp(Make("f2"));
    Add("b");
    layer.OnUpdate(0.01f);
    EXPECT_EQ(Take(), (Calls{"a start", "a update", "a delete", "f1 start", "f1 update", "f2 start", "f2 update",
                             "b start", "b update"}));
    layer.Draw(nullptr);
    EXPECT_EQ(Take(), (Calls{"f1 draw", "f2 draw", "b draw"}));
}

TEST_F(GfxLayerTest, ABlockingEffectHoldsBackEverythingBehindIt)
{
    // Started before the blocker arrives, so that the test has both a started and an unstarted
    // effect behind it.
    RecordingGfx* early = Add("early");
    layer.OnUpdate(0.01f);
    // Put the blocker in front of the running effect, and one more behind.
    auto blocker = Make("blocker");
    blocker->blocking = true;
    RecordingGfx* blockerRaw = blocker.get();
    layer.AddGfxFront(std::move(blocker));
    Add("late");
    Take();

    layer.OnUpdate(0.01f);
    // The running effect gets no update and the late one is not even started.
    EXPECT_EQ(Take(), (Calls{"blocker start", "blocker update"}));
    layer.Draw(nullptr);
    // The started effect behind the blocker is drawn, the unstarted one and
    // everything behind it are not.
    EXPECT_EQ(Take(), (Calls{"blocker draw", "early draw"}));
    // Still the time of the first update alone: an effect that is held back does not age.
    EXPECT_FLOAT_EQ(early->elapsed, 0.01f);

    // A follow-up of a blocking effect waits a frame, and hides what is
    // behind it.
    blockerRaw->AddFollowUp(Make("follow"));
    layer.OnUpdate(0.01f);
    // The blocker has run only 0.02 s of its 1 s, so the follow-up is in the layer but not
    // started. Drawing stops at the first unstarted effect, which now hides the early one that was
    // drawn a moment ago.
    EXPECT_EQ(Take(), (Calls{"blocker update"}));
    layer.Draw(nullptr);
    EXPECT_EQ(Take(), (Calls{"blocker draw"}));
}

TEST_F(GfxLayerTest, AnEffectAddedAtTheFrontHidesTheLayerUntilTheNextUpdate)
{
    Add("a");
    Add("b");
    layer.OnUpdate(0.01f);
    layer.AddGfxFront(Make("front"));
    Take();
    layer.Draw(nullptr);
    // The unstarted effect stands at the very front, so drawing ends there although the two behind
    // it have started.
    EXPECT_TRUE(Take().empty());
    layer.OnUpdate(0.01f);
    Take();
    layer.Draw(nullptr);
    EXPECT_EQ(Take(), (Calls{"front draw", "a draw", "b draw"}));
}

TEST_F(GfxLayerTest, EffectsAddedDuringTheWalkLandAtTheEndAndRunInTheSameWalk)
{
    RecordingGfx* a = Add("a");
    Add("b");
    bool once = false;
    a->onUpdate = [&](RecordingGfx&) {
        // The flag limits this to one new effect, however often the update runs.
        if (!once)
            layer.AddGfx(Make("new"));
        once = true;
    };
    layer.OnUpdate(0.01f);
    // The walk must look at the end of the list as it goes; an end noted beforehand would leave
    // the new effect for the next frame.
    EXPECT_EQ(Take(), (Calls{"a start", "a update", "b start", "b update", "new start", "new update"}));
}

TEST_F(GfxLayerTest, AFailedStartOrANullEffectIsDroppedWithoutAnUpdate)
{
    RecordingGfx* refused = Add("refused");
    refused->startAnswer = false;
    layer.AddGfx(nullptr);
    Add("b");
    // The null effect takes up an entry until the walk removes it: one refused, one null and one
    // good effect make three.
    EXPECT_EQ(layer.GetEffectCount(), 3);
    layer.OnUpdate(0.01f);
    EXPECT_EQ(Take(), (Calls{"refused start", "refused delete", "b start", "b update"}));
    EXPECT_EQ(layer.GetEffectCount(), 1);
}

TEST_F(GfxLayerTest, DeleteAllGfxGoesLastToFirstAndDeletesWhatDestructorsAdd)
{
    RecordingGfx* a = Add("a");
    Add("b");
    // The effect never runs for 100 s, so this action is carried out by its deletion and acts as a
    // destructor that touches the layer.
    a->At(100.0f, [&] { layer.AddGfx(Make("from-destructor")); });
    layer.DeleteAllGfx();
    // The effect added during the clearing is deleted as well, without a start, so the layer ends
    // up empty.
    EXPECT_EQ(Take(), (Calls{"b delete", "a delete", "from-destructor delete"}));
    EXPECT_TRUE(layer.IsEmpty());
}

TEST_F(GfxLayerTest, ClearingTheLayerFromInsideItsWalkDeletesEveryEffectOnce)
{
    Add("a");
    RecordingGfx* clearer = Add("clearer");
    Add("c");
    // The layer is emptied while the walk is still inside this effect's update.
    clearer->onUpdate = [&](RecordingGfx&) { layer.Clear(true); };
    layer.OnUpdate(0.01f);
    // Last to first would put the clearer between the other two. It goes last instead, because its
    // own update is still running and must return before it can be deleted.
    EXPECT_EQ(Take(), (Calls{"a start", "a update", "clearer start", "clearer update", "c delete", "a delete",
                             "clearer delete"}));
    EXPECT_TRUE(layer.IsEmpty());
    // A destructor that clears the layer while the walk deletes a finished
    // effect ends the walk cleanly too.
    RecordingGfx* last = Add("last", 0.0f);
    Add("next");
    // The duration of 0 makes the walk itself delete this effect, and the deletion then clears the
    // layer. The effect behind it is deleted without having been started.
    last->At(100.0f, [&] { layer.DeleteAllGfx(); });
    layer.OnUpdate(0.01f);
    EXPECT_EQ(Take(), (Calls{"last start", "last update", "last delete", "next delete"}));
    EXPECT_TRUE(layer.IsEmpty());
}

TEST_F(GfxLayerTest, DisabledLayersAndUnknownLayerNamesDeleteTheEffectAtOnce)
{
    // The layer takes ownership even when the name is not found: the effect is deleted, and is not
    // put into this layer instead.
    layer.AddGfxToLayer("GfxNowhere", Make("lost"));
    EXPECT_EQ(Take(), (Calls{"lost delete"}));
    layer.SetDisabled(true);
    layer.AddGfx(Make("refused"));
    EXPECT_EQ(Take(), (Calls{"refused delete"}));
    EXPECT_TRUE(layer.IsEmpty());
}

namespace {

// A screen with two layers of one name and one other, for the registry.
struct Screen {
    // All layers get their names and hang below the root before the first Init, which comes in a
    // second pass.
    Screen()
    {
        root.AddTypeName("ScreenWidget");
        for (const char* name : {"GfxBoard", "GfxWaves", "GfxBoard"}) {
            auto layer = std::make_unique<GfxLayer>();
            layer->SetName(name);
            layers.push_back(layer.get());
            root.AddChild(std::move(layer));
        }
        for (GfxLayer* l : layers)
            l->Init();
    }
    OpalAnimation::DisplayObject root;
    // These pointers do not own the layers; the root does. Entries 0 and 2 share one name, entry 1
    // has the other.
    std::vector<GfxLayer*> layers;
};

}  // namespace

TEST(GfxLayerRegistry, LayersOfAScreenSeeEachOtherAndTheLaterNamesakeWins)
{
    Screen s;
    GfxLayer& first = *s.layers[0];
    GfxLayer& waves = *s.layers[1];
    GfxLayer& second = *s.layers[2];
    EXPECT_EQ(waves.FindLayer("GfxBoard"), &second);
    // Three layers but two names, as the registry holds one layer per name.
    EXPECT_EQ(waves.GetRegistry().size(), 2u);
    // A layer always finds itself under its own name.
    EXPECT_EQ(first.FindLayer("GfxBoard"), &first);

    EXPECT_TRUE(first.IsIdle());
    // Run by the waves layer, yet it ends the idle state of both namesakes, since each asks the
    // layers in its registry. Its 0.02 s last for two updates.
    first.AddGfxToLayer("GfxWaves", std::make_unique<RecordingGfx>("w", 0.02f));
    EXPECT_FALSE(first.IsIdle());
    EXPECT_FALSE(second.IsIdle());
    waves.OnUpdate(0.01f);
    EXPECT_FALSE(first.IsIdle());
    waves.OnUpdate(0.01f);
    EXPECT_TRUE(first.IsIdle());

    waves.AddGfx(std::make_unique<RecordingGfx>("w", 1.0f));
    second.AddGfx(std::make_unique<RecordingGfx>("s", 1.0f));
    // Called on one layer, this empties the others in its registry too.
    second.ClearRegisteredLayers();
    EXPECT_TRUE(waves.IsEmpty());
    EXPECT_TRUE(second.IsEmpty());
}

TEST(GfxLayerRegistry, ALayerNeverInitialisedIsIdleAndParticlesDoNotCount)
{
    GfxLayer lone;
    lone.AddGfx(std::make_unique<RecordingGfx>("x", 1.0f));
    // The layer holds an effect and still reports idle, because without Init its registry is
    // empty.
    EXPECT_TRUE(lone.IsIdle());

    testsupport::ParticleLibraryDouble particles;
    GfxLayer layer;
    layer.SetParticleLibrary(&particles);
    layer.Init();
    ASSERT_NE(layer.AddPyro("spark", 1, 2), nullptr);
    // A live particle does not keep a layer busy; only effects do.
    EXPECT_TRUE(layer.IsIdle());
    EXPECT_EQ(layer.GetParticleSet()->GetCount(), 1);
    // Without a screen the library's render commands are not bound.
    EXPECT_EQ(particles.evaluations, 0);
    // Clearing removes the particles along with the effects.
    layer.Clear(true);
    EXPECT_EQ(layer.GetParticleSet()->GetCount(), 0);
}

TEST(GfxLayerParticles, DistortionStandsInTheLayersUnscaledSpaceAndReadsFromItsPlace)
{
    testsupport::ParticleLibraryDouble particles;
    GfxLayer layer;
    layer.SetParticleLibrary(&particles);
    // Setting the library is not enough: there are no particles to be had before Init.
    EXPECT_EQ(layer.AddPyro("wave_distortion1", 100, 50), nullptr);
    layer.Init();
    layer.SetScaleX(2.0f);
    layer.SetScaleY(2.0f);
    layer.SetX(30.0f);
    layer.SetY(40.0f);
    auto* p = static_cast<testsupport::ParticleInstanceDouble*>(layer.AddPyro("wave_distortion1", 100, 50));
    ASSERT_NE(p, nullptr);
    // The position is divided by the layer's scale of 2, so 100 and 50 become 50 and 25.
    EXPECT_FLOAT_EQ(p->x, 50.0f);
    EXPECT_FLOAT_EQ(p->y, 25.0f);
    EXPECT_EQ(p->uniform, "uTex1Offset");
    // The offset is the layer's own position negated, 30 and 40 giving -30 and -40, and is not
    // divided by the scale.
    EXPECT_FLOAT_EQ(p->u, -30.0f);
    EXPECT_FLOAT_EQ(p->v, -40.0f);
    // Any other particle keeps the position it was given and gets no offset, so the name decides
    // which treatment applies.
    auto* plain = static_cast<testsupport::ParticleInstanceDouble*>(layer.AddPyro("spark", 100, 50));
    EXPECT_FLOAT_EQ(plain->x, 100.0f);
    EXPECT_TRUE(plain->uniform.empty());

    layer.SetDisabled(true);
    // Callers have to allow for null, as a disabled layer makes no particle.
    EXPECT_EQ(layer.AddPyro("spark", 1, 1), nullptr);
    EXPECT_EQ(layer.AddPyroToLayer("GfxNowhere", "spark", 1, 1), nullptr);
}

namespace {

// The caller owns the document and must keep it for as long as it uses iterators into it.
std::unique_ptr<Opal::DOMDoc> ParseXml(const std::string& text)
{
    return std::unique_ptr<Opal::DOMDoc>(
        Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(), Opal::DOMDOC_XML));
}

// The root stands above the outermost tag, so its children are searched and those that are not
// elements, such as text, are passed over. Without an element the result is an empty iterator.
Opal::DOMNodeIterator FirstElement(Opal::DOMDoc& doc)
{
    const Opal::DOMNodeIterator root = doc.GetRoot();
    for (const Opal::DOMNodeIterator& e : Opal::Children(root))
        if (e.GetType() == Opal::DOMNODE_ELEMENT)
            return e;
    return {};
}

}  // namespace

TEST(GfxLayerDocument, KeysAreReadWithoutRegardToCaseAndAWrongPyroLibraryIsLogged)
{
    testsupport::LogCapture log;
    auto doc = ParseXml(
        "<GfxLayer name='GfxBoard' DEBUG='true' pyro='nothing' pyro_commands='false' "
        "tags='a;b c' layout='x=1;'/>");
    GfxLayer layer;
    layer.ParseDOM(FirstElement(*doc), nullptr);
    EXPECT_TRUE(layer.IsDebug());
    EXPECT_FALSE(layer.GetPyroCommands());
    // The list is split at the semicolon as well as at the space.
    EXPECT_TRUE(layer.HasTag("a") && layer.HasTag("b") && layer.HasTag("c"));
    EXPECT_EQ(std::string(layer.GetLayout().c_str()), "x=1;");
    EXPECT_EQ(std::string(layer.GetName().c_str()), "GfxBoard");
    // A wrong library name is only logged; the other settings of the element are still taken over.
    EXPECT_TRUE(log.contains("ERROR: GfxLayer wrong pyro library 'nothing'"));
    EXPECT_TRUE(layer.IsA("GfxLayer"));
}

TEST(GfxLayerDocument, ACopyKeepsTheSettingsButNoEffectsParticlesOrRegistry)
{
    testsupport::ParticleLibraryDouble particles;
    GfxLayer layer;
    layer.SetName("GfxTopmost");
    layer.SetParticleLibrary(&particles);
    layer.SetDisabled(false);
    layer.Init();
    layer.AddGfx(std::make_unique<RecordingGfx>("x", 1.0f));
    RegisterGameEffects();
    std::unique_ptr<OpalAnimation::DisplayObject> copy = layer.Clone(false);
    // Clone returns the base type, so the cast also proves that the copy is a layer again.
    auto* c = dynamic_cast<GfxLayer*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->IsEmpty());
    EXPECT_EQ(c->GetParticleSet(), nullptr);
    EXPECT_TRUE(c->GetRegistry().empty());
    c->Init();
    EXPECT_NE(c->GetParticleSet(), nullptr);
    // The copy was given no library of its own here, so it took over the pointer. Its Init then
    // made a second set, and the two layers share none.
    EXPECT_EQ(particles.sets.size(), 2u);
}

TEST(GfxLayerRegistry, ALayerThatDiesLeavesTheRegistriesOfTheOthers)
{
    Screen s;
    GfxLayer* waves = s.layers[1];
    // RemoveChild only detaches the layer, which leaves the deletion to the test. Deleting it
    // while still attached would leave its parent with a child that is gone.
    s.root.RemoveChild(waves);
    delete waves;
    EXPECT_EQ(s.layers[0]->FindLayer("GfxWaves"), nullptr);
    // Idleness is asked of the registered layers, so an entry left behind would be a read of freed
    // memory.
    EXPECT_TRUE(s.layers[0]->IsIdle());
    EXPECT_TRUE(s.layers[2]->IsIdle());
}

TEST(GfxLayerRegistry, TheDebugTextCountsThisLayerThenEveryRegisteredLayer)
{
    testsupport::ParticleLibraryDouble particles;
    Screen s;
    GfxLayer& first = *s.layers[0];
    GfxLayer& waves = *s.layers[1];
    first.SetParticleLibrary(&particles);
    // The screen has already run Init, but without a library. It is run again so that the layer
    // gets its particle set.
    first.Init();
    for (int i = 0; i < 3; ++i)
        first.AddGfx(std::make_unique<RecordingGfx>("a", 1.0f));
    for (int i = 0; i < 2; ++i)
        waves.AddGfx(std::make_unique<RecordingGfx>("b", 1.0f));
    ASSERT_NE(first.AddPyro("spark", 0, 0), nullptr);
    // The first pair is this layer's three effects and one particle. The second is the sum over
    // the registered layers: 3 + 2 effects and still one particle.
    EXPECT_EQ(first.GetDebugText(), "3/1  5/1");
}

TEST_F(GfxLayerTest, AFailedStartDropsTheFollowUpsTheEffectQueuedUnstarted)
{
    RecordingGfx* refused = Add("refused");
    refused->startAnswer = false;
    refused->AddFollowUp(Make("queued"));
    layer.OnUpdate(0.01f);
    // A finished effect hands its place to its follow-ups, but a refused one takes them with it:
    // they are deleted right after it and never started.
    EXPECT_EQ(Take(), (Calls{"refused start", "refused delete", "queued delete"}));
    EXPECT_TRUE(layer.IsEmpty());
}

TEST(GfxLayerTeardown, ADyingLayerTakesNothingNewAndItsParticlesAreLeftAloneByEffectsElsewhere)
{
    testsupport::ParticleLibraryDouble particles;
    std::vector<std::string> calls;
    OpalAnimation::DisplayObject root;
    root.AddTypeName("ScreenWidget");
    auto* board = new GfxLayer();
    board->SetName("GfxBoard");
    auto* waves = new GfxLayer();
    waves->SetName("GfxWaves");
    waves->SetParticleLibrary(&particles);
    root.AddChild(board, true);
    root.AddChild(waves, true);
    board->Init();
    waves->Init();

    // An effect on the board holds a particle of the waves layer.
    GfxParticleRef distortion = board->KeepPyroOnLayer("GfxWaves", "wave_distortion1", 1.0f, 2.0f);
    ASSERT_NE(distortion.Get(), nullptr);
    root.RemoveChild(waves);
    delete waves;
    // The handle outlives the layer that owned the particle and must notice the loss. Moving and
    // stopping it afterwards have to be harmless, since an effect on another layer cannot know
    // that the particle is gone.
    EXPECT_EQ(distortion.Get(), nullptr);
    distortion.SetPosition(5.0f, 5.0f);
    distortion.Stop(true);
    EXPECT_FALSE(distortion.IsHeld());

    // An effect whose destructor adds another to its dying layer: the new
    // one is deleted at once, never run.
    auto dying = std::make_unique<RecordingGfx>("dying", 1.0f, &calls);
    // No update reaches this time, so the action runs only on deletion, when the layer is already
    // being destroyed.
    dying->At(1e9f, [board, &calls] { board->AddGfx(std::make_unique<RecordingGfx>("late", 1.0f, &calls)); });
    board->AddGfx(std::move(dying));
    root.RemoveChild(board);
    delete board;
    EXPECT_EQ(calls, (Calls{"dying delete", "late delete"}));
}

TEST(GfxLayerBoard, AnExchangeNoEffectShowsLandsAtOnce)
{
    testsupport::AsciiBoard t;
    ASSERT_TRUE(t.Build(1, {"1234", "2341"}));
    NullGfxFactory nothing;
    GfxLayer layer;
    layer.SetFactory(&nothing);
    // Bricks that go there and back end where they began, so nothing has to land on the board.
    layer.AddSwap(t.board, {}, {}, t.board.GetBrick(0, 0), t.board.GetBrick(1, 0), SwapEffectMode::ThereAndBack);
    EXPECT_FALSE(t.board.HasLanded());
    layer.AddSwap(t.board, {}, {}, t.board.GetBrick(0, 0), t.board.GetBrick(1, 0), SwapEffectMode::Exchange);
    // With no effect to land the exchange at its end, the layer has to do it itself, or the board
    // would wait for it forever.
    EXPECT_TRUE(t.board.HasLanded());
    EXPECT_TRUE(layer.IsEmpty()) << "what the factory does not make leaves no entry";
}

// Effects come and go every frame: a finished effect's storage is handed to
// the next effect of its size, and the layer's order is kept meanwhile.
TEST_F(GfxLayerTest, AFinishedEffectsStorageIsReusedByTheNextOne)
{
    Add("long");
    // Kept only as an address to compare; the effect itself is gone after the update.
    const void* first = Add("short", 0.0f);
    layer.OnUpdate(0.01f);
    Take();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Made before the front effect, which has the same size and would otherwise claim the
        // freed storage first.
        const void* next = Add("again", 0.0f);
        EXPECT_EQ(next, first);
        layer.AddGfxFront(Make("front", 0.0f));
        layer.OnUpdate(0.01f);
        // Reused storage must not bring back the old place: the new effect still runs behind the
        // long one, and the front effect before it.
        EXPECT_EQ(Take(), (Calls{"front start", "front update", "front delete", "long update", "again start",
                                 "again update", "again delete"}));
    }
    EXPECT_EQ(layer.GetEffectCount(), 1);
}
