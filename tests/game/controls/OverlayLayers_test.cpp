/*
 * Checks four display layers that take their place, size or look from something else: an image,
 * another object, a parent or a pair of bounds. They are read from XML or built by hand, put in a
 * small tree where they need one, and then drawn, initialised or updated before their numbers are
 * compared.
 */
#include "game/controls/OverlayLayers.h"

#include <gtest/gtest.h>

#include "tests/game/controls/ControlsTestSupport.h"

using controls_test::GameControlsTest;

TEST_F(GameControlsTest, FocusLayerLeavesItsWindowUncoveredAndScalesWithItsTree)
{
    AddImage("frame", 100, 60);
    struct Case {
        const char* name;
        float scale;
        Opal::RectF window;
    };
    // The position is the middle of the image: at scale 1 the window starts at 400 - 50 = 350 and
    // 300 - 30 = 270.
    const Case cases[] = {{"plain", 1.0f, {350, 270, 100, 60}},
                          {"scaled twice about its middle", 2.0f, {150, 150, 400, 240}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto focus = Read<FocusLayer>("<FocusLayer image='frame' x='400' y='300'/>");
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->GetWidth(), 100.0f) << "the size comes from the image";
        focus->SetScaleX(c.scale);
        focus->SetScaleY(c.scale);
        const Opal::RectF w = focus->GetScreenWindow();
        EXPECT_FLOAT_EQ(w.x, c.window.x);
        EXPECT_FLOAT_EQ(w.y, c.window.y);
        EXPECT_FLOAT_EQ(w.width, c.window.width);
        EXPECT_FLOAT_EQ(w.height, c.window.height);
    }
    auto plain = Read<FocusLayer>("<FocusLayer image='frame' x='400' y='300'/>");
    plain->Draw(recorder.get());
    // Draws are counted after this pair, so that quads Draw left waiting in the batch have reached
    // the device.
    recorder.get()->BeginBatch();
    recorder.get()->EndBatch();
    ASSERT_EQ(recorder.device.draws.size(), 5u) << "four dark bands and the frame";
    const Opal::RectF top = recorder.Bounds(0);
    // The top band ends where the window begins, at y 270.
    EXPECT_FLOAT_EQ(top.height, 270.0f);
    const Opal::RectF frame = recorder.Bounds(4);
    EXPECT_FLOAT_EQ(frame.x, 350.0f);
    EXPECT_FLOAT_EQ(frame.width, 100.0f);

    // The recorder still holds the five draws from before, which would hide whether the next layer
    // draws nothing.
    recorder.device.draws.clear();
    auto none = Read<FocusLayer>("<FocusLayer x='400' y='300'/>");
    none->Draw(recorder.get());
    recorder.get()->BeginBatch();
    recorder.get()->EndBatch();
    EXPECT_TRUE(recorder.device.draws.empty()) << "no image, no darkening";
}

TEST_F(GameControlsTest, ShadowLayerFollowsATargetTwoLevelsDeeperByItsTranslations)
{
    OpalAnimation::DisplayObject root;
    auto* middle = new OpalAnimation::DisplayObject();
    middle->SetName("middle");
    middle->SetX(100);
    middle->SetY(10);
    middle->SetScaleX(3);
    auto* target = new OpalAnimation::DisplayObject();
    target->SetName("target");
    target->SetX(5);
    target->SetY(7);
    target->SetWidth(40);
    target->SetHeight(30);
    target->SetAlpha(0.25f);
    middle->AddChild(target, true);
    root.AddChild(middle, true);
    std::unique_ptr<ShadowLayer> shadowObject = Read<ShadowLayer>("<ShadowLayer layer='middle/target'/>");
    ShadowLayer* shadow = shadowObject.get();
    // The shadow joins root before InitAll, since its path middle/target starts there.
    root.AddChild(std::move(shadowObject));
    shadow->InitAll();
    ASSERT_EQ(shadow->GetTarget(), target);
    // These are 100 + 5 and 10 + 7. The scale of 3 on middle is not applied, or x would be 115,
    // and the width stays 40 rather than 120.
    EXPECT_EQ(shadow->GetX(), 105.0f);
    EXPECT_EQ(shadow->GetY(), 17.0f);
    EXPECT_EQ(shadow->GetWidth(), 40.0f);
    EXPECT_EQ(shadow->GetAlpha(), 0.25f);
    target->SetX(6);
    shadow->Update(0.01f);
    EXPECT_EQ(shadow->GetX(), 106.0f);
    std::unique_ptr<ShadowLayer> lostObject = Read<ShadowLayer>("<ShadowLayer layer='nothing' x='3'/>");
    ShadowLayer* lost = lostObject.get();
    root.AddChild(std::move(lostObject));
    lost->InitAll();
    lost->Update(0.01f);
    EXPECT_EQ(lost->GetX(), 3.0f) << "without a target it keeps its own place";
}

TEST_F(GameControlsTest, LayerCenterCoversItsParentAndAFlagStretchesInstead)
{
    for (bool fill : {false, true}) {
        SCOPED_TRACE(fill);
        OpalAnimation::DisplayObject parent;
        parent.SetWidth(1280);
        parent.SetHeight(720);
        auto* layer = new LayerCenter();
        layer->SetLayout("");
        layer->SetWidth(1024);
        layer->SetHeight(768);
        layer->SetFill(fill, false);
        parent.AddChild(layer, true);
        layer->EvaluateLayout(false);
        // The ratios are 1280 / 1024 = 1.25 and 720 / 768 = 0.9375. Covering takes the larger for
        // both axes, so the layer becomes 960 high and runs past the parent's 720; stretching
        // gives each axis its own ratio.
        EXPECT_FLOAT_EQ(layer->GetScaleX(), 1.25f);
        EXPECT_FLOAT_EQ(layer->GetScaleY(), fill ? 0.9375f : 1.25f);
    }
}

TEST_F(GameControlsTest, LightFlickerWithEqualBoundsKeepsOneLevel)
{
    auto light = Read<LightFlicker>("<LightFlicker light_min='0.3' light_max='0.3' light_delay='0'/>");
    ASSERT_NE(light, nullptr);
    for (int i = 0; i < 20; ++i) {
        light->Update(0.01f);
        EXPECT_FLOAT_EQ(light->GetLight(), 0.3f);
    }
    auto varied = Read<LightFlicker>("<LightFlicker light_min='0.1' light_max='0.9'/>");
    // With different bounds the level may change between steps, so it is held to the range, ends
    // included, instead of to one value.
    for (int i = 0; i < 50; ++i) {
        varied->Update(0.01f);
        EXPECT_GE(varied->GetLight(), 0.1f);
        EXPECT_LE(varied->GetLight(), 0.9f);
    }
}
