/*
 * Feeds XML text to ReadBrickColors and checks which entries make it into the table, then checks
 * GetBrickColors outside its range and the content of the shipped colour file. Position in the
 * table is what identifies a colour, so the tests care about order and about entries that cannot
 * be read.
 */
#include "game/colors/BrickColors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <memory>

#include "sources/opal/document/DOM.h"

namespace {

std::vector<Opal::ColorMatrix> Read(const char* xml)
{
    // The length comes from strlen, so the text has to end in a zero byte. The document is freed
    // on return; the table is handed back by value.
    std::unique_ptr<Opal::DOMDoc> doc(
        Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(xml), std::strlen(xml), 0));
    return ReadBrickColors(doc.get());
}

}  // namespace

TEST(BrickColors, ReadsColourEntriesInOrder)
{
    const auto table = Read(
        "<COLORS_SACK>"
        "<color value=\"2,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1, 1.5\"/>"
        "<other value=\"1\"/>"
        "<Color value=\"not numbers\"/>"
        "<color/>"
        "</COLORS_SACK>");
    // Three of the four children count: element names match in either case, and <other> is
    // skipped. The first value holds 16 matrix numbers followed by the gamma.
    ASSERT_EQ(table.size(), 3u);
    EXPECT_FLOAT_EQ(table[0].gamma, 1.5f);
    // Unparsable and missing values take their places as the identity.
    EXPECT_FLOAT_EQ(table[1].gamma, 1.0f);
    // Had the bad entries been dropped, later colours would move up and take the wrong index.
    EXPECT_FLOAT_EQ(table[2].gamma, 1.0f);
}

TEST(BrickColors, WrongFirstNodeOrNoDocumentGivesNothing)
{
    EXPECT_TRUE(Read("<colors><color value=\"1\"/></colors>").empty());
    // The right element one level too deep is not searched for.
    EXPECT_TRUE(Read("<root><colors_sack><color value=\"1\"/></colors_sack></root>").empty());
    EXPECT_TRUE(ReadBrickColors(nullptr).empty());
}

TEST(BrickColors, ColoursOutsideOneToNineAreTheIdentity)
{
    EXPECT_FLOAT_EQ(GetBrickColors(0).gamma, 1.0f);
    EXPECT_FLOAT_EQ(GetBrickColors(10).gamma, 1.0f);
    EXPECT_FLOAT_EQ(GetBrickColors(-3).gamma, 1.0f);
}

// The shipped table: one tint per brick colour, each scaling red, green and
// blue (the opening sack's pictures are pale and take its colour from it).
TEST(BrickColors, TheShippedTableTintsEachOfTheNineSackColoursItsOwnWay)
{
    std::ifstream in(std::string(VELTRA_SOURCE_DIR) + "/content/properties/brickcolors.xml", std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened also reads as empty, so this stops the test before the table
    // checks.
    ASSERT_FALSE(xml.empty());
    const auto table = Read(xml.c_str());
    ASSERT_EQ(table.size(), 9u);
    std::set<std::vector<float>> tints;
    for (const Opal::ColorMatrix& colour : table) {
        const Opal::Matrix4& m = colour.GetMatrix();
        // Elements 0, 5 and 10 are the diagonal of the 4 x 4 matrix, the factors for red, green
        // and blue; element 15 is the one for alpha.
        const std::vector<float> tint = {m.m[0], m.m[5], m.m[10]};
        // A plain 1, 1, 1 would fail, since its smallest factor is 1.
        EXPECT_LT(*std::min_element(tint.begin(), tint.end()), 0.5f) << "a colour, not white";
        EXPECT_FLOAT_EQ(m.m[15], 1.0f) << "alpha kept";
        tints.insert(tint);
    }
    // The set merges equal tints, so nine entries mean that no two colours share one.
    EXPECT_EQ(tints.size(), 9u);
}
