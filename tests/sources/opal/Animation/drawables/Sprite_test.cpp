/*
 * Checks how a sprite finds its image, picks a cel, sizes and draws itself, and answers hit tests.
 * Images come from the test library by name, from the committed atlas file, or by path through a
 * stand-alone image repository defined below. Most tests read a sprite from XML, change its image
 * or cel, and then inspect the recorded draws or the sprite's state. Tests that read files start
 * the resource system and set the game folder first, and undo both before their main assertions or
 * once loading is done. The atlas is 400 x 100 with eight cels of 100 x 50.
 */
#include "sources/opal/Animation/drawables/Sprite.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

#include "tests/sources/opal/Animation/drawables/DrawablesTestSupport.h"
#include "tests/support/log/LogCapture.h"

using OpalAnimation::Sprite;
using namespace drawables_test;

namespace {

class SpriteTest : public DrawablesTest {};

TEST_F(SpriteTest, TakesItsSizeFromTheCelWhereNoneIsGiven)
{
    // A given dimension is kept and the other comes from the cel, so width 30 goes with height 50.
    // Attribute names match in either case. With no image to measure, both dimensions stay at -1,
    // the unset value.
    struct Case {
        const char* xml;
        float width, height;
    } cases[] = {
        {"<Sprite image='atlas'/>", 100.0f, 50.0f},
        {"<Sprite IMAGE='atlas' width='30'/>", 30.0f, 50.0f},
        {"<Sprite image='missing'/>", -1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        auto sprite = Read<Sprite>(c.xml);
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite->GetTypeName(), "Sprite");
        EXPECT_FLOAT_EQ(sprite->GetWidth(), c.width);
        EXPECT_FLOAT_EQ(sprite->GetHeight(), c.height);
    }
}

TEST_F(SpriteTest, CelIsFixedWrappedOrFollowsTheImage)
{
    auto sprite = Read<Sprite>("<Sprite image='atlas' cell='3'/>");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->GetCel(), 3);
    // The animation value is a float and its fraction is dropped: 2.7 shows cel 2.
    sprite->SetAnimationValue(0, 2.7f);
    EXPECT_EQ(sprite->GetCel(), 2);
    // Below the image's eight cels nothing wraps, so 7.9 gives 7.
    sprite->SetCelWrapped(7.9f);
    EXPECT_EQ(sprite->GetCel(), 7);
    sprite->GetImage()->SetCelCount(3);
    // Three cels now, so cel 7 wraps to 7 - 2 * 3 = 1.
    sprite->SetCelWrapped(7.9f);
    EXPECT_EQ(sprite->GetCel(), 1);
    // A negative value is ignored by the wrapping setter, which keeps cel 1.
    sprite->SetCelWrapped(-1.0f);
    EXPECT_EQ(sprite->GetCel(), 1);
    // Set directly, -1 does take effect: the sprite gives up its fixed cel and follows the image,
    // which stands at cel 0.
    sprite->SetAnimationValue(0, -1.0f);
    EXPECT_EQ(sprite->GetCel(), 0);

    Sprite empty;
    // Without an image there is no cel count to wrap by, so the value stays at -1.
    empty.SetCelWrapped(3.0f);
    EXPECT_FLOAT_EQ(empty.GetAnimationValue(0), -1.0f);
}

TEST_F(SpriteTest, DrawsItsCelStretchedAndCentred)
{
    auto sprite = Read<Sprite>("<Sprite image='atlas' cell='5' width='200' height='60'/>");
    ASSERT_TRUE(sprite);
    ASSERT_EQ(Render(*sprite), 1u);
    Opal::RectF b = recorder.Bounds(0);
    EXPECT_FLOAT_EQ(b.x, 0.0f);
    EXPECT_FLOAT_EQ(b.y, 0.0f);
    EXPECT_FLOAT_EQ(b.width, 200.0f);
    EXPECT_FLOAT_EQ(b.height, 60.0f);

    // The library does not hold this image yet when the sprite is read, so it is assigned by name
    // afterwards.
    auto centred = Read<Sprite>("<Sprite image='odd' align='CENTER'/>");
    library.images["odd"] = MakeAtlas(&recorder.device, 101, 51, 1, 1);
    centred->SetImageByName("odd", &library, true);
    ASSERT_EQ(Render(*centred), 1u);
    b = recorder.Bounds(0);
    // Half of 101 x 51 is 50.5 x 25.5; the offset is cut to whole pixels, giving -50 and -25 while
    // the drawn width stays 101.
    EXPECT_FLOAT_EQ(b.x, -50.0f);
    EXPECT_FLOAT_EQ(b.y, -25.0f);
    EXPECT_FLOAT_EQ(b.width, 101.0f);

    Sprite none;
    EXPECT_EQ(Render(none), 0u);
}

