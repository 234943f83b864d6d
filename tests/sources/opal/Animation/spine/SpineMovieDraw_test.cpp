// Drawing a skeletal movie: one device draw per run of texture and blend
// mode with the runtime's blend modes mapped to the device's, debug flags,
// colours, hit levels and slot objects.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/KGraphic.h"
#include "platform/skeletal/SkelSkeleton.h"
#include "sources/opal/Animation/spine/SpineMovie.h"
#include "sources/opal/Animation/spine/SpineSlotDO.h"
#include "tests/sources/opal/Animation/spine/SpineTestWorld.h"

namespace {

using OpalAnimation::SpineMovie;
using OpalAnimation::SpineSlotPart;

class SpineMovieDrawTest : public spine_test::SpineWorld {
protected:
    // Two 20 x 20 squares on one bone at (100, 50) of the screen: "flat" at
    // (-30, 0) and "turned" at (30, 0) turned by 45 degrees; a third slot
    // shows nothing. Pictures are files beside the skeleton.
    std::unique_ptr<SpineMovie> ReadSquares(const std::string& attributes = "", const std::string& children = "")
    {
        WritePng("skeletal/square.png", 20, 20);
        WritePng("skeletal/other.png", 20, 20, 0xFF00FF00u);
        Write("skeletal/squares.json",
              "{'bones':[{'name':'root'},{'name':'b','parent':'root','x':100,'y':-50}],"
              "'slots':[{'name':'flat','bone':'b','attachment':'flat'},"
              "{'name':'turned','bone':'b','attachment':'turned'},{'name':'empty','bone':'b'}],"
              "'skins':[{'name':'default','attachments':["
              "{'slot':'flat','name':'flat','path':'square','x':-30,'width':20,'height':20},"
              "{'slot':'flat','name':'alt','path':'other','x':-30,'width':20,'height':20,'rotation':90},"
              "{'slot':'turned','name':'turned','path':'square','x':30,'rotation':45,'width':20,'height':20}]}]}");
        return ReadMovie("<SpineMovie name='squares' anim='skeletal/squares.json' " + attributes + ">" + children +
                         "</SpineMovie>");
    }

