// The board's picture cache: a name is looked up in the library once, at its
// first request, whether it was expected before or not; expecting names asks
// the library nothing.

#include "game/boardview/LibraryBoardImages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/board/BoardImageNames.h"
#include "game/boardview/MatchBrickRenderer.h"
#include "game/kinds/BrickKinds.h"
#include "tests/support/game/BoardTestImages.h"
#include "tests/support/opal/RecordingGraphics.h"

namespace {

// Counts the library's lookups by name; names starting "MISSING" are absent.
class CountingLibrary : public Opal::ImageLibrary {
public:
    explicit CountingLibrary(testsupport::BoardTestImages& images) : m_images(images) {}
    KString ResolvePath(const KString& path) override { return path; }
    Opal::SharedItem<Opal::Image> GetImage(const KString& name) override
    {
        const std::string text = name.c_str();
        // Counted before the test for a missing name, so failed lookups are counted as well.
        ++lookups[text];
        if (text.rfind("MISSING", 0) == 0)
            return {};
        return m_images.GetImage(name);
    }

    std::map<std::string, int> lookups;

private:
    testsupport::BoardTestImages& m_images;
};

// Each member is built on the one before it: the pictures on the recorder's device, the library on
// the pictures, the cache on the library. Members are initialised in the order of declaration, so
// this order has to stay.
struct BoardImagesCache : testing::Test {
    testsupport::RecordingGraphics recorder;
    testsupport::BoardTestImages pictures{&recorder.device};
    CountingLibrary library{pictures};
    LibraryBoardImages images{&library};
};

}  // namespace

TEST_F(BoardImagesCache, EachNameIsLookedUpOnceAtItsFirstRequestExpectedOrNot)
{
    struct Case {
        const char* name;
        bool expected;
        bool found;
    };
    const Case cases[] = {
        {"BRICK_1", false, true},
        {"BRICK_2", true, true},
        {"MISSING_PICTURE_UNEXPECTED", false, false},
        {"MISSING_PICTURE_EXPECTED", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.expected) {
            images.Expect(c.name);
            // count leaves the map as it is, whereas the index operator would add an entry of 0
            // for the name.
            EXPECT_EQ(library.lookups.count(c.name), 0u) << "expecting asks the library nothing";
        }
        Opal::Image* first = images.GetImage(c.name);
        EXPECT_EQ(first != nullptr, c.found);
        // Expecting a name that was already requested must not discard its result. The next
        // request gives the same pointer, null for a miss, and the library's count stays at 1.
        images.Expect(c.name);
        EXPECT_EQ(images.GetImage(c.name), first);
        EXPECT_EQ(library.lookups[c.name], 1) << "a miss is not asked again either";
    }
}

TEST_F(BoardImagesCache, ExpectingTheBrickLooksAsksNothingAndTheLooksFindTheirPictures)
{
    ExpectBrickLooks(images);
    EXPECT_TRUE(library.lookups.empty());
    const std::string name = BrickImageName(BrickKind::Bomb2);
    EXPECT_NE(images.GetImage(name), nullptr);
    // The single lookup comes from the GetImage call above, not from the expecting.
    EXPECT_EQ(library.lookups[name], 1);
}

TEST(BoardImagesWithoutLibrary, GiveNoPictures)
{
    LibraryBoardImages images(nullptr);
    // With no library both calls must still work: the name is accepted and its picture is null.
    images.Expect("BRICK_1");
    EXPECT_EQ(images.GetImage("BRICK_1"), nullptr);
}
