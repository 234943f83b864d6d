/*
 * Checks images from loading to the picture on the device: sizes and cels, animation timing, hit
 * masks, alpha files, load-time scaling and tinting, traced polygons, and the picture that is made
 * on first use. Most tests write small files into the game directory, set an image's fields, load
 * it by a name without extension, and read back sizes, hit tests or log text. Fields that shape
 * the pixels have to be set before loading, since they are applied then. Where the uploaded pixels
 * matter, the image gets a mock device and GetKGraphic is called before the texture is read. The
 * last tests let two threads use one image at once.
 */
#include "sources/opal/image/ImageBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/render/KGraphic.h"
#include "tests/sources/opal/image/ImageTestSupport.h"
#include "tests/support/render/MockRenderSystem.h"

using namespace image_test;
using Opal::AnimInfo;
using Opal::ImageBase;
using Opal::ImageState;
using Opal::RectD;

namespace {

class ImageBaseTest : public files_test::ResourceTest {
protected:
    // Gives the full path for writing a file; the images themselves are loaded by the name
    // relative to the game directory.
    std::string Game(const std::string& name) const { return m_game + "/" + name; }
    mockrender::MockRenderSystem device;
};

}  // namespace

TEST_F(ImageBaseTest, SizesAndCelsFollowTheRetinaScale)
{
    ImageBase image(nullptr);
    image.SetBits(Filled(200, 100, 0xFFFFFFFF), 200, 100);
    // Reported sizes are pixels divided by this scale, so 200 × 100 becomes 100 × 50. Cels are cut
    // from that size with whole-number division: 100 / 3 = 33 and 50 / 2 = 25.
    image.retinaScale = 2.0f;
    image.SetCols(3);
    image.SetRows(2);
    image.SetCelCount(6);
    EXPECT_EQ(image.GetWidth(), 100);
    EXPECT_EQ(image.GetHeight(), 50);
    EXPECT_EQ(image.GetCelWidth(), 33);
    EXPECT_EQ(image.GetCelHeight(), 25);
    // Cels are numbered row by row: with 3 columns, cel 4 is column 4 mod 3 = 1 and row 4 / 3 = 1,
    // so it starts at (33, 25).
    EXPECT_EQ(image.GetCelRect(4), RectD(33, 25, 33, 25));
    EXPECT_EQ(image.GetCelRect(7), RectD(33, 0, 33, 25));  // 7 mod 6 = cel 1
    // Both numbers lie past the grid of 3 columns and 2 rows, and the result still falls inside
    // it, at the last column (2 × 33 = 66) and the last row (25).
    EXPECT_EQ(image.GetCelRect(5, 3), RectD(66, 25, 33, 25));
    image.SetCelCount(0);
    EXPECT_EQ(image.GetCelRect(3), RectD(0, 0, 33, 25));  // a count below 1 counts as 1
}

TEST_F(ImageBaseTest, RetinaScaleOfZeroOrLessCountsAsOne)
{
    // Writing the field directly goes round the limits of SetRetinaScale, so the size getters must
    // themselves guard against dividing by zero or giving a negative size.
    for (float scale : {0.0f, -2.0f}) {
        ImageBase image(nullptr);
        image.SetBits(Filled(64, 32, 0xFFFFFFFF), 64, 32);
        image.retinaScale = scale;  // as a description can leave it
        EXPECT_EQ(image.GetWidth(), 64) << scale;
        EXPECT_EQ(image.GetHeight(), 32) << scale;
    }
    ImageBase image(&device);
    struct Case {
        // The setter keeps the scale between 1 and 5, so 0.5 is raised to 1 and 7 is lowered to 5.
        // The picture has to receive the limited value, not the given one.
        float given, stored;
    } cases[] = {{0.0f, 1.0f}, {0.5f, 1.0f}, {2.0f, 2.0f}, {7.0f, 5.0f}};
    for (const Case& c : cases) {
        image.SetRetinaScale(c.given);
        EXPECT_EQ(image.GetRetinaScale(), c.stored) << c.given;
        EXPECT_EQ(image.GetKGraphic()->getScale(), c.stored) << c.given;
    }
}

