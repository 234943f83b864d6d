// Post effects on the in-memory render device: the mock program declares
// one uniform per word of its path.

#include "sources/opal/Animation/render/PostVFX.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/KShaderProgram.h"
#include "sources/opal/Animation/render/RenderTargetDO.h"
#include "sources/opal/image/RenderTexture.h"
#include "tests/sources/opal/Animation/render/RenderObjectsFixture.h"
#include "tests/support/log/LogCapture.h"

using OpalAnimation::DisplayObject;
using OpalAnimation::PostVFX;
using OpalAnimation::RenderTargetDO;

namespace {

class PostVFXTest : public rendertest::RenderObjectsFixture {
protected:
    // A 100 x 50 root holding the document's elements.
    PostVFX* ReadEffect(const std::string& inner, const char* name = "fx")
    {
        root = Read("<DisplayObject size='100,50'>" + inner + "</DisplayObject>");
        if (!root)
            return nullptr;
        return dynamic_cast<PostVFX*>(root->FindChild(name));
    }

    // One frame of the root; the number of device draws.
    std::size_t RootFrame()
    {
        recorder.device.clearRecord();
        return Frame(*root);
    }

    bool DrewThroughShader() const { return recorder.device.count("program.setActive 1") > 0; }

    // The device texture of a render texture.
    static KTexture* DeviceTexture(Opal::RenderTexture* texture)
    {
        return texture != nullptr && texture->GetKGraphic() != nullptr ? texture->GetKGraphic()->getTexture(0, false)
                                                                       : nullptr;
    }

    std::unique_ptr<DisplayObject> root;
};

const char* const kChildren =
    "<FillRect layoutnew='' size='100,50' bgcolor='255,0,0,255'/>"
    "<FillRect layoutnew='' size='10,10' bgcolor='0,0,255,255'/>";

std::string Effect(const std::string& attributes)
{
    return "<PostVFX name='fx' path='sTime:3' " + attributes + ">" + kChildren + "</PostVFX>";
}

}  // namespace

TEST_F(PostVFXTest, OwnTextureIsRenderedAfterTheFrameAndThenDrawnThroughTheShader)
{
    // Refreshed only when needed, so each frame shows what it draws.
    PostVFX* fx = ReadEffect(Effect("rtt_refresh_rate='0'"));
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->GetTypeName(), "PostVFX");
    EXPECT_TRUE(fx->IsA("ShaderProgram"));
    ASSERT_NE(fx->GetTexture(), nullptr);
    EXPECT_FALSE(fx->GetTexture()->alpha);
    EXPECT_FALSE(fx->UsesSharedTexture());

    // First frame: nothing rendered yet, the children directly; afterwards
    // the texture holds them (two draws into it).
    EXPECT_EQ(RootFrame(), 2u + 2u);
    EXPECT_FALSE(DrewThroughShader());
    EXPECT_TRUE(fx->IsContentReady());

    // Then: the one texture through the shader, the children not drawn.
    fx->Update(0.01f);
    EXPECT_EQ(RootFrame(), 1u);
    EXPECT_TRUE(DrewThroughShader());
    EXPECT_EQ(recorder.device.draws.front().texture, DeviceTexture(fx->GetTexture()));

    // Disabling the program switches the effect off; enabling renders anew.
    fx->SetDisabled(true);
    EXPECT_FALSE(fx->IsRttEnabled());
    EXPECT_EQ(RootFrame(), 2u);
    EXPECT_FALSE(DrewThroughShader());
    fx->SetDisabled(false);
    EXPECT_TRUE(fx->IsRttEnabled());
    EXPECT_TRUE(fx->GetTexture()->NeedsRedraw());
    EXPECT_EQ(RootFrame(), 2u + 2u);
    EXPECT_EQ(RootFrame(), 1u);
    EXPECT_TRUE(DrewThroughShader());
}

TEST_F(PostVFXTest, EffectOffDrawsTheChildrenDirectly)
{
    struct Case {
        const char* attributes;
        const char* what;
    } cases[] = {
        {"rtt_enabled='false'", "render-to-texture off"},
        {"shader_disabled='true'", "program disabled"},
        {"path='fail'", "program failed to load"},
        {"path=''", "no program"},
        {"debug_flash='1' time_random='0'", "flash gate closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PostVFX* fx = ReadEffect(Effect(c.attributes));
        ASSERT_NE(fx, nullptr);
        fx->Update(0.75f);  // the second half of the first second
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_EQ(RootFrame(), 2u);
            EXPECT_FALSE(DrewThroughShader());
        }
    }
    // "disabled" belongs to the shader program element, not to a post effect.
    PostVFX* fx = ReadEffect(Effect("disabled='true'"));
    EXPECT_FALSE(fx->IsDisabled());
}

