/*
 * Checks what KImageBuffer does to pixels already in memory: resizing, tinting, hue shifts, flips
 * and the sharing of its pixel array. Most tests start from a small pattern whose pixel values
 * encode their position, so a pixel that lands in the wrong place shows up as a wrong value. They
 * then apply an operation and compare the pixels, or the array's address and use count, which
 * reveal whether the buffer kept its array or took another.
 */
#include "engine/math/Color.h"
#include "tests/engine/image/ImageTestSupport.h"

using namespace image_test;

namespace {

// Pixel (x, y) of a w-wide test pattern: every channel distinct.
uint32_t patternPixel(int x, int y)
{
    // The patterns here are at most 5 pixels wide and high, so red peaks at 4 * 40 + 1 = 161; a
    // coordinate of 7 would pass 255.
    return rgba(uint32_t(x * 40 + 1), uint32_t(y * 40 + 2), uint32_t(x + y), 200);
}

KImageBuffer pattern(int w, int h)
{
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(patternPixel(x, y));
    return makeImage(w, h, px);
}

// The divisor is fixed at 4, so pass exactly four samples, repeating one where the filter does.
// The division drops the fraction, which the expected values depend on.
uint32_t average(std::initializer_list<uint32_t> samples)
{
    uint32_t sum[4] = {0, 0, 0, 0};
    for (uint32_t p : samples)
        for (int c = 0; c < 4; ++c)
            sum[c] += (p >> (8 * c)) & 0xFF;
    return rgba(sum[0] / 4, sum[1] / 4, sum[2] / 4, sum[3] / 4);
}

}  // namespace

TEST(ImageOpsTest, ResizeLeavesBufferAloneForNoChange)
{
    for (auto size : {std::pair{3, 2}, std::pair{0, 5}, std::pair{5, 0}, std::pair{-2, 4}}) {
        KImageBuffer image = pattern(3, 2);
        // Holding a second reference keeps the old array alive, so a new allocation can't reuse
        // its address and fool the pointer comparison below.
        KPixelArray before = image.GetPixels();
        image.Resize(size.first, size.second);
        EXPECT_EQ(image.GetWidth(), 3);
        EXPECT_EQ(image.GetPixels().Get(), before.Get()) << size.first << "x" << size.second;
    }
    KImageBuffer empty;
    empty.Resize(4, 4);
    EXPECT_EQ(empty.GetWidth(), 0);
}

TEST(ImageOpsTest, ResizeBoxFilter)
{
    KImageBuffer two = pattern(2, 2);
    two.Resize(1, 1);
    // The filter reads the source pixel and its left and upper neighbours. At (0, 0) those
    // neighbours don't exist, so the result is that pixel and not the mean of all four.
    EXPECT_EQ(pixelsOf(two), std::vector<uint32_t>{patternPixel(0, 0)});

    KImageBuffer four = pattern(4, 4);
    four.Resize(2, 2);
    EXPECT_EQ(pixelAt(four, 1, 1),
              average({patternPixel(1, 1), patternPixel(2, 1), patternPixel(1, 2), patternPixel(2, 2)}));
    // Output (1, 0): rows fall back to row 0 for the top samples.
    uint32_t s10 = patternPixel(1, 0), s20 = patternPixel(2, 0);
    // Source pixel (2, 0) stands in for both missing upper samples and so counts three times: red
    // is (3 * 81 + 41) / 4 = 71, where an even blend would give 61.
    EXPECT_EQ(pixelAt(four, 1, 0), average({s20, s10, s20, s20}));

    KImageBuffer one = makeImage(1, 1, {rgba(9, 8, 7, 6)}, true);
    KPixelArray old = one.GetPixels();
    one.Resize(2, 2);
    EXPECT_EQ(pixelsOf(one), std::vector<uint32_t>(4, rgba(9, 8, 7, 6)));
    EXPECT_TRUE(one.HasAlpha());
    EXPECT_EQ(old[0], rgba(9, 8, 7, 6));  // the old array is left to its other holder
    EXPECT_EQ(old.UseCount(), 1);
}

TEST(ImageOpsTest, ResizeRefusesHugeTargets)
{
    KImageBuffer image = pattern(2, 2);
    // At four bytes a pixel this would need 2^31 bytes, one more than a signed 32-bit int can
    // hold.
    image.Resize(1 << 15, 1 << 14);  // 2^29 pixels
    EXPECT_EQ(image.GetWidth(), 2);
}

