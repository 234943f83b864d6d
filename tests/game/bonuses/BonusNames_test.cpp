// Bonus names, ids, bricks and icons.

#include "game/bonuses/BonusNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/match/BonusIds.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/shell/AppServices.h"

namespace {

// Keeps the names it is asked for and returns an empty item, so a lookup can be checked by its
// name without loading any picture.
class NameRecordingLibrary : public Opal::ImageLibrary {
public:
    KString ResolvePath(const KString& path) override { return path; }
    Opal::SharedItem<Opal::Image> GetImage(const KString& name) override
    {
        asked.push_back(name.c_str());
        return {};
    }
    std::vector<std::string> asked;
};

}  // namespace

TEST(BonusNames, NamesGiveIdsKindsAndIconsWhateverTheirCase)
{
    struct Case {
        const char* name;
        int id;
        int32_t kind;
        const char* icon;
    };
    // Matching ignores case but is otherwise exact: a trailing space, an unknown number, an empty
    // name and a null pointer all give 0. BonusMix has an id but neither a brick kind nor an icon.
    for (const Case& c : {Case{"BonusHammer", 1, 19, "UI_BONUS_HAMMER"}, Case{"bonusbomb2", 3, 21, "UI_BONUS_BOMB2"},
                          Case{"BONUSBOMB4", 5, 23, "UI_BONUS_BOMB4"}, Case{"BonusMagnet", 6, 25, "UI_BONUS_MAGNET"},
                          Case{"BonusMix", 7, 0, nullptr}, Case{"BonusFluids", 8, 24, "UI_BONUS_FLUIDS"},
                          Case{"BonusRow", 9, 26, "UI_BONUS_ARROW"}, Case{"BonusCol", 10, 27, "UI_BONUS_ARROW2"},
                          Case{"", 0, 0, nullptr}, Case{"BonusBomb5", 0, 0, nullptr},
                          Case{"BonusHammer ", 0, 0, nullptr}, Case{nullptr, 0, 0, nullptr}}) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(BonusIdFromName(c.name), c.id);
        EXPECT_EQ(BrickKindFromBonusName(c.name), c.kind);
        NameRecordingLibrary library;
        EXPECT_FALSE(GetBonusImageByName(c.name, library));
        // A name without an icon must not reach the library at all; an empty result alone would
        // not show this, as the double returns one for each request.
        if (c.icon)
            EXPECT_EQ(library.asked, std::vector<std::string>{c.icon});
        else
            EXPECT_TRUE(library.asked.empty());
    }
}

TEST(BonusNames, KindsAndIdsAreInverseExceptTheHammerBrick)
{
    // Id 7 is left out because it has no brick kind, and id 1 because its kind, 19, does not lead
    // back to it.
    for (int id : {2, 3, 4, 5, 6, 8, 9, 10}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(BonusIdFromBrickKind(BrickKindFromBonusId(id)), id);
    }
    EXPECT_EQ(BrickKindFromBonusId(1), 19);
    EXPECT_EQ(BonusIdFromBrickKind(19), 0);
    // Ids without a brick, including values outside the range, must give kind 0 and not some
    // neighbouring kind.
    for (int id : {0, 7, 11, 12, 13, 14, 17, 18, -1})
        EXPECT_EQ(BrickKindFromBonusId(id), 0) << id;
}
