// "mutSpineLoop" restarts a scene after every interrupt of track 0;
// "mutSpineDelegate" hands a bone to code's callback every update.

#include <gtest/gtest.h>

#include <string>

#include "platform/skeletal/SkelSkeleton.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/spine/MutatorSpineLoop.h"
#include "sources/opal/Animation/spine/SpineBoneMutator.h"
#include "sources/opal/Animation/spine/SpineMovie.h"
#include "tests/sources/opal/Animation/spine/SpineTestWorld.h"

namespace {

using OpalAnimation::SpineMovie;

// SpineWorld registers the mutators in its SetUp, so the mutator tags in a layout can be turned
// into objects as soon as a test reads one.
class SpineMutatorTest : public spine_test::SpineWorld {
protected:
    // A layer holding a group holding the hero, its mutators read with it.
    std::unique_ptr<OpalAnimation::DisplayObject> ReadLayer(const std::string& mutators)
    {
        // The mutators belong to the outer layer and not to the movie, so the loop has to search
        // downwards through the group, two levels, to reach the hero.
        std::unique_ptr<OpalAnimation::DisplayObject> layer = ReadObject(
            "<DisplayObject name='layer'><DisplayObject name='group'><SpineMovie name='hero' "
            "atlas='skeletal/hero.atlas' anim='skeletal/hero.json'/></DisplayObject><mutators>" +
            mutators + "</mutators></DisplayObject>");
        // ReadObject neither loads pictures nor initialises, so both happen here, in the order
        // ReadMovie uses: the library first, then InitAll.
        library->Load(true);
        layer->InitAll();
        return layer;
    }
    static SpineMovie* Hero(OpalAnimation::DisplayObject& layer)
    {
        return dynamic_cast<SpineMovie*>(layer.FindChild("hero"));
    }
    // An empty track gives an empty string instead of a null dereference, so a cleared track
    // compares unequal to a scene name and the test fails with a readable message.
    static std::string Current(SpineMovie& movie)
    {
        SkelTrackEntry* entry = movie.GetAnimationState()->getCurrent(0);
        return entry != nullptr ? entry->animation->getName().c_str() : "";
    }
};

TEST_F(SpineMutatorTest, LoopFindsAMovieBelowItAndRestartsItsSceneAfterEveryInterrupt)
{
    std::unique_ptr<OpalAnimation::DisplayObject> layer = ReadLayer("<mutSpineLoop scene='walk'/>");
    SpineMovie* hero = Hero(*layer);
    ASSERT_NE(nullptr, hero);
    // The scene started by hand differs from the mutator's own "walk", so the name on track 0
    // tells which of the two started it.
    ASSERT_TRUE(hero->GotoAndPlay("idle", 0.0f, 0));
    layer->Update(0.1f);
    EXPECT_EQ(1, layer->GetMutatorManager()->GetCount());
    EXPECT_EQ("idle", Current(*hero));  // playing normally: left alone
    // One round would pass even if the mutator finished after its first restart; the second shows
    // that it is still attached and watching.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Clearing the track through the animation state bypasses the movie's own play calls. The
        // state is read before the next Update, so the interrupt is seen by the movie itself and
        // the return to "started" is the mutator's work.
        hero->GetAnimationState()->clearTrack(0);
        EXPECT_EQ(OpalAnimation::kSpineTrackInterrupted, hero->GetTrackState());
        layer->Update(0.1f);
        EXPECT_EQ("walk", Current(*hero));
        EXPECT_EQ(OpalAnimation::kSpineTrackStarted, hero->GetTrackState());
    }
    auto* loop = dynamic_cast<MutatorSpineLoop*>(layer->GetMutatorManager()->GetCurrent());
    ASSERT_NE(nullptr, loop);
    EXPECT_EQ("{MutatorSpineLoop scene : walk}", loop->Describe());
    // The copy takes over the scene but not the movie that was found, since that pointer belongs
    // to the object tree the original is attached to.
    std::unique_ptr<OpalAnimation::Mutator> copy = loop->Clone();
    EXPECT_EQ(nullptr, static_cast<MutatorSpineLoop*>(copy.get())->GetMovie());
    EXPECT_EQ("walk", static_cast<MutatorSpineLoop*>(copy.get())->GetScene());
    // Written back it leaves nothing.
    std::unique_ptr<Opal::DOMWriter> writer(Opal::CreateDOMWriter(Opal::DOMDOC_XML));
    // The enclosing element gives the document some content of its own, because the loop is
    // expected to add nothing to it.
    writer->StartElement("m");
    loop->WriteDOM(writer.get());
    writer->StopElement();
    writer->Flush();
    EXPECT_EQ(std::string::npos, displayobject_test::BufferText(writer->GetBuffer()).find("mutSpineLoop"));
}