TEST(ImageOpsTest, Colorize)
{
    // With all factors between 0 and 1 the expected values follow v * int(f * 255) / 256, so even
    // a factor of 1 turns 255 into 254, and 200 at 0.5 gives 200 * 127 / 256 = 99. Once one factor
    // lies outside that range, results are clamped to 0..255 and a factor of 1 leaves its channel
    // exact.
    const struct {
        Opal::Color colour;
        uint32_t in, out;
    } cases[] = {
        {Opal::Color(1.0f, 1.0f, 1.0f, 1.0f), rgba(255, 0, 255, 255), rgba(254, 0, 254, 254)},
        {Opal::Color(2.0f, 1.0f, 1.0f, 1.0f), rgba(200, 200, 0, 255), rgba(255, 200, 0, 255)},
        {Opal::Color(0.5f, 0.0f, 1.0f, 1.0f), rgba(200, 200, 100, 10), rgba(99, 0, 99, 9)},
        {Opal::Color(-1.0f, 1e30f, 1.0f, 1.0f), rgba(200, 200, 100, 10), rgba(0, 255, 100, 10)},
    };
    for (const auto& c : cases) {
        KImageBuffer image = makeImage(1, 1, {c.in});
        image.Colorize(c.colour);
        EXPECT_EQ(pixelAt(image, 0, 0), c.out) << c.colour.r << "," << c.colour.g;
    }
}

TEST(ImageOpsTest, ShiftHue)
{
    // A full turn is 256 steps, so 85 + 1024 and -171 (85 - 256) must act like 85. Greys have no
    // hue and come back exact, while a saturated 255 becomes 254 even for a shift of 0. Alpha is
    // left alone.
    const struct {
        uint32_t in;
        int amount;
        uint32_t out;
    } cases[] = {
        {rgba(255, 0, 0, 77), 0, rgba(254, 0, 0, 77)},
        {rgba(255, 0, 0, 77), -256, rgba(254, 0, 0, 77)},
        {rgba(255, 0, 0, 77), 256, rgba(254, 0, 0, 77)},
        {rgba(255, 0, 0), 85, rgba(0, 254, 0)},  // a third of a turn: red to green
        {rgba(255, 0, 0), 85 + 1024, rgba(0, 254, 0)},
        {rgba(255, 0, 0), -171, rgba(0, 254, 0)},
        {rgba(128, 128, 128), 100, rgba(128, 128, 128)},
        {rgba(0, 0, 0), 3000, rgba(0, 0, 0)},
        {rgba(255, 255, 255), -7, rgba(255, 255, 255)},
    };
    for (const auto& c : cases) {
        KImageBuffer image = makeImage(1, 1, {c.in});
        image.ShiftHue(c.amount);
        EXPECT_EQ(pixelAt(image, 0, 0), c.out) << std::hex << c.in << " by " << std::dec << c.amount;
    }
    // Every amount stays within the sextant table (ASan/UBSan would report it).
    KImageBuffer many = pattern(5, 5);
    for (int amount : {-100000, -257, 255, 511, 100000})
        many.ShiftHue(amount);
}

TEST(ImageOpsTest, FlipsTwiceRestore)
{
    for (auto size : {std::pair{3, 1}, std::pair{1, 3}, std::pair{4, 5}}) {
        KImageBuffer image = pattern(size.first, size.second);
        std::vector<uint32_t> original = pixelsOf(image);
        image.FlipVertical();
        if (size.second == 1) {
            EXPECT_EQ(pixelsOf(image), original);
        }
        image.FlipVertical();
        EXPECT_EQ(pixelsOf(image), original);
        image.FlipHorizontal();
        // Flipping twice would also pass if the flip did nothing, so the state after one flip is
        // checked too.
        EXPECT_EQ(pixelAt(image, 0, 0), patternPixel(size.first - 1, 0));
        image.FlipHorizontal();
        EXPECT_EQ(pixelsOf(image), original);
    }
    KImageBuffer odd = pattern(2, 3);
    odd.FlipVertical();
    // With three rows the outer two swap and the middle one stays in place.
    EXPECT_EQ(pixelAt(odd, 1, 0), patternPixel(1, 2));
    EXPECT_EQ(pixelAt(odd, 1, 1), patternPixel(1, 1));
}

TEST(ImageOpsTest, SetSharesAndFreePixelsKeepsSize)
{
    KPixelArray array;
    ASSERT_TRUE(array.Allocate(6));
    KImageBuffer image;
    image.Set(3, 2, true, array);
    EXPECT_EQ(array.UseCount(), 2);
    image.FreePixels();
    EXPECT_EQ(array.UseCount(), 1);
    // The size outlives the pixels, so a non-zero width doesn't prove that there is an array to
    // read.
    EXPECT_FALSE(image.GetPixels());
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_TRUE(image.HasAlpha());
    image.FlipVertical();  // no pixels: nothing happens
    image.ShiftHue(3);
}

TEST(ImageOpsTest, UnknownTypeFailsSilently)
{
    KImageBuffer image;
    unsigned char byte = 0;
    unsigned char* out = nullptr;
    int size = 0;
    EXPECT_FALSE(image.Decode(K_IMAGE_UNKNOWN, &byte, 1));
    EXPECT_FALSE(image.Decode(KImageType(7), &byte, 1));
    EXPECT_FALSE(image.Encode(KImageType(99), &out, &size, 0));
    EXPECT_EQ(out, nullptr);
}