TEST_F(PostVFXTest, RefreshRateMarksTheTextureDirtyEveryIntervalAndReadsBack)
{
    const struct {
        const char* rate;
        int interval;
    } cases[] = {{"60", 1}, {"30", 2}, {"7", 8}, {"0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        PostVFX* fx = ReadEffect(Effect(std::string("rtt_refresh_rate='") + c.rate + "'"));
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(fx->GetRefreshInterval(), c.interval);
        RootFrame();  // first content
        std::vector<bool> dirty;
        for (int update = 0; update < 4; ++update) {
            fx->Update(0.01f);
            dirty.push_back(fx->GetTexture()->NeedsRedraw());
            RootFrame();
        }
        // The update made while reading was counter 0.
        std::vector<bool> expected(4, false);
        for (int update = 0; update < 4; ++update)
            expected[static_cast<std::size_t>(update)] = c.interval > 0 && (update + 1) % c.interval == 0;
        EXPECT_EQ(dirty, expected);

        const std::string written = displayobject_test::WriteObject(*fx, Opal::DOMDOC_XML);
        auto back = Read<PostVFX>(written);
        ASSERT_TRUE(back) << written;
        EXPECT_EQ(back->GetRefreshInterval(), c.interval);
        // The shader keys are not written.
        EXPECT_EQ(written.find("path"), std::string::npos) << written;
    }
}

TEST_F(PostVFXTest, UseRttTakesARenderTargetsTextureOnly)
{
    const char* const target =
        "<RenderTarget name='rt' size='100,50'><FillRect layoutnew='' size='100,50'/></RenderTarget>";
    for (const char* useRtt : {"nothing", "other"}) {
        SCOPED_TRACE(useRtt);
        PostVFX* fx = ReadEffect(std::string(target) + "<FillRect name='other'/>" +
                                 Effect(std::string("use_rtt='") + useRtt + "'"));
        ASSERT_NE(fx, nullptr);
        EXPECT_FALSE(fx->UsesSharedTexture());
        EXPECT_NE(fx->GetTexture(), nullptr);
    }
    PostVFX* fx = ReadEffect(std::string(target) + Effect("use_rtt='rt'"));
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(fx->UsesSharedTexture());
    auto* rt = dynamic_cast<RenderTargetDO*>(root->FindChild("rt"));
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(fx->GetTexture(), rt->GetTexture());
}

// A render target replaces its texture when it grows and deletes it when it
// is disabled; the post effect must never draw a texture it kept from before.
TEST_F(PostVFXTest, SharedTextureIsReadThroughTheRenderTargetAtEveryUse)
{
    PostVFX* fx = ReadEffect(
        "<RenderTarget name='rt' layoutnew='' size='100,50'><FillRect layoutnew='' size='100,50'/></RenderTarget>" +
        Effect("use_rtt='rt'"));
    ASSERT_NE(fx, nullptr);
    auto* rt = dynamic_cast<RenderTargetDO*>(root->FindChild("rt"));
    ASSERT_NE(rt, nullptr);
    ASSERT_TRUE(fx->UsesSharedTexture());
    rt->DrawOverlay(recorder.get());
    RootFrame();
    fx->Update(0.01f);
    RootFrame();
    ASSERT_TRUE(DrewThroughShader());

    // Grown: a new texture (400 wide; the old one may be freed and its
    // address reused), which the effect draws.
    ASSERT_LT(rt->GetTexture()->GetWidth(), 400);
    rt->SetLayout("width=400");
    rt->EvaluateLayout(false);
    ASSERT_NE(rt->GetTexture(), nullptr);
    ASSERT_GE(rt->GetTexture()->GetWidth(), 400);
    EXPECT_EQ(fx->GetTexture(), rt->GetTexture());
    rt->Update(0.01f);
    rt->DrawOverlay(recorder.get());
    RootFrame();
    ASSERT_TRUE(DrewThroughShader());
    bool drewNew = false;
    for (const mockrender::MockDraw& draw : recorder.device.draws)
        drewNew = drewNew || draw.texture == DeviceTexture(rt->GetTexture());
    EXPECT_TRUE(drewNew);

    // Disabled: no texture, the children directly.
    rt->SetDisabled(true);
    EXPECT_EQ(fx->GetTexture(), nullptr);
    RootFrame();
    EXPECT_FALSE(DrewThroughShader());
    EXPECT_GT(recorder.device.draws.size(), 0u);
}

TEST_F(PostVFXTest, CloneMakesItsOwnTextureAndProgram)
{
    PostVFX* fx = ReadEffect(Effect("debug_draw='1'"));
    ASSERT_NE(fx, nullptr);
    std::unique_ptr<DisplayObject> copy = fx->Clone(true);
    auto* clone = dynamic_cast<PostVFX*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetTexture(), nullptr);
    EXPECT_EQ(clone->GetProgram(), nullptr);
    root->AddChild(std::move(copy));
    clone->InitAll();
    ASSERT_NE(clone->GetTexture(), nullptr);
    EXPECT_NE(clone->GetTexture(), fx->GetTexture());
    ASSERT_NE(clone->GetProgram(), nullptr);
    EXPECT_NE(clone->GetProgram(), fx->GetProgram());
}

TEST_F(PostVFXTest, DisplayModeChangeRemakesATooSmallTexture)
{
    testsupport::LogCapture log;
    PostVFX* fx = ReadEffect(Effect("debug_draw='1'"));
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(log.contains("PostVFX::_CreateTexture New Frame: 100x50")) << log.text();
    recorder.app.screen.m[0] = 2.0f;
    recorder.app.screen.m[5] = 2.0f;
    fx->DisplayModeChanged();
    EXPECT_TRUE(log.contains("PostVFX::_CreateTexture New Frame: 200x100")) << log.text();
    recorder.app.screen.m[0] = 1.0f;
    recorder.app.screen.m[5] = 1.0f;
    fx->DisplayModeChanged();
    EXPECT_TRUE(log.contains("PostVFX::_CreateTexture reused frame! 100x50 < 200x100")) << log.text();
}
