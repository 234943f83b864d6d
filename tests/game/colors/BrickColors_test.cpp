#include "game/colors/BrickColors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "sources/opal/document/DOM.h"

namespace {

std::vector<Opal::ColorMatrix> Read(const char* xml)
{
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
    ASSERT_EQ(table.size(), 3u);
    EXPECT_FLOAT_EQ(table[0].gamma, 1.5f);
    // Unparsable and missing values take their places as the identity.
    EXPECT_FLOAT_EQ(table[1].gamma, 1.0f);
    EXPECT_FLOAT_EQ(table[2].gamma, 1.0f);
}

TEST(BrickColors, WrongFirstNodeOrNoDocumentGivesNothing)
{
    EXPECT_TRUE(Read("<colors><color value=\"1\"/></colors>").empty());
    EXPECT_TRUE(Read("<root><colors_sack><color value=\"1\"/></colors_sack></root>").empty());
    EXPECT_TRUE(ReadBrickColors(nullptr).empty());
}

TEST(BrickColors, ColoursOutsideOneToNineAreTheIdentity)
{
    EXPECT_FLOAT_EQ(GetBrickColors(0).gamma, 1.0f);
    EXPECT_FLOAT_EQ(GetBrickColors(10).gamma, 1.0f);
    EXPECT_FLOAT_EQ(GetBrickColors(-3).gamma, 1.0f);
}
