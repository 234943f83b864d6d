/*
 * Checks how many colours a level gets and which ones. Permutations are read from XML by
 * ReadBrickSet and installed with SetBrickSet. ChooseLevelColours then deals from that installed
 * set, or draws random colours when no permutation has the wanted size. The set outlives a single
 * call, so the fixture empties it after each test.
 */
#include "game/gameplay/LevelColours.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "engine/math/Random.h"
#include "game/level/LevelInfo.h"
#include "sources/opal/document/DOM.h"
#include "tests/support/log/LogCapture.h"

namespace {

std::vector<std::vector<int32_t>> Parse(const std::string& xml)
{
    std::unique_ptr<Opal::DOMDoc> doc(
        Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), Opal::DOMDOC_XML));
    return ReadBrickSet(doc.get());
}

class LevelColoursTest : public testing::Test {
protected:
    // Without this, permutations installed by one test would still be dealt in the next.
    void TearDown() override { SetBrickSet({}); }
};

}  // namespace

TEST_F(LevelColoursTest, TheCountComesFromTheLevelOrItsGridAndStaysWithinNineColours)
{
    struct Case {
        int grid;
        int bricks;
        int expected;
        bool logged;
    };
    // A bricks value of 0 means the grid type decides: 5 colours for type 1, 6 for types 2 and 3.
    // Other values are clamped to 1..9, and only a clamped one is logged, so 9 passes silently
    // while 12 and -3 do not.
    const Case cases[] = {{1, 0, 5, false}, {2, 0, 6, false}, {3, 0, 6, false}, {1, 4, 4, false},
                          {2, 9, 9, false}, {1, 12, 9, true}, {1, -3, 1, true}, {1, 30000, 9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "grid " << c.grid << " bricks " << c.bricks);
        LevelInfo info;
        info.SetParam(LevelParam::GridType, c.grid);
        info.SetParam(LevelParam::BricksCount, c.bricks);
        testsupport::LogCapture log;
        EXPECT_EQ(LevelColourCount(info), c.expected);
        EXPECT_EQ(log.contains("colours; it gets"), c.logged);
    }
}

TEST_F(LevelColoursTest, TheBrickSetDocumentGivesPermutationsOfColoursOneToNine)
{
    // Tag case and the separators are free, other elements are skipped, and colours outside 1..9
    // are dropped one by one, so "0, 3, 12, -1, 5" leaves {3, 5}. A permutation with nothing left,
    // such as "x", adds no entry.
    testsupport::LogCapture log;
    EXPECT_EQ(Parse("<Permutations><permutation>1,2,3,4,5</permutation>"
                    "<Permutation>2; 4 ;6 ;7 ;9</Permutation><other>3 3 3</other>"
                    "<permutation>0, 3, 12, -1, 5</permutation><permutation>x</permutation></Permutations>"),
              (std::vector<std::vector<int32_t>>{{1, 2, 3, 4, 5}, {2, 4, 6, 7, 9}, {3, 5}}));
    EXPECT_EQ(log.count("brickset: colour 12 dropped"), 1);
    EXPECT_TRUE(Parse("<Colours><permutation>1,2</permutation></Colours>").empty());
    EXPECT_TRUE(ReadBrickSet(nullptr).empty());
}

TEST_F(LevelColoursTest, ALevelIsDealtOneOfThePermutationsOfItsSizeOrRandomColours)
{
    SetBrickSet({{1, 2, 3, 4, 5}, {2, 4, 6, 7, 9}});
    std::set<std::vector<int32_t>> dealt;
    for (int seed = 1; seed <= 40; ++seed) {
        Opal::SeedRand(seed);
        // The 8 must vanish: the dealt colours replace what the list held.
        std::vector<int32_t> list{8};
        ChooseLevelColours(list, 5);
        dealt.insert(list);
    }
    EXPECT_EQ(dealt, (std::set<std::vector<int32_t>>{{1, 2, 3, 4, 5}, {2, 4, 6, 7, 9}}));

    // No installed permutation has any of these sizes, so the colours are random, yet still
    // sorted, distinct and within 1..9. A count of 12 is treated as 9, and 0 or -4 as 1.
    for (int n : {6, 1, 9, 12, 0, -4}) {
        SCOPED_TRACE(n);
        std::vector<int32_t> list;
        ChooseLevelColours(list, n);
        const size_t expected = size_t(std::clamp(n, 1, 9));
        ASSERT_EQ(list.size(), expected);
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
        EXPECT_EQ(std::set<int32_t>(list.begin(), list.end()).size(), expected);
        EXPECT_GE(list.front(), 1);
        EXPECT_LE(list.back(), 9);
    }
}