TEST_F(SpineMutatorTest, LoopWithoutMovieOrSceneIsDroppedAtStart)
{
    // Each layout lacks one of the two things the loop needs: the first has a scene but no movie,
    // the second a movie but no scene name.
    for (const char* xml : {"<DisplayObject><mutators><mutSpineLoop scene='walk'/></mutators></DisplayObject>",
                            "<SpineMovie atlas='skeletal/hero.atlas' anim='skeletal/hero.json'>"
                            "<mutators><mutSpineLoop/></mutators></SpineMovie>"}) {
        SCOPED_TRACE(xml);
        std::unique_ptr<OpalAnimation::DisplayObject> object = ReadObject(xml);
        ASSERT_TRUE(object);
        object->InitAll();
        object->Update(0.1f);
        EXPECT_FALSE(object->HasMutators());
    }
}

// Serves both ways: Turn records its arguments here and returns the result the test has put in.
// The delegate holds only a raw pointer to it, so it must be alive during any update that can
// reach Turn.
struct Calls {
    int count = 0;
    SpineMovie* movie = nullptr;
    SkelBone* bone = nullptr;
    float dt = 0.0f;
    OpalAnimation::MutatorResult result = OpalAnimation::kMutatorRunning;
};

// The data pointer is the delegate's userData and is cast back unchecked, so a test that installs
// Turn must pass the address of a Calls. The bone is dereferenced without a null check, which
// relies on the delegate not calling with an unbound bone.
OpalAnimation::MutatorResult Turn(void* data, SpineMovie* movie, SkelBone* bone, float dt)
{
    auto* calls = static_cast<Calls*>(data);
    ++calls->count;
    calls->movie = movie;
    calls->bone = bone;
    calls->dt = dt;
    // The pose is really changed, so geometry built earlier no longer fits it and the movie has a
    // reason to report itself dirty.
    bone->rotation += 10.0f;
    return calls->result;
}

TEST_F(SpineMutatorTest, DelegateHandsTheBoneToItsCallbackAndTheMovieRebuilds)
{
    std::unique_ptr<SpineMovie> hero = ReadHero();
    Calls calls;
    auto delegate = std::make_unique<OpalAnimation::SpineBoneMutatorDelegate>();
    // The delegate is fully set up before it is added, because its bone is already bound when
    // AddMutator returns and a delegate without a callback does not survive the start. The move
    // then leaves this pointer empty.
    delegate->SetBoneName("arm");
    delegate->callback = Turn;
    delegate->userData = &calls;
    hero->AddMutator(std::move(delegate), false);
    hero->Update(0.25f);
    EXPECT_EQ(1, calls.count);
    EXPECT_EQ(hero.get(), calls.movie);
    EXPECT_EQ(hero->FindBone("arm"), calls.bone);
    EXPECT_FLOAT_EQ(0.25f, calls.dt);
    EXPECT_TRUE(hero->IsGeometryDirty());
    // The callback still runs in the next update, which makes the count 2, and the finished result
    // it returns removes the mutator within that same update.
    calls.result = OpalAnimation::kMutatorFinished;
    hero->Update(0.25f);
    EXPECT_EQ(2, calls.count);
    EXPECT_FALSE(hero->HasMutators());
}

