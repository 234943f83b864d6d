// A render target on the OpenGL back end: its children are drawn into the
// texture after the frame and the texture is shown in the object's place.

#include "tests/support/gl/GLTestSupport.h"

#include <initializer_list>
#include <memory>
#include <string>

#include "engine/render/KBatch.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/drawables/FillRect.h"
#include "sources/opal/Animation/render/RenderTargetDO.h"
#include "sources/opal/graphics/Graphics.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/opal/TestObjectLibrary.h"
#include "tests/support/opal/GLAppFixture.h"

using namespace gltest;

namespace {

class RenderTargetGL : public testsupport::GLAppFixture<> {
protected:
    void SetUp() override { GLAppFixture::SetUp(); }
    // A render target "t" at (100, 100) of 100 x 50 holding a fill "fill"
    // (red unless changed); `attributes` go on the render target.
    // The root is 100 x 50 too, and both follow the root's size when it is
    // laid out.
    OpalAnimation::RenderTargetDO* Load(const std::string& attributes)
    {
        const std::string follow = "layout='width=parent.width,height=parent.height'";
        auto doc = displayobject_test::ParseDoc(
            "<DisplayObject size='100,50'><RenderTarget name='t' x='100' y='100' " + follow + " " + attributes +
            "><FillRect name='fill' bgcolor='255,0,0,255' " + follow + "/></RenderTarget></DisplayObject>");
        root = OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), &library);
        if (!root)
            return nullptr;
        root->InitAll();
        return dynamic_cast<OpalAnimation::RenderTargetDO*>(root->FindChild("t"));
    }
    // One frame as the shell runs it: update, draw, then the overlay step
    // that refreshes render targets; returns the colour shown at (x, y).
    Rgba Frame(std::initializer_list<OpalAnimation::RenderTargetDO*> targets, int x = 150, int y = 125)
    {
        root->Update(0.01f);
        rs().beginFrame(true);
        Rgba shown;
        {
            Opal::Graphics g(true);
            g.BeginBatch();
            root->Render(&g);
            g.EndBatch();
            shown = readPixel(x, y, kHeight);
            for (OpalAnimation::RenderTargetDO* t : targets)
                t->DrawOverlay(&g);
        }
        return shown;
    }
    static void SetRed(OpalAnimation::DisplayObject& target, int red)
    {
        auto* fill = dynamic_cast<OpalAnimation::FillRect*>(target.FindChild("fill"));
        ASSERT_NE(fill, nullptr);
        fill->SetBgColor(Opal::Color(float(red) / 255.0f, 0.0f, 0.0f, 1.0f));
    }

    testsupport::TestLayoutServices layout;
    testsupport::TestObjectLibrary library;
    std::unique_ptr<OpalAnimation::DisplayObject> root;
};

}  // namespace

TEST_F(RenderTargetGL, ShowsItsChildrenFromTheTexture)
{
    auto doc = displayobject_test::ParseDoc(
        "<DisplayObject><RenderTarget name='t' x='100' y='100' size='100,50'>"
        "<FillRect name='red' layoutnew='' size='100,50' bgcolor='255,0,0,255'/>"
        "<FillRect layoutnew='' x='50' y='25' size='50,25' bgcolor='0,0,255,255'/>"
        "</RenderTarget></DisplayObject>");
    std::unique_ptr<OpalAnimation::DisplayObject> root =
        OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), &library);
    ASSERT_TRUE(root);
    root->InitAll();
    root->Update(0.01f);
    auto* target = dynamic_cast<OpalAnimation::RenderTargetDO*>(root->FindChild("t"));
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->GetTexture(), nullptr);

    // The frame's drawing, then the overlay step renders the texture.
    {
        Opal::Graphics g(true);
        root->Render(&g);
        target->DrawOverlay(&g);
    }
    ASSERT_EQ(target->GetState(), OpalAnimation::RenderTargetDO::kContentReady);

    // Next frame: the object shows the texture, rendered before the red
    // child was hidden; the children themselves are not drawn.
    target->FindChild("red")->visible = false;
    rs().beginFrame(true);
    {
        Opal::Graphics g(true);
        g.BeginBatch();
        root->Render(&g);
        g.EndBatch();
    }
    EXPECT_TRUE(near(readPixel(110, 110, kHeight), {255, 0, 0, 255}));
    EXPECT_TRUE(near(readPixel(190, 140, kHeight), {0, 0, 255, 255}));
    EXPECT_TRUE(near(readPixel(140, 140, kHeight), {255, 0, 0, 255}));
    EXPECT_TRUE(near(readPixel(90, 90, kHeight), {0, 0, 0, 255}));
    EXPECT_TRUE(near(readPixel(210, 140, kHeight), {0, 0, 0, 255}));
}

