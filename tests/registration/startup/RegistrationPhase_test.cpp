// After start-up the class registries are only read: late registrations are
// refused with a log line, and readers on several threads need no lock (the
// TSan build runs the threaded case).

#include "engine/system/RegistrationPhase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "registration/startup/RegisterStartupClasses.h"
#include "sources/opal/Animation/mutators/framework/MutatorWait.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"
#include "sources/opal/Animation/transitions/TransitionRegistry.h"
#include "sources/opal/library/LibraryObjectRegistry.h"
#include "tests/support/log/LogCapture.h"

namespace {

// Offered under the taken name "Sprite" and under its own new name, to try both replacing and
// adding an entry.
struct LateObject : OpalAnimation::DisplayObject {
    KString GetTypeName() const override { return "LateObject"; }
};
// Adds nothing to its base: being a distinct type is enough, because the test compares creator
// pointers and not behaviour.
struct LateMutator : OpalAnimation::MutatorWait {};
// The tests register this class but never create it, so the two results are not used.
struct LateTransition : Transitions::TransitionWidget {
    bool TransitionIn() override { return true; }
    bool TransitionOut() override { return true; }
};
// A type of its own lets dynamic_cast tell whether the late class took over the name.
struct LateLibraryObject : Opal::LibraryObject {
    KString GetTypeName() const override { return "LateLibraryObject"; }
};

// Closes the phase for one test and opens it again afterwards, so the other
// tests of this program may still register.
class RegistrationPhaseClosed : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before End(), after which registrations are refused. Repeating it for the next
        // test works because TearDown() has opened the phase again.
        Veltra::RegisterStartupClasses();
        RegistrationPhase::End();
    }
    // Runs even when an assertion has ended the test early, so a failure does not leave the phase
    // closed for later tests.
    void TearDown() override { RegistrationPhase::ReopenForTesting(); }
};

}  // namespace

TEST_F(RegistrationPhaseClosed, LateRegistrationsAreRefusedAndLogged)
{
    // Has to exist before the late registrations below, since constructing those objects is what
    // writes the log lines.
    testsupport::LogCapture log;
    // The creator pointers serve as identities: an entry that was replaced would hold a different
    // pointer afterwards. at() throws when the name is absent, which fails the test.
    const auto* sprite = OpalAnimation::GetDisplayObjectCreators().at("Sprite");
    const auto* wait = OpalAnimation::GetMutatorCreators().at("mutWait");
    const auto* fade = Transitions::GetTransitionCreators().at("Fade");
    const std::size_t displayObjects = OpalAnimation::GetDisplayObjectCreators().size();
    const std::size_t libraryObjects = Opal::ListLibraryObjectNames().size();

    // A different class at a higher priority would replace the entry while
    // the phase is open.
    const OpalAnimation::CDisplayObjectConcreteCreator<LateObject> lateSprite("Sprite", 10);
    // A name not yet present would add an entry instead of replacing one, which the comparison of
    // sizes below would catch.
    const OpalAnimation::CDisplayObjectConcreteCreator<LateObject> lateNew("LateObject", 0);
    const OpalAnimation::CMutatorConcreteCreator<LateMutator> lateWait("mutWait");
    const Transitions::TTransitionConcreteCreator<LateTransition> lateFade("Fade", 10);
    const Opal::CLibraryObjectConcreteCreator<LateLibraryObject> lateList("MutatorList");

    EXPECT_EQ(sprite, OpalAnimation::GetDisplayObjectCreators().at("Sprite"));
    EXPECT_EQ(displayObjects, OpalAnimation::GetDisplayObjectCreators().size());
    EXPECT_EQ(wait, OpalAnimation::GetMutatorCreators().at("mutWait"));
    EXPECT_EQ(fade, Transitions::GetTransitionCreators().at("Fade"));
    EXPECT_EQ(libraryObjects, Opal::ListLibraryObjectNames().size());
    // This registry is checked by creating an object and testing its type. A failed creation would
    // give null as well; the threaded test below covers that "MutatorList" can be created.
    EXPECT_EQ(nullptr, dynamic_cast<LateLibraryObject*>(Opal::CreateLibraryObject("MutatorList").get()));
    for (const char* line : {"Display-object registry: \"Sprite\" registered after start-up, refused",
                             "Display-object registry: \"LateObject\" registered after start-up, refused",
                             "Mutator registry: \"mutWait\" registered after start-up, refused",
                             "Transition registry: \"Fade\" registered after start-up, refused",
                             "Library-object registry: \"MutatorList\" registered after start-up, refused"}) {
        SCOPED_TRACE(line);
        // Exactly one line per attempt: a missing line and a repeated one both fail.
        EXPECT_EQ(1, log.count(line));
    }
}

TEST_F(RegistrationPhaseClosed, ReadersOnSeveralThreadsNeedNoLock)
{
    // Atomic because four threads add to it; each lookup adds 1 when it succeeds and 0 when it
    // does not.
    std::atomic<int> made{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&made] {
            for (int i = 0; i < 50; ++i) {
                made += OpalAnimation::CreateDisplayObject("Sprite") != nullptr;
                // Written in capitals on purpose: the lookup must find "mutWait" whatever the
                // case, also while other threads are reading.
                made += OpalAnimation::CreateRegisteredMutator("MUTWAIT") != nullptr;
                made += Opal::CreateLibraryObject("MutatorList") != nullptr;
                made += Transitions::GetTransitionCreators().count("Fade") == 1;
            }
        });
    }
    // A late registration meanwhile changes nothing that the readers see.
    const OpalAnimation::CDisplayObjectConcreteCreator<LateObject> late("Sprite", 10);
    // Joining comes before the total is read and before made, which the threads hold by reference,
    // goes out of scope.
    for (std::thread& reader : readers)
        reader.join();
    // 4 threads * 50 rounds * 4 lookups = 800, so a single failed lookup shows.
    EXPECT_EQ(4 * 50 * 4, made.load());
}