TEST(ImageAnimationTest, CelShownAtATime)
{
    struct Case {
        const char* name;
        int type;
        int frames;
        int delay;
        // If not empty, these delays are used instead of the common one. With 50, 100 and 150, cel
        // 1 is shown from 50 up to 150, so time 120 gives 1 and time 299 gives 2.
        std::vector<int> perFrame;
        // Replaces the delay of the first frame. With 500 and two further frames of 100 the total
        // is 700, and time 550 is already in cel 1.
        int beginDelay;
        // A loop wraps the time into its total in both directions: 450 becomes 50 and shows cel 0,
        // while -50 becomes 350 and shows cel 3. An animation that plays once stays on its last
        // cel instead.
        int time;
        // For ping-pong this is the cel and not the step: at 10 per step, time 45 is step 4 of 0,
        // 1, 2, 3, 2, 1, which shows cel 2.
        int cel;
        // The length of one full pass. A ping-pong of 4 cels has 6 steps, hence 60, and a delay of
        // 0 is raised to 1, hence 2 for two frames.
        int total;
    } cases[] = {
        {"loop 250", AnimInfo::Loop, 4, 100, {}, 0, 250, 2, 400},
        {"loop 450", AnimInfo::Loop, 4, 100, {}, 0, 450, 0, 400},
        {"once 450", AnimInfo::Once, 4, 100, {}, 0, 450, 3, 400},
        {"once 399", AnimInfo::Once, 4, 100, {}, 0, 399, 3, 400},
        {"per-frame 120", AnimInfo::Loop, 3, 100, {50, 100, 150}, 0, 120, 1, 300},
        {"per-frame 299", AnimInfo::Loop, 3, 100, {50, 100, 150}, 0, 299, 2, 300},
        {"ping-pong 45", AnimInfo::PingPong, 4, 10, {}, 0, 45, 2, 60},
        {"ping-pong 35", AnimInfo::PingPong, 4, 10, {}, 0, 35, 3, 60},
        {"begin delay", AnimInfo::Loop, 3, 100, {}, 500, 550, 1, 700},
        {"negative time", AnimInfo::Loop, 4, 100, {}, 0, -50, 3, 400},
        {"zero delay", AnimInfo::Loop, 2, 0, {}, 0, 1, 1, 2},
    };
    for (const Case& c : cases) {
        AnimInfo info;
        info.type = c.type;
        info.frameDelay = c.delay;
        info.perFrameDelays = c.perFrame;
        // Has to come before AnimCel, as it fills in the total duration and the frame map that the
        // lookup depends on.
        ImageState::CompleteAnimInfo(info, c.frames, c.beginDelay, 0);
        EXPECT_EQ(info.totalDuration, c.total) << c.name;
        EXPECT_EQ(ImageState::AnimCel(info, c.time), c.cel) << c.name;
    }
    // Never completed, so it has no duration to wrap the time into; the lookup must then answer
    // cel 0.
    AnimInfo none;
    EXPECT_EQ(ImageState::AnimCel(none, 12345), 0);
}

