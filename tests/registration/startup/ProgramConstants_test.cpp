// The program-wide constants and the shared generators that exist before the
// entry point runs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/math/Random.h"
#include "game/board/BoardRandom.h"
#include "game/bonuses/BonusNames.h"
#include "game/level/LevelFile.h"
#include "game/profile/ProfileManager.h"
#include "sources/opal/Animation/controls/ButtonWidget.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/shell/AppRandom.h"

// The id and the brick kind are two separate numberings with no fixed distance between them: Bomb4
// is 5 and 23, Magnet 6 and 25, Fluids 8 and 24. Neither can be computed from the other, so each
// row states both.
TEST(ProgramConstants, BonusNamesGiveTheirIdsKindsAndIcons)
{
    // Mixer is a known name with id 7, yet its kind is 0 and it has no icon. A kind of 0 therefore
    // does not prove that a name is unknown; an id of 0 does.
    const struct {
        const char* name;
        int id;
        int32_t kind;
        const char* icon;
    } bonuses[] = {
        {BonusName::Hammer, 1, 19, "UI_BONUS_HAMMER"},
        {BonusName::Bomb1, 2, 20, "UI_BONUS_BOMB1"},
        {BonusName::Bomb2, 3, 21, "UI_BONUS_BOMB2"},
        {BonusName::Bomb3, 4, 22, "UI_BONUS_BOMB3"},
        {BonusName::Bomb4, 5, 23, "UI_BONUS_BOMB4"},
        {BonusName::Magnet, 6, 25, "UI_BONUS_MAGNET"},
        {BonusName::Mixer, 7, 0, nullptr},
        {BonusName::Fluids, 8, 24, "UI_BONUS_FLUIDS"},
        {BonusName::Row, 9, 26, "UI_BONUS_ARROW"},
        {BonusName::Column, 10, 27, "UI_BONUS_ARROW2"},
    };
    // The spellings are written out again so that a changed constant fails here. Entries pair with
    // bonuses by index, so a row added to one array needs its partner at the same place in the
    // other.
    const char* names[] = {"BonusHammer", "BonusBomb1", "BonusBomb2",  "BonusBomb3", "BonusBomb4",
                           "BonusMagnet", "BonusMix",   "BonusFluids", "BonusRow",   "BonusCol"};
    for (std::size_t i = 0; i < std::size(bonuses); ++i) {
        const auto& b = bonuses[i];
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(b.name, names[i]);
        EXPECT_EQ(BonusIdFromName(b.name), b.id);
        EXPECT_EQ(BrickKindFromBonusName(b.name), b.kind);
        if (b.icon == nullptr)
            EXPECT_EQ(GetBonusIconName(b.name), nullptr);
        else
            EXPECT_STREQ(GetBonusIconName(b.name), b.icon);
    }
    // Upper and lower case do not matter to the lookups.
    EXPECT_EQ(BonusIdFromName("bonushammer"), 1);
    EXPECT_EQ(BrickKindFromBonusName("bonushammer"), 19);
    // Apart from case the whole name must match: a trailing space or a missing prefix makes it
    // unknown, which gives 0, 0 and null.
    for (const char* other : {"", "BonusHammer ", "Hammer"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(BonusIdFromName(other), 0);
        EXPECT_EQ(BrickKindFromBonusName(other), 0);
        EXPECT_EQ(GetBonusIconName(other), nullptr);
    }
}

TEST(ProgramConstants, FolderFileAndStateNames)
{
    // Four digits is a minimum width, not a limit: 7 is padded to 0007, while 12345 keeps all
    // five.
    EXPECT_EQ(LevelFile::MakeFileName(7), "0007.lvl");
    EXPECT_EQ(LevelFile::MakeFileName(12345), "12345.lvl");
    EXPECT_STREQ(ProfileManager::kProfilesFolder, "profiles");
    const char* states[] = {Opal::ButtonStateName::kIdle,       Opal::ButtonStateName::kMouseOver,
                            Opal::ButtonStateName::kMouseDown,  Opal::ButtonStateName::kMouseUp,
                            Opal::ButtonStateName::kMouseLeave, Opal::ButtonStateName::kDisabled};
    const char* expected[] = {"idle", "mouseover", "mousedown", "mouseup", "mouseleave", "disabled"};
    for (std::size_t i = 0; i < std::size(states); ++i)
        EXPECT_STREQ(states[i], expected[i]);
}

// The application, global and board generators start from the same seed and
// give the same sequence until one of them is reseeded; reseeding one leaves
// the other two alone. Checked in a fresh process, before anything drew.
TEST(ProgramConstants, TheThreeGeneratorsAgreeUntilOneIsReseeded)
{
    // This style runs the statement in a newly started copy of the test program, so draws made by
    // earlier tests cannot shift the sequences. It must be set before EXPECT_EXIT.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code alone, so the comparisons are gathered in agree and
    // differing instead of using EXPECT.
    EXPECT_EXIT(
        {
            Opal::MersenneTwister reference(4357);
            bool agree = true;
            for (int i = 0; i < 1000; ++i) {
                // One reference number is compared with one draw from each generator, which keeps
                // all four in step. After a mismatch && skips further draws, but by then the
                // result is already a failure.
                const uint32_t expected = reference.Next();
                agree = agree && Opal::AppRandom().Next() == expected && Opal::GlobalRandom().Next() == expected &&
                        BoardRandom().Next() == expected;
            }
            SeedBoardRandom(99);
            int differing = 0;
            for (int i = 0; i < 100; ++i) {
                // The reference is not reseeded and goes on from draw 1001, as the two untouched
                // generators must.
                const uint32_t expected = reference.Next();
                agree = agree && Opal::AppRandom().Next() == expected && Opal::GlobalRandom().Next() == expected;
                // Kept outside the && chain so that the board generator draws in every round.
                // Asking for more than 90 of 100 leaves room for chance matches.
                differing += BoardRandom().Next() != expected;
            }
            std::exit(agree && differing > 90 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