TEST_F(SpriteTest, CentredHitTestUsesTheCelRectangle)
{
    auto sprite = Read<Sprite>("<Sprite image='atlas' align='center'/>");
    ASSERT_TRUE(sprite);
    // A centred 100 x 50 cel covers x from -50 to 49 and y from -25 to 24; the right and bottom
    // edges are outside.
    EXPECT_TRUE(sprite->HitTest(-50, -25));
    EXPECT_TRUE(sprite->HitTest(49, 24));
    EXPECT_FALSE(sprite->HitTest(50, 0));
    EXPECT_FALSE(sprite->HitTest(0, 25));
}

TEST_F(SpriteTest, HitTestFollowsGeometryWhenTheImageHasIt)
{
    auto sprite = Read<Sprite>("<Sprite image='atlas'/>");
    ASSERT_TRUE(sprite);
    Opal::Polygon triangle;
    triangle.points = {{0.0f, 0.0f}, {40.0f, 0.0f}, {0.0f, 40.0f}};
    // Closed and measured before it is handed over, because the braces below copy the polygon and
    // later changes would not reach the image.
    triangle.Close();
    triangle.ComputeBounds();
    sprite->GetImage()->SetGeometry({triangle});
    EXPECT_TRUE(sprite->HitTest(5, 5));
    // Inside the 40 x 40 bounds but beyond the slanted side, where x + y is 40: here the sum is
    // 70. A test of the bounds alone would call it a hit.
    EXPECT_FALSE(sprite->HitTest(35, 35));
}

TEST_F(SpriteTest, WritesImageNameAndAlignAndReadsThemBack)
{
    auto sprite = Read<Sprite>("<Sprite name='s' image='atlas' align='center'/>", nullptr);
    ASSERT_TRUE(sprite);
    const std::string xml = WriteObject(*sprite, Opal::DOMDOC_XML);
    EXPECT_NE(xml.find("image=\"atlas\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("align=\"center\""), std::string::npos) << xml;

    testsupport::TestObjectLibrary noImages;
    // The library lacks this image, yet the name must survive reading and writing, or saving would
    // lose the reference.
    auto unresolved = Read<Sprite>("<Sprite image='atlas'/>", &noImages);
    ASSERT_TRUE(unresolved);
    EXPECT_FALSE(unresolved->GetImage());
    EXPECT_EQ(unresolved->GetImageName(), "atlas");
    EXPECT_NE(WriteObject(*unresolved, Opal::DOMDOC_XML).find("image=\"atlas\""), std::string::npos);

    auto copy = sprite->Clone(true);
    auto* copied = dynamic_cast<Sprite*>(copy.get());
    ASSERT_NE(copied, nullptr);
    // The clone points to the same image as the original and does not duplicate it.
    EXPECT_EQ(copied->GetImage().Get(), sprite->GetImage().Get());
    EXPECT_EQ(copied->GetAlign(), 1);
}

}  // namespace

#include "engine/image/KImageBuffer.h"
#include "engine/image/KImageHandlerPng.h"
#include "tests/engine/files/FilesTestSupport.h"

namespace {

// The committed atlas (tests/fixtures/drawables/atlas.png, written by
// make_atlas.py beside it) holds exactly the generated atlas pixels, and a
// sprite on it takes the cel size.
TEST_F(SpriteTest, AtlasFixtureMatchesItsGenerator)
{
    const std::string bytes = files_test::readFile(std::string(VELTRA_FIXTURES) + "/drawables/atlas.png");
    ASSERT_FALSE(bytes.empty());
    KImageBuffer decoded;
    KImageHandlerPng png;
    ASSERT_TRUE(png.decode(reinterpret_cast<const unsigned char*>(bytes.data()),
                           static_cast<unsigned int>(bytes.size()), decoded));
    ASSERT_EQ(decoded.GetWidth(), 400);
    ASSERT_EQ(decoded.GetHeight(), 100);
    const KPixelArray pixels = decoded.GetPixels();
    // Differences are counted and checked once, so a wrong file gives one failure and not up to
    // 40,000. Pixels are stored row by row, hence y * 400 + x.
    int mismatches = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x)
            mismatches += pixels.Get()[y * 400 + x] != testsupport::AtlasPixel(x, y, 100, 50);
    EXPECT_EQ(mismatches, 0);