TEST(ImageAnimationTest, CompletionBuildsMapsAndDelays)
{
    AnimInfo pingPong;
    pingPong.type = AnimInfo::PingPong;
    pingPong.frameDelay = 10;
    ImageState::CompleteAnimInfo(pingPong, 4, 0, 0);
    // The way back leaves out cels 3 and 0, which would otherwise be shown twice in a row at the
    // turning points. That makes 2 × 4 - 2 = 6 steps.
    EXPECT_EQ(pingPong.frameMap, (std::vector<int>{0, 1, 2, 3, 2, 1}));
    EXPECT_EQ(pingPong.frameCount, 6);

    AnimInfo delays;
    delays.type = AnimInfo::Loop;
    delays.frameDelay = 100;
    ImageState::CompleteAnimInfo(delays, 3, 500, 0);
    // A begin delay turns the common delay into a list, because the first frame now differs. It
    // takes the place of that frame's 100 and is not added to it, so the total is 700 and not 800.
    EXPECT_EQ(delays.perFrameDelays, (std::vector<int>{500, 100, 100}));
    EXPECT_EQ(delays.totalDuration, 700);

    AnimInfo ending;
    ending.type = AnimInfo::Once;
    ending.frameDelay = 0;
    // Zero frames count as one and a zero delay as 1. The end delay of 30 then replaces the delay
    // of the last frame, which here is the only one, so the total is 30.
    ImageState::CompleteAnimInfo(ending, 0, 0, 30);
    EXPECT_EQ(ending.frameCount, 1);
    EXPECT_EQ(ending.frameDelay, 1);
    EXPECT_EQ(ending.perFrameDelays, (std::vector<int>{30}));
    EXPECT_EQ(ending.totalDuration, 30);
}

TEST_F(ImageBaseTest, PixelHitMaskFollowsTheThreshold)
{
    // The alpha values lie on both sides of the threshold of 128 used below: 128 itself still
    // counts as a hit and 127 does not.
    WriteImage(Game("alpha.png"), 3, 1, {Rgba(0, 0, 0, 128), Rgba(0, 0, 0, 127), Rgba(0, 0, 0, 255)});
    WriteImage(Game("solid.tga"), 2, 1, {Rgba(100, 150, 200, 255), Rgba(100, 153, 200, 255)}, false);
    ImageBase alpha(nullptr);
    ASSERT_TRUE(alpha.Load("alpha", false, 128));
    EXPECT_TRUE(alpha.HasAlpha());
    EXPECT_TRUE(alpha.HasPixelHitMask());
    EXPECT_TRUE(alpha.PixelHitTest(0, 0));
    EXPECT_FALSE(alpha.PixelHitTest(1, 0));
    EXPECT_TRUE(alpha.PixelHitTest(2, 0));
    // Points outside the image, here x = 3 in a width of 3 and then x = -1, are misses and must
    // not read beyond the mask.
    EXPECT_FALSE(alpha.PixelHitTest(3, 0));
    EXPECT_FALSE(alpha.PixelHitTest(-1, 0));

    ImageBase solid(nullptr);
    // An image without alpha is judged by the average of its three colours, so a threshold of 151
    // separates the two pixels.
    ASSERT_TRUE(solid.Load("solid", false, 151));
    ASSERT_FALSE(solid.HasAlpha());
    EXPECT_FALSE(solid.PixelHitTest(0, 0));  // (100 + 150 + 200) / 3 = 150
    EXPECT_TRUE(solid.PixelHitTest(1, 0));   // 453 / 3 = 151
    // Loading again into the same object replaces the mask, so the pixel that missed at 151 is a
    // hit at 150.
    ASSERT_TRUE(solid.Load("solid", false, 150));
    EXPECT_TRUE(solid.PixelHitTest(0, 0));

    ImageBase noMask(nullptr);
    // A threshold of 0 asks for no mask at all, not for one in which every pixel is a hit.
    ASSERT_TRUE(noMask.Load("alpha", false, 0));
    EXPECT_FALSE(noMask.HasPixelHitMask());
}

