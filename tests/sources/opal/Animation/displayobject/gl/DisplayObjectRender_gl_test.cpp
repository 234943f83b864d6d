// A small display-object tree drawn on the OpenGL back end and read back from
// the frame: solid regions exactly, edges within 2 per channel.

#include "tests/support/gl/GLTestSupport.h"

#include <memory>

#include "engine/render/KBatch.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/shell/AppServices.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/opal/GLAppFixture.h"

using namespace gltest;

namespace {

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kYellow{255, 255, 0, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

// Fills its rectangle in one colour.
class Fill : public OpalAnimation::DisplayObject {
public:
    Fill(float x0, float y0, float w, float h, Opal::Color c) : color(c)
    {
        SetX(x0);
        SetY(y0);
        SetWidth(w);
        SetHeight(h);
    }
    void Draw(Opal::Graphics* g) override
    {
        g->SetColor(color);
        g->FillRect(0.0f, 0.0f, width, height);
    }
    Opal::Color color;
};

class DisplayTreeTest : public testsupport::GLAppFixture<> {
protected:
    ::testing::AssertionResult Solid(int x1, int y1, int x2, int y2, Rgba c)
    {
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) {
                const Rgba got = readPixel(x, y, kHeight);
                if (got != c)
                    return ::testing::AssertionFailure()
                           << "at (" << x << ", " << y << ") " << near(got, c, 0).message();
            }
        return ::testing::AssertionSuccess();
    }
};

}  // namespace

TEST_F(DisplayTreeTest, RotatedScaledAndClippedChildren)
{
    OpalAnimation::DisplayObject root;
    auto* panel = new Fill(100, 100, 200, 200, Opal::Color(0.0f, 0.0f, 1.0f, 1.0f));
    panel->SetClipChildren(true);
    root.AddChild(panel, true);
    // 100 x 50 turned a quarter about its middle (100, 75 in the panel):
    // it stands 50 wide and 100 high.
    auto* turned = new Fill(50, 50, 100, 50, Opal::Color(1.0f, 0.0f, 0.0f, 1.0f));
    turned->SetRotation(1.5707964f);
    panel->AddChild(turned, true);
    // 20 x 20 doubled about its middle (160, 160 in the panel).
    auto* doubled = new Fill(150, 150, 20, 20, Opal::Color(0.0f, 1.0f, 0.0f, 1.0f));
    doubled->SetScaleX(2.0f);
    doubled->SetScaleY(2.0f);
    panel->AddChild(doubled, true);
    // Reaches 30 pixels past the panel's right and bottom edges.
    panel->AddChild(new Fill(180, 180, 50, 50, Opal::Color(1.0f, 1.0f, 0.0f, 1.0f)), true);

    Opal::Graphics g(true);
    root.Render(&g);
    g.EndBatch();

    EXPECT_TRUE(Solid(102, 102, 170, 120, kBlue));
    EXPECT_TRUE(Solid(177, 127, 223, 173, kRed));
    EXPECT_TRUE(Solid(177, 173, 223, 223, kRed));
    EXPECT_TRUE(Solid(177, 227, 223, 238, kBlue));
    EXPECT_TRUE(Solid(242, 242, 278, 278, kGreen));
    EXPECT_TRUE(Solid(281, 281, 299, 299, kYellow));
    // Clipped at the panel's edges.
    EXPECT_TRUE(Solid(302, 282, 330, 330, kBlack));
    EXPECT_TRUE(Solid(282, 302, 299, 330, kBlack));
    EXPECT_TRUE(Solid(90, 90, 99, 310, kBlack));
    // Edges within 2.
    EXPECT_TRUE(near(readPixel(176, 150, kHeight), kRed));
    EXPECT_TRUE(near(readPixel(173, 150, kHeight), kBlue));
    EXPECT_TRUE(near(readPixel(299, 290, kHeight), kYellow));
}