TEST_F(SpineMutatorTest, DelegateWithoutCallbackOrWithAnUnknownBoneIsDroppedAtStart)
{
    // The bone "arm" exists, so the missing callback is the only reason left for dropping this
    // one.
    std::unique_ptr<SpineMovie> hero = ReadHero("", "<mutators><mutSpineDelegate bone='arm'/></mutators>");
    hero->Update(0.1f);
    EXPECT_FALSE(hero->HasMutators());
    // Its count must stay 0: the unknown bone has to be noticed before the callback runs, not by
    // it.
    Calls calls;
    auto unknown = std::make_unique<OpalAnimation::SpineBoneMutatorDelegate>();
    unknown->SetBoneName("tail");
    unknown->callback = Turn;
    unknown->userData = &calls;
    hero->AddMutator(std::move(unknown), false);
    hero->Update(0.1f);
    EXPECT_FALSE(hero->HasMutators());
    EXPECT_EQ(0, calls.count);
}

// The bone and the target are looked up on different objects: "head" on the hero that holds the
// mutator, "badge" among the hero's children as the object to act on.
TEST_F(SpineMutatorTest, DelegateBindsTheBoneOnItsObjectAndActsOnTheNamedDescendant)
{
    std::unique_ptr<SpineMovie> hero = ReadHero("", "<DisplayObject name='badge'/>");
    Calls calls;
    auto delegate = std::make_unique<OpalAnimation::SpineBoneMutatorDelegate>();
    delegate->SetBoneName("head");
    delegate->SetTargetName("badge");
    delegate->callback = Turn;
    delegate->userData = &calls;
    // AddMutator takes ownership, so a plain pointer is kept to look at the binding. It is not
    // used after the Update that drops the mutator.
    OpalAnimation::SpineBoneMutatorDelegate* raw = delegate.get();
    hero->AddMutator(std::move(delegate), false);
    EXPECT_EQ(hero->FindBone("head"), raw->GetBone());
    hero->Update(0.1f);
    EXPECT_EQ(0, calls.count);  // the badge is no movie
    EXPECT_FALSE(hero->HasMutators());
}

TEST_F(SpineMutatorTest, DelegateWritesItsBoneAndTheCommonKeys)
{
    // The name is given in capitals to show that mutator names are matched without regard to case,
    // unlike the names in the transition registry.
    std::unique_ptr<OpalAnimation::Mutator> made = OpalAnimation::CreateMutator("MUTSPINEDELEGATE");
    ASSERT_TRUE(made);
    const std::unique_ptr<Opal::DOMDoc> doc =
        displayobject_test::ParseDoc("<mutSpineDelegate bone='arm' target='x' ease_func='2' tags='a'/>");
    made->ParseDOM(displayobject_test::FirstElement(*doc), library.get());
    // The cast is unchecked and relies on the factory having made this very class; the assertion
    // above proves only that something was made.
    auto* delegate = static_cast<OpalAnimation::SpineBoneMutatorDelegate*>(made.get());
    EXPECT_EQ("arm", delegate->GetBoneName());
    std::unique_ptr<Opal::DOMWriter> writer(Opal::CreateDOMWriter(Opal::DOMDOC_XML));
    made->WriteDOM(writer.get());
    writer->Flush();
    const std::string xml = displayobject_test::BufferText(writer->GetBuffer());
    // Keys are searched one at a time, so the order of the attributes does not matter. The tag is
    // expected in its usual spelling although the mutator was created by a name in capitals.
    EXPECT_NE(std::string::npos, xml.find("<mutSpineDelegate")) << xml;
    EXPECT_NE(std::string::npos, xml.find("bone=\"arm\"")) << xml;
    EXPECT_NE(std::string::npos, xml.find("target=\"x\"")) << xml;
    EXPECT_NE(std::string::npos, xml.find("tags=\"a\"")) << xml;
    std::unique_ptr<OpalAnimation::Mutator> copy = made->Clone();
    EXPECT_EQ("arm", static_cast<OpalAnimation::SpineBoneMutatorDelegate*>(copy.get())->GetBoneName());
    EXPECT_TRUE(OpalAnimation::CreateMutator("mutSpineLoop"));
}

}  // namespace