TEST_F(ImageBaseTest, AlphaOnlyImageIsWhiteWithTheAlphaFromRed)
{
    WriteImage(Game("mask.png"), 2, 1, {Rgba(255, 0, 0, 255), Rgba(40, 0, 0, 255)});
    ImageBase image(&device);
    // Only the alpha file is named and no path is set, so the image is built from that file alone.
    image.alphaImage = "mask";
    ASSERT_TRUE(image.ReloadFromState());
    EXPECT_EQ(image.GetPixelWidth(), 2);
    EXPECT_TRUE(image.HasAlpha());
    KGraphic* picture = image.GetKGraphic();
    ASSERT_NE(picture, nullptr);
    // The cast gives access to the pixels the mock device received, which are the only place where
    // the result can be seen.
    auto* texture = static_cast<mockrender::MockTexture*>(picture->getTexture(0, false));
    ASSERT_NE(texture, nullptr);
    ASSERT_GE(texture->pixels.size(), 2u);
    EXPECT_EQ(texture->pixels[0] >> 24, 255u);
    // Alpha is the top byte, and 40 is the red of the second source pixel. That file's own alpha
    // is 255 throughout, so the value cannot come from there.
    EXPECT_EQ(texture->pixels[1] >> 24, 40u);
    EXPECT_EQ(texture->pixels[1] & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(ImageBaseTest, CompanionAndNamedAlphaFiles)
{
    WriteImage(Game("art/tile.jpg"), 2, 2, std::vector<uint32_t>(4, Rgba(10, 20, 30, 255)), false);
    WriteImage(Game("art/tile_.png"), 2, 2,
               {Rgba(0, 0, 0, 255), Rgba(7, 0, 0, 255), Rgba(255, 0, 0, 255), Rgba(255, 0, 0, 255)});
    WriteImage(Game("art/big.png"), 3, 3, std::vector<uint32_t>(9, Rgba(0, 0, 0, 255)));
    {
        ImageBase image(nullptr);
        // The second argument lets the loader look for the companion file, whose name is the
        // image's with an underscore added. With false, further down, the same image loads without
        // alpha.
        ASSERT_TRUE(image.Load("art/tile", true, 1));
        EXPECT_TRUE(image.HasAlpha());
        // The threshold is 1, so an alpha of 7 is enough for a hit, while the 0 at (0, 0) is not.
        EXPECT_TRUE(image.PixelHitTest(1, 0));  // alpha 7 from the companion's red
        EXPECT_FALSE(image.PixelHitTest(0, 0));
    }
    {
        ImageBase image(nullptr);
        ASSERT_TRUE(image.Load("art/tile", false, 1));
        EXPECT_FALSE(image.HasAlpha());
    }
    {
        ImageBase image(nullptr);
        // This file is 3 × 3 and the picture 2 × 2. The alpha is left out and a message logged,
        // but the image itself still loads.
        image.alphaImage = "art/big";
        ASSERT_TRUE(image.Load("art/tile", false, 0));
        EXPECT_FALSE(image.HasAlpha());
        EXPECT_NE(log().find("Opal::Image::ReloadFromState: Alpha Channel has wrong dimensions for art/tile"),
                  std::string::npos);
    }
    {
        ImageBase image(nullptr);
        // A named alpha file that cannot be opened is likewise reported without making the load
        // fail.
        image.alphaImage = "art/none";
        ASSERT_TRUE(image.Load("art/tile", false, 0));
        EXPECT_NE(log().find("Error opening art/none"), std::string::npos);
    }
}

TEST_F(ImageBaseTest, MissingOrBrokenFilesFail)
{
    // This file can be found but not decoded, which is a different failure from the missing one
    // below. Neither may leave pixels waiting for upload.
    files_test::writeFile(Game("broken.png"), "not an image at all");
    ImageBase missing(nullptr);
    EXPECT_FALSE(missing.Load("nothing/here", false, 0));
    EXPECT_EQ(missing.GetWidth(), 0);
    EXPECT_NE(log().find("Opal::Image::ReloadFromState: Error opening nothing/here"), std::string::npos);
    ImageBase broken(nullptr);
    EXPECT_FALSE(broken.Load("broken", false, 0));
    EXPECT_FALSE(broken.HasPendingPixels());

    ImageBase bytes(nullptr);
    const unsigned char junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(bytes.SetCompressedBits(junk, sizeof junk));
    // No data at all is refused in the same way as data that cannot be decoded.
    EXPECT_FALSE(bytes.SetCompressedBits(nullptr, 0));
    EXPECT_NE(log().find("Opal::Image::SetCompressedBits : Can't decode data format"), std::string::npos);
}

TEST_F(ImageBaseTest, LoadTimeProcessing)
{
    WriteImage(Game("wide.png"), 64, 2, std::vector<uint32_t>(128, Rgba(200, 100, 50, 255)));
    struct Case {
        // Each axis takes a percentage, a pixel size or a plain factor: from 64 wide, "50%" gives
        // 32, "16px" gives 16 and "0.25" gives 16. An empty text leaves its axis alone.
        const char* scaleX;
        const char* scaleY;
        int width, height;
    } cases[] = {
        {"50%", "", 32, 2},    {"16px", "200%", 16, 4},
        {"0.25", "1", 16, 2},  {"-50%", "", 64, 2},  // an empty result is not rescaled
        {"100000", "", 64, 2},                       // nor an oversized one
        {"junk", "", 64, 2},
    };
    for (const Case& c : cases) {
        ImageBase image(nullptr);
        image.scaleX = c.scaleX;
        image.scaleY = c.scaleY;
        // The load succeeds even where the scale text is unusable; the picture then keeps its own
        // size.
        ASSERT_TRUE(image.Load("wide", false, 0));
        EXPECT_EQ(image.GetPixelWidth(), c.width) << c.scaleX;
        EXPECT_EQ(image.GetPixelHeight(), c.height) << c.scaleX;
    }
    ImageBase tinted(&device);
    tinted.colorize = Opal::Color(0.5f, 1.0f, 1.0f, 1.0f);
    // All pixels have the same colour, so mirroring cannot change the value checked at pixel 0.
    tinted.mirrorX = true;
    ASSERT_TRUE(tinted.Load("wide", false, 0));
    auto* texture = static_cast<mockrender::MockTexture*>(tinted.GetKGraphic()->getTexture(0, false));
    ASSERT_NE(texture, nullptr);
    // Red is the lowest byte, and 200 × 0.5 = 100. The tolerance of 1 allows for rounding.
    EXPECT_NEAR(static_cast<int>(texture->pixels[0] & 0xFF), 100, 1);
}

TEST_F(ImageBaseTest, AutoGeometryTracesPolygons)
{
    std::vector<uint32_t> ring(25, Rgba(255, 255, 255, 255));
    // Index 12 is row 2, column 2 of the 5 × 5 image (2 × 5 + 2), so the hole is enclosed on all
    // sides.
    ring[12] = 0;  // a transparent hole in the middle
    WriteImage(Game("ring.png"), 5, 5, ring);
    // Tracing the shape gives two polygons, the outline and the hole; the bounding form gives one.
    // Options may be separated by a semicolon or a space, and options without a polygon kind trace
    // nothing.
    struct Case {
        const char* text;
        std::size_t polygons;
    } cases[] = {
        {"complex_poly;tolerance=2", 2},
        {"complex_poly threshold=0.5", 2},
        {"bounding_poly", 1},
        {"threshold=1.0", 0},
    };
    for (const Case& c : cases) {
        ImageBase image(nullptr);
        image.autoGeometry = c.text;
        ASSERT_TRUE(image.Load("ring", false, 0));
        EXPECT_EQ(image.GetGeometry().size(), c.polygons) << c.text;
    }
    ImageBase masked(nullptr);
    masked.autoGeometry = "complex_poly tolerance=0";
    // Asks for a hit mask even though the threshold passed to Load is 0, which on its own would
    // make none.
    masked.bitmask = true;
    ASSERT_TRUE(masked.Load("ring", false, 0));
    EXPECT_TRUE(masked.HasPixelHitMask());
    EXPECT_TRUE(masked.PixelHitTest(1, 1));
    EXPECT_GE(masked.GeometryHitTest(1.0f, 1.0f), 0);
    // The point lies to the right of the 5 pixel wide image. A miss is -1, so 0 is already a hit
    // and the result must not be used as a truth value.
    EXPECT_EQ(masked.GeometryHitTest(7.0f, 1.0f), -1);
}

TEST_F(ImageBaseTest, PictureIsMadeOnFirstUseAndRetriedAfterAFailure)
{
    ImageBase image(&device);
    // Set while no picture exists yet, so the image has to remember it and hand it on when the
    // picture is made, as checked at the end.
    image.SetWrapMode(1);
    image.SetBits(Filled(4, 4, 0xFF00FF00), 4, 4);
    EXPECT_TRUE(image.HasPendingPixels());
    // Makes the upload fail. The caller still gets a picture object, but the pixels must be kept,
    // or there would be nothing left to try again with.
    device.deviceLost = true;
    KGraphic* picture = image.GetKGraphic();
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(image.HasPendingPixels());
    EXPECT_NE(log().find("Opal::Image::CreateKGraphicFromBits: can't create image"), std::string::npos);
    device.deviceLost = false;
    // The second attempt fills the same object, so a pointer handed out after the failure stays
    // valid. The waiting pixels are released only now.
    EXPECT_EQ(image.GetKGraphic(), picture);
    EXPECT_FALSE(image.HasPendingPixels());
    EXPECT_EQ(picture->m_wrapMode, 1);
    EXPECT_TRUE(picture->m_filter);
    EXPECT_TRUE(image.HasValidTexture() == false);  // a picture that is no render target
}

TEST_F(ImageBaseTest, TwoThreadsMakeTheLazyPictureOnce)
{
    // Repeated because a race need not show in a single round. Each round takes a fresh image, as
    // a picture is made only once per image.
    for (int round = 0; round < 20; ++round) {
        ImageBase image(&device);
        image.SetBits(Filled(8, 8, 0xFFFFFFFF), 8, 8);
        // Holds both threads back until both exist, so that they reach GetKGraphic at nearly the
        // same time.
        std::atomic<bool> go{false};
        KGraphic* seen[2] = {nullptr, nullptr};
        std::thread threads[2];
        for (int t = 0; t < 2; ++t)
            threads[t] = std::thread([&, t] {
                while (!go.load())
                    std::this_thread::yield();
                // Each thread writes its own slot, and the slots are read only after both joins,
                // so the test adds no race of its own.
                seen[t] = image.GetKGraphic();
            });
        go = true;
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(seen[0], seen[1]);
        auto* texture = static_cast<mockrender::MockTexture*>(seen[0]->getTexture(0, false));
        ASSERT_NE(texture, nullptr);
        // Equal pointers alone would not be enough, since both threads could still have uploaded
        // into the same picture.
        EXPECT_EQ(texture->uploads, 1);
    }
}

TEST_F(ImageBaseTest, LoaderThreadAndDrawingThreadShareTheImage)
{
    WriteImage(Game("shared.png"), 16, 16, std::vector<uint32_t>(256, Rgba(1, 2, 3, 255)));
    ImageBase image(&device);
    // Set before the thread starts, because ReloadFromState reads it there and nothing in the test
    // guards the field.
    image.path = "shared";
    std::thread loader([&] {
        for (int k = 0; k < 5; ++k)
            image.ReloadFromState();
    });
    // Runs while the image is being reloaded, possibly before the first load is done, so the
    // result is not checked. What counts is that both threads get through.
    for (int k = 0; k < 200; ++k)
        image.GetKGraphic();
    loader.join();
    // The last reload may finish after the loop above, leaving its pixels waiting. One more call
    // after the join turns them into the picture, which makes the next check reliable.
    image.GetKGraphic();
    EXPECT_FALSE(image.HasPendingPixels());
    EXPECT_EQ(image.GetWidth(), 16);
}