TEST_F(RenderTargetGL, RefreshesItsPictureEveryIntervalOfUpdates)
{
    // The child's red changes every frame; the picture shows the red of the
    // frame it was last rendered in, so the frames at which the shown red
    // changes are the refreshes.
    struct Case {
        const char* rate;
        int interval;
    };
    const Case cases[] = {{"60", 1}, {"30", 2}, {"7", 8}, {"0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        OpalAnimation::RenderTargetDO* target = Load(std::string("refresh_rate='") + c.rate + "'");
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->GetRefreshInterval(), c.interval);
        std::vector<int> refreshes;
        int shownBefore = -1;
        for (int frame = 1; frame <= 24; ++frame) {
            SetRed(*target, frame * 10);
            const int shown = Frame({target})[0];
            if (frame > 2 && shown != shownBefore)
                refreshes.push_back(frame);
            shownBefore = shown;
        }
        if (c.interval == 0) {
            EXPECT_TRUE(refreshes.empty());
            continue;
        }
        ASSERT_GE(refreshes.size(), 2u);
        for (size_t i = 1; i < refreshes.size(); ++i)
            EXPECT_EQ(refreshes[i] - refreshes[i - 1], c.interval);
    }
}

TEST_F(RenderTargetGL, GrowsItsTextureAndReusesItWhenShrunk)
{
    OpalAnimation::RenderTargetDO* target = Load("");
    ASSERT_NE(target, nullptr);
    Frame({target});
    EXPECT_TRUE(near(Frame({target}), {255, 0, 0, 255}));
    Opal::RenderTexture* first = target->GetTexture();
    ASSERT_NE(first, nullptr);

    // Grown to 200 x 100 with the fill (and laid out again, as a layout
    // change does): a new texture showing all of it.
    root->SetWidth(200.0f);
    root->SetHeight(100.0f);
    target->EvaluateLayout(true);
    EXPECT_FLOAT_EQ(target->GetWidth(), 200.0f);
    SetRed(*target, 200);
    Frame({target});
    Frame({target});
    EXPECT_TRUE(near(Frame({target}, 290, 190), {200, 0, 0, 255}));
    Opal::RenderTexture* grown = target->GetTexture();
    ASSERT_NE(grown, nullptr);

    // Shrunk back: the large texture is kept and only its corner is shown.
    root->SetWidth(100.0f);
    root->SetHeight(50.0f);
    target->EvaluateLayout(true);
    SetRed(*target, 100);
    Frame({target});
    Frame({target});
    EXPECT_EQ(target->GetTexture(), grown);
    EXPECT_TRUE(near(Frame({target}, 190, 140), {100, 0, 0, 255}));
    EXPECT_TRUE(near(Frame({target}, 250, 170), {0, 0, 0, 255}));
}

TEST_F(RenderTargetGL, BlinkAlternatesBetweenTheChildrenAndThePicture)
{
    // With blink, updates 0-29 of every 60 draw the children directly (the
    // current red shows at once), updates 30-59 show the picture (the red of
    // the last refresh). Refreshing by time is off, so the picture keeps the
    // first red.
    OpalAnimation::RenderTargetDO* target = Load("blink='true' refresh_rate='0'");
    ASSERT_NE(target, nullptr);
    int direct = 0;
    int fromPicture = 0;
    for (int frame = 1; frame <= 90; ++frame) {
        SetRed(*target, frame % 2 == 0 ? 100 : 200);
        const int shown = Frame({target})[0];
        const int expected = frame % 2 == 0 ? 100 : 200;
        if (std::abs(shown - expected) <= 2)
            ++direct;
        else
            ++fromPicture;
    }
    // Each half of the cycle shows its own way (the picture's frames show a
    // stale red on every other frame at least).
    EXPECT_GE(direct, 30);
    EXPECT_GE(fromPicture, 15);
}

TEST_F(RenderTargetGL, ACloneRendersIntoATextureOfItsOwn)
{
    OpalAnimation::RenderTargetDO* target = Load("");
    ASSERT_NE(target, nullptr);
    Frame({target});
    Frame({target});
    std::unique_ptr<OpalAnimation::DisplayObject> copy = target->Clone(true);
    auto* clone = dynamic_cast<OpalAnimation::RenderTargetDO*>(copy.get());
    ASSERT_NE(clone, nullptr);
    clone->SetX(400.0f);
    SetRed(*clone, 60);
    root->AddChild(std::move(copy));
    root->InitAll();
    for (int i = 0; i < 3; ++i)
        Frame({target, clone});
    ASSERT_NE(clone->GetTexture(), nullptr);
    EXPECT_NE(clone->GetTexture(), target->GetTexture());
    // Each shows its own children: the source red, the clone dark red.
    EXPECT_TRUE(near(Frame({target, clone}, 150, 125), {255, 0, 0, 255}));
    EXPECT_TRUE(near(Frame({target, clone}, 450, 125), {60, 0, 0, 255}));
}
