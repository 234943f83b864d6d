/*
 * Checks a level's preview card in two ways: filled directly from level data, and loading a level
 * file through the task queues. Both tests build the card from one layout string and judge it by
 * which named children are visible. The fixture points the path rules into a temp folder for as
 * long as a test runs. In the queue test the level file must be written and the queues started
 * before SetLevel, and the main-thread pump must then be turned by hand until the result reaches
 * the card.
 */
#include "tools/editor/windows/LevelIndicator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/files/KPathRules.h"
#include "engine/threads/TaskQueues.h"
#include "game/level/LevelFile.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/graphics/Image.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/support/temp/TempFolder.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "tests/support/wait/StateWait.h"

namespace {

// Both Collect slots hold the same child names, so a check has to name the slot in its path, as in
// Collect2/CollectGold.
const char* const kCard =
    "<LevelIndicator><Label name='Level'/><DisplayObject name='Updating'/><DisplayObject name='GridRect'/>"
    "<DisplayObject name='GridHex'/><DisplayObject name='TimerMoves'/><DisplayObject name='TimerTime'/>"
    "<DisplayObject name='Collect1'><DisplayObject name='CollectFaller'/><DisplayObject name='CollectGold'/>"
    "<DisplayObject name='CollectBrick1'/><DisplayObject name='Empty'/></DisplayObject>"
    "<DisplayObject name='Collect2'><DisplayObject name='CollectFaller'/><DisplayObject name='CollectGold'/>"
    "<DisplayObject name='CollectBrick1'/><DisplayObject name='Empty'/></DisplayObject>"
    "<DisplayObject name='Features'><DisplayObject name='chain'/><DisplayObject name='teleport'/></DisplayObject>"
    "</LevelIndicator>";

class LevelCard : public ::testing::Test {
protected:
    LevelCard()
    {
        // The function-local static is built once, by the first fixture, and lives until the
        // program ends, so it outlasts the cards of every test.
        static const OpalAnimation::CDisplayObjectConcreteCreator<LevelIndicator> creator(LevelIndicator::kTypeName, 0);
        KPathRules::setGameFolder((temp / "game").c_str());
        KPathRules::setUserDataFolder((temp / "user").c_str());
    }
    ~LevelCard() override
    {
        // A destructor body runs before the members are destroyed, so both folder settings are
        // replaced while temp still exists.
        KPathRules::setGameFolder("");
        KPathRules::setUserDataFolder("");
    }
    std::shared_ptr<LevelIndicator> Card()
    {
        auto doc = displayobject_test::ParseDoc(kCard);
        std::unique_ptr<OpalAnimation::DisplayObject> object =
            OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), nullptr);
        // The cast comes before release: on a mismatch the unique_ptr still owns the object and
        // deletes it on return. On a match release gives it up and the shared_ptr takes over the
        // same pointer.
        auto* card = dynamic_cast<LevelIndicator*>(object.get());
        if (card == nullptr)
            return nullptr;
        (void)object.release();
        return std::shared_ptr<LevelIndicator>(card);
    }
    static bool Shown(OpalAnimation::DisplayObject& card, const char* path)
    {
        // A path that finds nothing gives false just as a hidden child does, so false alone does
        // not prove that the child exists.
        OpalAnimation::DisplayObject* child = card.FindChild(path);
        return child != nullptr && child->IsVisibleInTree();
    }

    TempFolder temp{"levelcard"};
};

TEST_F(LevelCard, ShowsTheFirstTwoTargetsAndTheFeatures)
{
    auto card = Card();
    ASSERT_NE(card, nullptr);
    LevelInfo info;
    info.SetParam(LevelParam::GridType, 2);
    info.SetParam(LevelParam::PlayType, 1);
    // Three targets are set for two slots. CollectFaller takes the first and CollectGold the
    // second although Collect1 was set before them, so the slots do not follow the order of the
    // SetParam calls.
    info.SetParam(LevelParam::Collect1, 30);
    info.SetParam(LevelParam::CollectGold, 4);
    info.SetParam(LevelParam::CollectFaller, 2);
    info.AddFieldType(LevelFieldType::Teleports);
    LevelIndicator::Fill(*card, info, true);
    EXPECT_FALSE(Shown(*card, "Updating"));
    EXPECT_TRUE(Shown(*card, "GridHex"));
    EXPECT_FALSE(Shown(*card, "GridRect"));
    EXPECT_TRUE(Shown(*card, "TimerTime"));
    EXPECT_TRUE(Shown(*card, "Collect1/CollectFaller"));
    EXPECT_TRUE(Shown(*card, "Collect2/CollectGold"));
    EXPECT_FALSE(Shown(*card, "Collect2/CollectBrick1")) << "a third target is not shown";
    EXPECT_TRUE(Shown(*card, "Features/teleport"));
    EXPECT_FALSE(Shown(*card, "Features/chain"));

    // Filling the same card again, now with false, must undo the first fill: both slots turn to
    // Empty and the grid and feature marks go out.
    LevelIndicator::Fill(*card, info, false);
    EXPECT_TRUE(Shown(*card, "Collect1/Empty"));
    EXPECT_TRUE(Shown(*card, "Collect2/Empty"));
    EXPECT_FALSE(Shown(*card, "GridHex"));
    EXPECT_FALSE(Shown(*card, "Features/teleport"));
}

TEST_F(LevelCard, AWorkerReadsTheFileAndTheMainThreadFillsLiveCardsOnly)
{
    LevelMap map;
    map.Resize(13, 10);
    LevelInfo info;
    info.SetParam(LevelParam::GridType, 1);
    // Written before the queues start, so the file is there when the cards ask for level 7; a
    // failed write ends the test with no queue running.
    ASSERT_TRUE(LevelFile::Write(map, info, 7, ""));
    KSystem::resetMainThreadTaskPump();
    KSystem::startTaskQueues();
    auto card = Card();
    auto gone = Card();
    // Two requests for one level make two results due, one for a card that lives on and one for a
    // card that is gone.
    card->SetLevel(7, "");
    gone->SetLevel(7, "");
    gone.reset();  // the browser closed before the read ended
    auto* label = dynamic_cast<OpalAnimation::Label*>(card->FindChild("Level"));
    ASSERT_NE(label, nullptr);
    // Nothing has been pumped yet, so the label text does not wait for the file. Level 7 is padded
    // to four digits.
    EXPECT_EQ(std::string(label->GetText().c_str()), "0007");
    const auto until = testsupport::StateDeadline();
    // The Updating child serves as the sign that the load is still running. The deadline ends the
    // loop if no result comes, and the check after it then fails instead of the test hanging.
    while (Shown(*card, "Updating") && std::chrono::steady_clock::now() < until) {
        KSystem::pumpMainThreadTasks();
        std::this_thread::yield();
    }
    KSystem::finishTaskQueues();
    KSystem::resetMainThreadTaskPump();
    EXPECT_FALSE(Shown(*card, "Updating"));
    EXPECT_TRUE(Shown(*card, "GridRect"));
}

}  // namespace