    // Draws with a texture, in order, as (source, destination) blend factors.
    std::vector<std::pair<int, int>> TexturedBlends() const
    {
        std::vector<std::pair<int, int>> out;
        for (const mockrender::MockDraw& d : device.draws)
            if (d.texture != nullptr && d.primitiveType == K_PRIMITIVE_TRIANGLE_LIST)
                out.emplace_back(d.blendSource, d.blendDestination);
        return out;
    }
};

TEST_F(SpineMovieDrawTest, OneDrawPerRunOfTextureAndBlendModeWithTheBlendModesMapped)
{
    std::unique_ptr<SpineMovie> hero = ReadHero("loop='walk'");
    ASSERT_TRUE(hero->GotoAndPlay("walk", 0.0f, 0));
    for (float dt : {0.0f, 0.2f, 0.3f}) {  // the arm changes place in the draw order at 0.4 s
        hero->OnUpdate(dt);
        Render(*hero);
        // Multiply shadow, the normal body parts, the additive glow.
        EXPECT_EQ((std::vector<std::pair<int, int>>{{K_BLEND_ZERO, K_BLEND_SRC_COLOR},
                                                    {K_BLEND_SRC_ALPHA, K_BLEND_ONE_MINUS_SRC_ALPHA},
                                                    {K_BLEND_SRC_ALPHA, K_BLEND_ONE}}),
                  TexturedBlends());
    }
    std::size_t normalVertices = 0;
    for (const SpineSlotPart& part : hero->GetParts())
        if (part.blendMode == 0)
            normalVertices += part.vertices.size();
    EXPECT_EQ(normalVertices, device.draws[1].vertices.size());
    // The mode stays on the page's own picture after the movie has drawn.
    KGraphic* page = hero->GetParts()[0].texture->GetKGraphic();
    EXPECT_EQ(K_BLEND_SRC_ALPHA, page->m_blendSource);
    EXPECT_EQ(K_BLEND_ONE, page->m_blendDestination);
}

TEST_F(SpineMovieDrawTest, NoImagesDrawsNothingAndAllDrawsOnlyTheDebugShapes)
{
    std::unique_ptr<SpineMovie> plain = ReadHero();
    Render(*plain);
    ASSERT_FALSE(device.draws.empty());
    KTexture* page = device.draws[0].texture;
    std::unique_ptr<SpineMovie> hidden = ReadHero("debugdraw='noimages'");
    Render(*hidden);
    EXPECT_TRUE(device.draws.empty());
    std::unique_ptr<SpineMovie> debug = ReadHero("debugdraw='all'");
    Render(*debug);
    EXPECT_FALSE(device.draws.empty());
    for (const mockrender::MockDraw& d : device.draws)
        EXPECT_NE(page, d.texture);
}

TEST_F(SpineMovieDrawTest, VerticesCarryTheSlotColourAndTheMoviesTint)
{
    std::unique_ptr<SpineMovie> hero = ReadHero();
    const SpineSlotPart& glow = hero->GetParts()[8];
    ASSERT_EQ(1, glow.blendMode);
    EXPECT_NEAR(0xd0 / 255.0f, glow.vertices[0].a, 1e-4f);  // the slot's own alpha
    hero->SetAlpha(0.5f);
    EXPECT_TRUE(hero->IsGeometryDirty());
    Render(*hero);
    EXPECT_NEAR(0.5f * 0xd0 / 255.0f, glow.vertices[0].a, 1e-4f);
    // A context that tints images recolours without rebuilding.
    hero->SetAlpha(1.0f);
    Render(*hero);
    graphics->SetColorizeImages(true);
    graphics->SetColor(Opal::Color(1.0f, 0.0f, 0.0f, 0.25f));
    device.draws.clear();
    hero->Draw(graphics.get());
    EXPECT_FALSE(hero->IsGeometryDirty());
    EXPECT_NEAR(0.0f, glow.vertices[0].g, 1e-6f);
    EXPECT_NEAR(0.25f * 0xd0 / 255.0f, glow.vertices[0].a, 1e-4f);
}

TEST_F(SpineMovieDrawTest, HitLevelsLookAtTheBoundsTheSlotRectanglesOrTheOutlines)
{
    // Screen points: inside "flat"; inside the bounds between the squares;
    // inside the rectangle around "turned" but outside the turned square;
    // outside everything.
    const struct {
        int x;
        int y;
        bool hits[3];
    } points[] = {
        {70, 50, {true, true, true}},
        {100, 50, {true, false, false}},
        {122, 42, {true, true, false}},
        {300, 300, {false, false, false}},
    };
    for (const char* level : {"default", "slot", "mesh"}) {
        std::unique_ptr<SpineMovie> movie = ReadSquares(std::string("hitlevel='") + level + "'");
        ASSERT_TRUE(movie && movie->GetSkeleton());
        const int index = movie->GetHitLevel();
        for (const auto& p : points) {
            SCOPED_TRACE(std::string(level) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
            EXPECT_EQ(p.hits[index], movie->HitTest(p.x, p.y));
        }
    }
}

TEST_F(SpineMovieDrawTest, ASlotObjectWithoutFilterReplacesTheSlotAndStandsInWhenItIsEmpty)
{
    std::unique_ptr<SpineMovie> movie =
        ReadSquares("",
                    "<SlotDO slot='FLAT'><FillRect name='r' size='4,4' bgcolor='255,0,0,255'/></SlotDO>"
                    "<SlotDO slot='empty'><FillRect name='e' size='2,2' bgcolor='0,0,255,255'/></SlotDO>"
                    "<SlotDO slot='nowhere'/>");
    ASSERT_TRUE(movie && movie->GetSkeleton());
    EXPECT_TRUE(log.contains("OpalAnimation::SpineMovie::ParseSlotDO: slot: \"nowhere\" NOT FOUND"));
    const SpineSlotPart& flat = movie->GetParts()[0];
    ASSERT_NE(nullptr, flat.slotObject);
    EXPECT_EQ(nullptr, flat.texture);
    EXPECT_EQ("flat", flat.slotObject->GetPart().attachmentName);
    EXPECT_NE(nullptr, movie->GetParts()[2].slotObject);
    Render(*movie);
    // A fill in the flat square's place, the turned square, the other fill.
    ASSERT_EQ(3u, device.draws.size());
    EXPECT_EQ(device.draws[0].texture, device.draws[2].texture);  // both fills: untextured
    // The fill sits at the bone's origin: screen (100, 50).
    const Opal::Vector2 origin = flat.slotObject->FindChild("r")->GetWorldTransform().TransformPoint(0.0f, 0.0f);
    EXPECT_NEAR(100.0f, origin.x, 1e-3f);
    EXPECT_NEAR(50.0f, origin.y, 1e-3f);

    // Without its object the slot draws its own picture again.
    OpalAnimation::DisplayObject* object = flat.slotObject;
    movie->RemoveChild(object);
    delete object;
    movie->MarkGeometryDirty();
    Render(*movie);
    EXPECT_NE(nullptr, movie->GetParts()[0].texture);
    EXPECT_EQ(nullptr, movie->GetParts()[0].slotObject);
}

TEST_F(SpineMovieDrawTest, ASlotObjectWithAFilterShowsOnlyWithThatAttachmentFittedToIt)
{
    std::unique_ptr<SpineMovie> movie =
        ReadSquares("",
                    "<SlotDO slot='flat' attachment='ALT'><FillRect size='4,4' bgcolor='255,0,0,255'/></SlotDO>"
                    "<SlotDO slot='empty' attachment='alt'/>");
    ASSERT_TRUE(movie && movie->GetSkeleton());
    EXPECT_EQ(nullptr, movie->GetParts()[0].slotObject);
    EXPECT_NE(nullptr, movie->GetParts()[0].texture);
    EXPECT_EQ(nullptr, movie->GetParts()[2].slotObject);  // a filtered object does not stand in
    Render(*movie);
    EXPECT_EQ(1u, device.draws.size());  // both squares show one picture

    SkelSkeleton& skeleton = *movie->GetSkeleton();
    skeleton.slots[0].attachment = skeleton.getAttachment(0, "alt");
    movie->MarkGeometryDirty();
    Render(*movie);
    const SpineSlotPart& flat = movie->GetParts()[0];
    ASSERT_NE(nullptr, flat.slotObject);
    EXPECT_EQ(nullptr, flat.texture);
    // Fitted: the region's size over the picture's, turned by 90 less the
    // region's rotation, moved by half its offset, then the bone.
    const Opal::Vector2 origin = flat.slotObject->GetLocalTransform().TransformPoint(0.0f, 0.0f);
    EXPECT_NEAR(100.0f + 15.0f, origin.x, 1e-3f);
    EXPECT_NEAR(50.0f, origin.y, 1e-3f);
    EXPECT_EQ(2u, device.draws.size());  // the fill, then the turned square
}

}  // namespace