    auto* image = new Opal::ImageBase(&recorder.device);
    image->SetBits(pixels, 400, 100);
    // Four columns and two rows divide 400 x 100 into the 100 x 50 cels that the sprite's size is
    // checked against.
    image->SetCols(4);
    image->SetRows(2);
    image->SetCelCount(8);
    library.images["fixture"] = Opal::SharedItem<Opal::Image>::MakeShared(image);
    auto sprite = Read<Sprite>("<Sprite image='fixture' cell='6'/>");
    ASSERT_TRUE(sprite);
    EXPECT_FLOAT_EQ(sprite->GetWidth(), 100.0f);
    EXPECT_FLOAT_EQ(sprite->GetHeight(), 50.0f);
    EXPECT_EQ(Render(*sprite), 1u);
}

}  // namespace

namespace {

// Loaded with a hit threshold, the atlas gets a pixel mask: the clear
// top-left pixel of the current cel is a miss, its neighbours are hits.
TEST_F(SpriteTest, PixelMaskHitsFollowTheCurrentCel)
{
    KResource::cleanup();
    KResource::initialize();
    KPathRules::setGameFolder((std::string(VELTRA_FIXTURES) + "/drawables").c_str());
    auto* image = new Opal::ImageBase(&recorder.device);
    // The result is kept and asserted only after the resource system is shut down and the folder
    // reset; an assertion here would leave the test early and skip both.
    const bool loaded = image->Load("atlas.png", false, 128);
    library.images["masked"] = Opal::SharedItem<Opal::Image>::MakeShared(image);
    KResource::cleanup();
    KPathRules::setGameFolder("");
    ASSERT_TRUE(loaded);
    // The raw pointer is still usable, since the library's shared item keeps the image alive. The
    // sprite is read after the grid is set and so sees cels, not the whole sheet.
    image->SetCols(4);
    image->SetRows(2);
    image->SetCelCount(8);
    ASSERT_TRUE(image->HasPixelHitMask());

    auto sprite = Read<Sprite>("<Sprite image='masked' cell='5'/>");
    ASSERT_TRUE(sprite);
    EXPECT_FALSE(sprite->HitTest(0, 0));
    EXPECT_TRUE(sprite->HitTest(1, 0));
    // The last pixel of the cel; x = 100 below is one past its right edge.
    EXPECT_TRUE(sprite->HitTest(99, 49));
    EXPECT_FALSE(sprite->HitTest(100, 10));
}

// The debug mask is built on the first draw and drawn over the sprite from
// the next one on.
TEST_F(SpriteTest, ShowMaskDrawsTheHitMaskFromTheSecondFrame)
{
    auto sprite = Read<Sprite>("<Sprite image='atlas' show_mask='1'/>");
    ASSERT_TRUE(sprite);
    Opal::Polygon square;
    square.points = {{0.0f, 0.0f}, {20.0f, 0.0f}, {20.0f, 20.0f}, {0.0f, 20.0f}};
    square.Close();
    square.ComputeBounds();
    // The geometry must be in place before the first draw, which builds the mask from it.
    sprite->GetImage()->SetGeometry({square});
    EXPECT_EQ(Render(*sprite), 1u);
    EXPECT_EQ(Render(*sprite), 2u);
}

}  // namespace

