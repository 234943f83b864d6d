/*
 * Builds small display object trees, runs the pruning functions over them under different
 * switches, and looks children up by name to see what was removed, hidden or disabled. The
 * switches come from a TestApp, which has to exist before the pruning call and forgets the
 * once-read switches when it is made. Trees are flushed after building, so that the added children
 * are in place before anything walks them.
 */
#include "game/screens/LayoutPruning.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/effects/GfxLayer.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/render/RenderTargetDO.h"
#include "sources/opal/graphics/Image.h"
#include "tests/game/screens/ScreenSupport.h"

namespace {

using OpalAnimation::DisplayObject;

// Names and tags the child before it joins the parent. Callers pass a bare new and never delete
// it, so the tree is left to own the object. The child is returned so that calls can nest or cast
// it back to its real type.
DisplayObject* Add(DisplayObject* parent, DisplayObject* child, const char* name, const char* tag = nullptr)
{
    child->SetName(name);
    if (tag != nullptr)
        child->AddTag(tag);
    parent->AddChild(child, true);
    return child;
}

// root: a(_debug_) { b(_debug_) }, c(_developer_), d(desktop), e(tablet) { f(tablet) }
std::unique_ptr<DisplayObject> TaggedTree()
{
    // a and e each hold a child with their own tag, so a pruning walk also meets tagged objects
    // below one that is itself to go.
    auto root = std::make_unique<DisplayObject>();
    DisplayObject* a = Add(root.get(), new DisplayObject, "a", "_debug_");
    Add(a, new DisplayObject, "b", "_debug_");
    Add(root.get(), new DisplayObject, "c", "_developer_");
    Add(root.get(), new DisplayObject, "d", "desktop");
    DisplayObject* e = Add(root.get(), new DisplayObject, "e", "tablet");
    Add(e, new DisplayObject, "f", "tablet");
    root->FlushPending();
    return root;
}

}  // namespace

TEST(LayoutPruning, DebugAndDeveloperObjectsGoUnlessTheirFlagIsOn)
{
    // The object d carries neither tag and has to survive in both rounds.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "flags on" : "flags off");
        screens_test::TestApp app;
        app.properties().SetBoolean("cheat_keys", on);
        app.properties().SetBoolean("developer", on);
        auto root = TaggedTree();
        RemoveDebugObjects(root.get(), true);
        RemoveDeveloperObjects(root.get(), true);
        EXPECT_EQ(root->FindChild("a") != nullptr, on);
        EXPECT_EQ(root->FindChild("c") != nullptr, on);
        EXPECT_NE(root->FindChild("d"), nullptr);
    }
}

TEST(LayoutPruning, DeviceTagsFollowTheLayoutClass)
{
    struct Case {
        bool touch;
        bool tablet;
        const char* removed;
        const char* kept;
    };
    // Only a device with neither touch nor the tablet flag counts as desktop and keeps d. Either
    // one alone makes e the object kept and d the one to go.
    const Case cases[] = {{false, false, "e", "d"}, {false, true, "d", "e"}, {true, false, "d", "e"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "touch " << c.touch << " tablet " << c.tablet);
        screens_test::TestApp app;
        app.touch = c.touch;
        app.properties().SetBoolean("tablet_flag", c.tablet);
        auto shown = TaggedTree();
        ApplyDeviceTags(shown.get(), true);
        // ApplyDeviceTags only hides: the object is still found in the tree, or this lookup would
        // give null.
        EXPECT_FALSE(shown->FindChild(c.removed)->IsVisibleInTree());
        EXPECT_TRUE(shown->FindChild(c.kept)->IsVisibleInTree());

        // A second, untouched tree, because the first one already has hidden objects.
        auto pruned = TaggedTree();
        RemoveOtherDeviceObjects(pruned.get(), true);
        // Lets pending removals take effect before the lookups below.
        pruned->FlushPending();
        EXPECT_EQ(pruned->FindChild(c.removed), nullptr);
        EXPECT_NE(pruned->FindChild(c.kept), nullptr);
    }
}

