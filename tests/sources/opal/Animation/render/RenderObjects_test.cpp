// Batch-draw groups and render targets on the in-memory render device.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/drawables/CustomDrawLayer.h"
#include "sources/opal/Animation/render/BatchDraw.h"
#include "sources/opal/Animation/render/RenderTargetDO.h"
#include "sources/opal/image/RenderTexture.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/sources/opal/Animation/render/RenderObjectsFixture.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/RecordingGraphics.h"
#include "tests/support/opal/TestEventRegistry.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/opal/TestObjectLibrary.h"

using OpalAnimation::BatchDraw;
using OpalAnimation::DisplayObject;
using OpalAnimation::RenderTargetDO;

namespace {

using RenderObjectsTest = rendertest::RenderObjectsFixture;

// Records the batching depth each time it is drawn, and may switch the
// flag of the group it sits in.
struct DepthProbe {
    void Draw(Opal::Graphics* g)
    {
        depths.push_back(g->GetBatchDepth());
        if (toggle != nullptr)
            toggle->SetBatching(!toggle->IsBatching());
    }
    std::vector<int> depths;
    BatchDraw* toggle = nullptr;
};

void Probe(DisplayObject& root, const char* name, DepthProbe& probe)
{
    auto* layer = dynamic_cast<OpalAnimation::CustomDrawLayer*>(root.FindChild(name));
    ASSERT_NE(layer, nullptr) << name;
    layer->SetCallback(
        std::make_unique<OpalAnimation::MakeCustomDrawLayerCallback<DepthProbe>>(&probe, &DepthProbe::Draw));
}

TEST_F(RenderObjectsTest, BatchDrawOpensOneLevelPerGroupAndStaysBalanced)
{
    struct Case {
        const char* xml;
        std::vector<int> depths;
    } cases[] = {
        {"<BatchDraw><CustomDrawLayer name='p'/></BatchDraw>", {1}},
        {"<BatchDraw batch='FALSE'><CustomDrawLayer name='p'/></BatchDraw>", {0}},
        {"<BatchDraw><BatchDraw><CustomDrawLayer name='p'/></BatchDraw></BatchDraw>", {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        auto group = Read<BatchDraw>(c.xml);
        ASSERT_TRUE(group);
        DepthProbe probe;
        Probe(*group, "p", probe);
        Frame(*group);
        EXPECT_EQ(probe.depths, c.depths);
        EXPECT_EQ(recorder.get()->GetBatchDepth(), 0);
    }
    // A child that switches the group's flag while it renders: the level the
    // group opened is the one it closes.
    for (const char* xml : {"<BatchDraw><CustomDrawLayer name='p'/></BatchDraw>",
                            "<BatchDraw batch='0'><CustomDrawLayer name='p'/></BatchDraw>"}) {
        SCOPED_TRACE(xml);
        auto group = Read<BatchDraw>(xml);
        DepthProbe probe;
        probe.toggle = group.get();
        Probe(*group, "p", probe);
        Frame(*group);
        Frame(*group);
        EXPECT_EQ(recorder.get()->GetBatchDepth(), 0);
    }
}

TEST_F(RenderObjectsTest, BatchDrawIsLeftOutOfWrittenLayouts)
{
    auto root = Read(
        "<DisplayObject name='root'><BatchDraw><FillRect name='inner'/></BatchDraw>"
        "<FillRect name='kept'/></DisplayObject>");
    ASSERT_TRUE(root);
    const std::string written = displayobject_test::WriteObject(*root, Opal::DOMDOC_XML);
    EXPECT_EQ(written.find("BatchDraw"), std::string::npos) << written;
    EXPECT_EQ(written.find("inner"), std::string::npos) << written;
    EXPECT_NE(written.find("kept"), std::string::npos) << written;
}

TEST_F(RenderObjectsTest, RefreshRateGivesUpdatesBetweenRefreshes)
{
    const struct {
        const char* rate;
        int interval;
    } cases[] = {{"60", 1}, {"100", 1}, {"30", 2}, {"7", 8}, {"1", 60}, {"0", 0}, {"-5", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        auto target = Read<RenderTargetDO>(std::string("<RenderTarget refresh_rate='") + c.rate + "'/>");
        ASSERT_TRUE(target);
        EXPECT_EQ(target->GetRefreshInterval(), c.interval);
        // What is written reads back as the same interval.
        auto back = Read<RenderTargetDO>(displayobject_test::WriteObject(*target, Opal::DOMDOC_XML));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetRefreshInterval(), c.interval);
    }
}

// A red child inside a 100 x 50 render target.
constexpr const char* kTarget =
    "<RenderTarget name='t' size='100,50' debug='1'><FillRect layoutnew='' size='100,50' "
    "bgcolor='255,0,0,255'/></RenderTarget>";

TEST_F(RenderObjectsTest, RenderTargetDrawsChildrenUntilItsTextureHoldsThem)
{
    testsupport::LogCapture log;
    // Inside a parent, so that its layout runs.
    auto root = Read(std::string("<DisplayObject>") + kTarget + "</DisplayObject>");
    ASSERT_TRUE(root);
    auto* target = dynamic_cast<RenderTargetDO*>(root->FindChild("t"));
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(log.contains("RenderTargetDO::_CreateTexture New Frame: 100x50"));
    EXPECT_EQ(target->GetState(), RenderTargetDO::kContentNeeded);
    const Opal::SharedItem<Opal::Image> handle = target->GetImage();
    EXPECT_EQ(handle.Get(), target->GetTexture());

    // Before the texture holds the content the child is drawn directly.
    Frame(*target);
    EXPECT_EQ(recorder.DrawColors().front(), Opal::Color(1.0f, 0.0f, 0.0f, 1.0f));
    target->DrawOverlay(recorder.get());
    EXPECT_EQ(target->GetState(), RenderTargetDO::kContentReady);
    EXPECT_EQ(target->GetTextureRect(), Opal::RectF(0.0f, 0.0f, 100.0f, 50.0f));

    // Then the texture is drawn (white quad, colour from the texture) and
    // the child is not.
    recorder.device.draws.clear();
    target->Render(recorder.get());
    recorder.get()->EndBatch();
    ASSERT_FALSE(recorder.device.draws.empty());
    EXPECT_EQ(recorder.device.draws.front().texture, target->GetTexture()->GetKGraphic()->getTexture(0, false));

    // Growing makes a new texture that the old handle reaches; shrinking
    // reuses it.
    target->SetLayout("width=300");
    target->EvaluateLayout(false);
    EXPECT_EQ(handle.Get(), target->GetTexture());
    EXPECT_TRUE(log.contains("New Frame: 300x50"));
    target->SetLayout("width=200");
    target->EvaluateLayout(false);
    EXPECT_TRUE(log.contains("reused frame! 200x50 < 300x50"));

    target->SetDisabled(true);
    EXPECT_EQ(target->GetTexture(), nullptr);
    EXPECT_EQ(handle.Get(), nullptr);
    target->SetDisabled(false);
    EXPECT_NE(handle.Get(), nullptr);
}

TEST_F(RenderObjectsTest, RenderTargetRefreshesByIntervalAtMostOncePerUpdate)
{
    auto target = Read<RenderTargetDO>(
        "<RenderTarget size='100,50' refresh_rate='30'><FillRect layoutnew='' size='10,10'/></RenderTarget>");
    ASSERT_TRUE(target);
    auto renders = [&] {
        return static_cast<mockrender::MockTexture*>(target->GetTexture()->GetKGraphic()->getTexture(0, false))->begins;
    };
    target->DrawOverlay(recorder.get());  // first content
    const int first = renders();
    std::vector<int> refreshed;
    for (int update = 0; update < 6; ++update) {
        target->Update(0.01f);
        const int before = renders();
        target->DrawOverlay(recorder.get());
        target->DrawOverlay(recorder.get());  // a second overlay in the same update does nothing
        refreshed.push_back(renders() - before);
    }
    EXPECT_GT(first, 0);
    // Every second update marks the texture dirty: the update made while
    // reading was counter 0, so counters 2, 4 and 6 refresh.
    EXPECT_EQ(refreshed, (std::vector<int>{0, 1, 0, 1, 0, 1}));
}

TEST_F(RenderObjectsTest, RenderTargetWithoutBackingScaleDrawsItsChildrenDirectly)
{
    auto target = Read<RenderTargetDO>(
        "<RenderTarget size='100,50' backing_scale='0'><FillRect layoutnew='' size='10,10' bgcolor='0,0,255,255'/>"
        "</RenderTarget>");
    ASSERT_TRUE(target);
    EXPECT_FALSE(target->CanCreateTexture());
    EXPECT_EQ(target->GetState(), RenderTargetDO::kTextureNeeded);
    EXPECT_EQ(target->GetTexture(), nullptr);
    EXPECT_EQ(Frame(*target), 1u);
    // Smaller than one texture pixel, or larger than any device's texture
    // (a layout can give any number): no texture can be made.
    for (const char* size : {"0.5,50", "100,11111111111111111150", "16385,10"}) {
        SCOPED_TRACE(size);
        testsupport::LogCapture log;
        auto unusable = Read<RenderTargetDO>(std::string("<RenderTarget size='") + size + "'/>");
        ASSERT_TRUE(unusable);
        EXPECT_EQ(log.contains("is refused (at most 16384 pixels a side)"), std::string(size) != "0.5,50");
        EXPECT_EQ(unusable->GetState(), RenderTargetDO::kNoTexture);
        EXPECT_EQ(unusable->GetTexture(), nullptr);
    }
}

TEST_F(RenderObjectsTest, ClonedRenderTargetMakesItsOwnTexture)
{
    auto target = Read<RenderTargetDO>(kTarget);
    ASSERT_TRUE(target);
    std::unique_ptr<DisplayObject> copy = target->Clone(true);
    auto* clone = dynamic_cast<RenderTargetDO*>(copy.get());
    ASSERT_NE(clone, nullptr);
    clone->InitAll();
    EXPECT_NE(clone->GetTexture(), nullptr);
    EXPECT_NE(clone->GetTexture(), target->GetTexture());
    EXPECT_NE(clone->GetImage().Get(), target->GetImage().Get());
}

}  // namespace