namespace {

// The shared image repository as the sprite sees it: one empty image per
// (path, variant), made on the recording device; the sprite fills a new one.
class OneImagePerPath : public Opal::SharedImageSource {
public:
    explicit OneImagePerPath(KRenderSystem* device) : m_device(device) {}
    Opal::SharedItem<Opal::Image> LoadSharedImage(const KString& path, const KString& variant, int, bool* created,
                                                  int) override
    {
        // Nothing is loaded here: both entry points share one lookup, so a request through either
        // is counted.
        return GetSharedImage(path, variant, created);
    }
    Opal::SharedItem<Opal::Image> GetSharedImage(const KString& path, const KString& variant, bool* created) override
    {
        ++calls;
        // The separator keeps path and variant apart; without it, "ab" with "c" and "a" with "bc"
        // would share a key.
        const std::string key = path + "|" + variant;
        auto found = m_images.find(key);
        // Must be set before the insertion below, after which the iterator no longer equals end().
        // It is true for the first request for a key and false for repeats; callers may pass null.
        if (created != nullptr)
            *created = found == m_images.end();
        if (found == m_images.end())
            found =
                m_images.emplace(key, Opal::SharedItem<Opal::Image>::MakeShared(new Opal::ImageBase(m_device))).first;
        return found->second;
    }
    // Counts requests, including those answered from the map.
    int calls = 0;

private:
    // Used to make new images; the repository does not delete it.
    KRenderSystem* m_device;
    std::map<std::string, Opal::SharedItem<Opal::Image>> m_images;
};

// A sprite whose element describes its image by path loads it through the
// repository: the first sprite reads the description and the file, the
// second gets the same image without loading again.
TEST_F(SpriteTest, ImageDescribedByPathIsLoadedOnceThroughTheRepository)
{
    OneImagePerPath repository(&recorder.device);
    recorder.app.sharedImages = &repository;
    KResource::initialize();
    KPathRules::setGameFolder((std::string(VELTRA_FIXTURES) + "/drawables").c_str());
    auto first = Read<Sprite>("<Sprite path='atlas.png' cols='4' rows='2' cell='5'/>");
    auto second = Read<Sprite>("<Sprite path='atlas.png' cols='4' rows='2'/>");
    // Runs at once, while files can still be read, so the missing repository is the reason no
    // image appears. A sprite that could not be read is reported as true, which makes the later
    // check fail too. The log is captured for this one read.
    auto noRepository = [&] {
        recorder.app.sharedImages = nullptr;
        testsupport::LogCapture log;
        auto orphan = Read<Sprite>("<Sprite name='orphan' path='atlas.png'/>");
        return std::make_pair(orphan ? orphan->GetImage().Get() != nullptr : true,
                              log.contains("no image repository for 'orphan'"));
    }();
    KResource::cleanup();
    KPathRules::setGameFolder("");

    ASSERT_TRUE(first && second);
    // One request for each of the first two sprites; the orphan had no repository to ask.
    EXPECT_EQ(repository.calls, 2);
    ASSERT_TRUE(first->GetImage().Get());
    EXPECT_EQ(first->GetImage().Get(), second->GetImage().Get());
    EXPECT_EQ(first->GetImage()->GetWidth(), 400);
    // The loaded file is 400 wide in four columns, so a cel is 100; two rows of its 100 height
    // give 50.
    EXPECT_FLOAT_EQ(first->GetWidth(), 100.0f);
    EXPECT_FLOAT_EQ(second->GetHeight(), 50.0f);
    EXPECT_EQ(first->GetCel(), 5);
    EXPECT_FALSE(noRepository.first);
    EXPECT_TRUE(noRepository.second);
}

// With a library that loads in the background the sprite queues its new
// image there and reads no file itself; the loader's run gives the size.
TEST_F(SpriteTest, ImageDescribedByPathQueuesOnTheLibrarysLoader)
{
    OneImagePerPath repository(&recorder.device);
    recorder.app.sharedImages = &repository;
    KResource::initialize();
    KPathRules::setGameFolder((std::string(VELTRA_FIXTURES) + "/drawables").c_str());
    // Switches the sprite from loading the file itself to queueing the image on the library.
    library.has_loader = true;
    testsupport::LogCapture log;
    auto sprite = Read<Sprite>("<Sprite name='queued' path='atlas.png' cols='4' rows='2'/>");
    auto again = Read<Sprite>("<Sprite path='atlas.png' cols='4' rows='2'/>");
    ASSERT_TRUE(sprite && again);
    // The second sprite gets an image that is no longer new, so it adds nothing to the queue.
    ASSERT_EQ(library.queued_images.size(), 1u);
    EXPECT_EQ(library.queued_images[0].Get(), sprite->GetImage().Get());
    // Still 0, because the file has not been read yet.
    EXPECT_EQ(sprite->GetImage()->GetWidth(), 0);
    EXPECT_FALSE(log.contains("BLOCKING"));
    auto* loadable = dynamic_cast<Opal::ImageBase*>(library.queued_images[0].Get());
    ASSERT_NE(loadable, nullptr);
    // The test plays the loader's part here. It has to run before the cleanup below, while the
    // game folder still leads to the atlas.
    EXPECT_TRUE(loadable->ReloadFromState());
    KResource::cleanup();
    KPathRules::setGameFolder("");
    // The sprite holds the very image that was queued, so it sees the new size without being told.
    EXPECT_EQ(sprite->GetImage()->GetWidth(), 400);
    EXPECT_EQ(Render(*sprite), 1u);  // sized from the cel when drawn
}

}  // namespace
