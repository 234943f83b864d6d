/*
 * Checks an object that reads mutator lists and orders from XML and, at Init, runs the named list
 * on the named target. Lists without a name are filed under their tag, and list names match in any
 * letter case. Each run calls InitAll and then enough updates for the moves to finish, so the
 * final x positions show which orders took effect.
 */
#include "game/controls/MutatorObject.h"

#include <gtest/gtest.h>

#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/mutators/framework/MutatorMoveOffset.h"
#include "tests/game/controls/ControlsTestSupport.h"
#include "tests/support/log/LogCapture.h"

using controls_test::GameControlsTest;

namespace {

// Of the seven orders, one names a missing target and one a missing list. Both c and a/b get more
// than one, so that their positions tell replacing from adding.
const char* const kDocument =
    "<MutatorObject name='root'>"
    "<DisplayObject name='a'><DisplayObject name='b'/></DisplayObject><DisplayObject name='c'/>"
    "<MutatorList name='Slide'><mutMoveOffset x='10' time='0.5'/></MutatorList>"
    "<MutatorList name='Jump'><mutMoveOffset x='100' time='0.5'/></MutatorList>"
    "<mutate target='a' mutator='slide'/><Mutate TARGET='a/b' Mutator='SLIDE'/>"
    "<Mutate target='missing' mutator='Slide'/><Mutate target='c' mutator='Slide'/>"
    "<Mutate target='c' mutator='Jump'/><Mutate target='a/b' mutator='NoSuchList'/>"
    "<Mutate target='a/b' mutator='Slide'/>"
    "<MutatorList><mutMoveOffset x='1' time='0.5'/></MutatorList><NoSuchClass name='x'/>"
    "</MutatorObject>";

class MutatorObjectTest : public GameControlsTest {
protected:
    // The x of each target after Init and one step.
    static std::vector<float> Run(MutatorObject& m)
    {
        // The 60 steps of 0.01 s make 0.6 s, past the 0.5 s that each move lasts, so the positions
        // read are final.
        m.InitAll();
        for (int i = 0; i < 60; ++i)
            m.Update(0.01f);
        return {m.FindChild("a")->GetX(), m.FindChild("a/b")->GetX(), m.FindChild("c")->GetX()};
    }
    static void ExpectNear(const std::vector<float>& got, const std::vector<float>& want)
    {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-3f) << "target " << i;
    }
};

}  // namespace

TEST_F(MutatorObjectTest, OrdersRunFreshCopiesOnTheirTargetsInAnyCaseAndTheLastOrderWins)
{
    testsupport::LogCapture log;
    auto m = Read<MutatorObject>(kDocument);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetOrders().size(), 7u);
    EXPECT_NE(m->GetObject("SLIDE"), nullptr);
    EXPECT_EQ(m->GetObject("x"), nullptr) << "a tag without a class is skipped";
    ASSERT_NE(m->GetObject("MutatorList"), nullptr) << "a list without a name is kept under its tag";
    EXPECT_TRUE(log.contains("MutatorObject::ParseDOM() MutatorList missing name attribute"));

    // c ends at 100 and not 110, because Jump takes over from Slide. a/b stands at 10 although a
    // moved too, since its x counts from its parent.
    ExpectNear(Run(*m), {10.0f, 10.0f, 100.0f});

    auto clone = m->Clone(true);
    auto* copy = dynamic_cast<MutatorObject*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetObject("Slide"), m->GetObject("Slide")) << "a clone has its own objects";
    // The source is gone before the clone runs, so the clone cannot lean on its lists. It starts
    // from 10, 10 and 100, which is why the second run doubles them.
    m.reset();
    SCOPED_TRACE("the lists stay whole for a second Init");
    ExpectNear(Run(*copy), {20.0f, 20.0f, 200.0f});
}

TEST_F(MutatorObjectTest, ALibraryObjectNamedByTagIsClonedAndScriptsStopHere)
{
    library.objects["Pulse"] = [] {
        auto list = std::make_unique<OpalAnimation::MutatorList>();
        list->AddMutator(std::make_unique<OpalAnimation::MutatorMoveOffset>(Opal::PointF(7.0f, 0.0f), 0.5f, 0, 0));
        return std::unique_ptr<Opal::LibraryObject>(std::move(list));
    };
    testsupport::LogCapture log;
    auto m = Read<MutatorObject>(
        "<MutatorObject><DisplayObject name='a'/><Pulse/><Mutate target='a' mutator='pulse'/></MutatorObject>");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(log.contains("MutatorObject::ParseDOM() cloned LibraryObject missing name attribute"));
    m->InitAll();
    for (int i = 0; i < 60; ++i)
        m->Update(0.01f);
    EXPECT_NEAR(m->FindChild("a")->GetX(), 7.0f, 1e-3f);

    OpalAnimation::MutatorScriptListener* listener = m.get();
    // The script would raise an error if it were run; here the call just has to return.
    listener->RunScript("error('never run')", m->FindChild("a"));
}