TEST(LayoutPruning, PerformanceSettingsWithRenderToTextureOff)
{
    struct Case {
        const char* targetName;  // what the caller names
        bool targetSwitchedOff;
    };
    // The render target named right, a name of nothing, and an object of
    // another type under the name: only the first is touched.
    const Case cases[] = {{"ScreenRTT", true}, {"Nothing", false}, {"Plain", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targetName);
        screens_test::TestApp app;
        // Only render to texture is switched off. The blur goes as well, since blur counts as off
        // whenever render to texture is.
        SetRenderToTextureEnabled(false);
        auto root = std::make_unique<DisplayObject>();
        // Add returns the base type; the cast back is valid because the object was created as a
        // RenderTargetDO on the next line.
        auto* rtt = static_cast<OpalAnimation::RenderTargetDO*>(
            Add(root.get(), new OpalAnimation::RenderTargetDO, "ScreenRTT"));
        Add(root.get(), new DisplayObject, "Plain");
        auto* waves = static_cast<GfxLayer*>(Add(root.get(), new GfxLayer, "GfxWaves"));
        DisplayObject* blur = Add(root.get(), new DisplayObject, "Blur");
        blur->AddTypeName("BlurVFX");
        root->FlushPending();

        ApplyPerformanceSettings(root.get(), c.targetName);
        root->FlushPending();
        EXPECT_EQ(!rtt->IsEnabled(), c.targetSwitchedOff);
        // The waves layer and the blur are handled whatever target name the caller gave, even one
        // that matches nothing.
        EXPECT_TRUE(waves->IsDisabled());
        EXPECT_EQ(root->FindChild("Blur"), nullptr);
    }
    // Both switches on: nothing changes; a null object is ignored.
    screens_test::TestApp app;
    auto root = std::make_unique<DisplayObject>();
    auto* waves = static_cast<GfxLayer*>(Add(root.get(), new GfxLayer, "GfxWaves"));
    Add(root.get(), new DisplayObject, "Blur")->AddTypeName("BlurVFX");
    root->FlushPending();
    ApplyPerformanceSettings(root.get(), "ScreenRTT");
    ApplyPerformanceSettings(nullptr, "ScreenRTT");
    root->FlushPending();
    EXPECT_FALSE(waves->IsDisabled());
    EXPECT_NE(root->FindChild("Blur"), nullptr);
}

TEST(LayoutPruning, ABlurSwitchedOffLeavesWhatItWrappedInItsPlace)
{
    // root: Back, Blur { Board, Panel { Button } }, Top
    screens_test::TestApp app;
    SetBlurEnabled(false);
    auto root = std::make_unique<DisplayObject>();
    Add(root.get(), new DisplayObject, "Back");
    DisplayObject* blur = Add(root.get(), new DisplayObject, "Blur");
    blur->AddTypeName("BlurVFX");
    Add(blur, new DisplayObject, "Board");
    // The inner Add returns Panel, so Button becomes its child and not a child of Blur.
    Add(Add(blur, new DisplayObject, "Panel"), new DisplayObject, "Button");
    Add(root.get(), new DisplayObject, "Top");
    root->FlushPending();

    ApplyPerformanceSettings(root.get(), "GameRTT");
    root->FlushPending();
    EXPECT_EQ(root->FindChild("Blur"), nullptr);
    std::vector<std::string> order;
    for (const OpalAnimation::ChildEntry& entry : root->GetChildren())
        order.emplace_back(entry.child->GetName().c_str());
    // Blur's children take its position between Back and Top. Appending them instead would give
    // Back, Top, Board, Panel and so change the order of the children.
    EXPECT_EQ(order, (std::vector<std::string>{"Back", "Board", "Panel", "Top"}));
    // Panel moves with its own subtree, so Button is still reached through it.
    ASSERT_NE(root->FindChild("Panel/Button"), nullptr);
    // The parent pointer must change along with the child list, or Board would still point to the
    // removed Blur.
    EXPECT_EQ(root->FindChild("Board")->GetParent(), root.get());
}
