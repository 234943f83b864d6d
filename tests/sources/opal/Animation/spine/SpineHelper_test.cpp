// Where a skeleton's attachments take their pictures: the library (the
// movie's image prefix first), the atlas, an image file beside the skeleton;
// sizes probed from file headers; and pictures replaced in the shared image
// repository while a movie still shows them.

#include "sources/opal/Animation/spine/SpineHelper.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/skeletal/SkelData.h"
#include "sources/opal/Animation/spine/SpineMovie.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/image/ImageFrame.h"
#include "tests/sources/opal/Animation/spine/SpineTestWorld.h"
#include "tests/support/opal/TestAtlas.h"

namespace {

using OpalAnimation::SpineMovie;

// Reads small generated skeletons and looks at the picture each attachment ended up with. A test
// first puts pictures into the library or writes them as files, then builds the movie with
// ReadRegions, since the pictures are chosen while the skeleton is read. Region then looks up the
// placement stored in the default skin. The tests compare picture pointers and sizes to tell which
// source was used, and the last one follows a picture's lifetime through the shared repository.
class SpineHelperTest : public spine_test::SpineWorld {
protected:
    // A skeleton with one region slot per name (slot and attachment both
    // named so), using the hero's atlas.
    std::unique_ptr<SpineMovie> ReadRegions(const std::vector<std::string>& names, const std::string& attributes = "")
    {
        // Two lists grow side by side, one slot and one attachment per name. The comma is put
        // before an entry only when the list already holds one, so an empty list of names still
        // gives valid arrays.
        std::string slots;
        std::string attachments;
        for (const std::string& n : names) {
            slots +=
                std::string(slots.empty() ? "" : ",") + "{'name':'" + n + "','bone':'root','attachment':'" + n + "'}";
            // The declared size is 10 x 10 throughout, so a region width such as 8 or 56 can only
            // have come from the picture.
            attachments += std::string(attachments.empty() ? "" : ",") + "{'slot':'" + n + "','name':'" + n +
                           "','width':10,'height':10}";
        }
        // The file name is fixed, so a second call in the same test overwrites the first skeleton.
        // Movies read earlier have already taken what they need from it.
        Write("skeletal/regions.json", "{'bones':[{'name':'root'}],'slots':[" + slots +
                                           "],'skins':[{'name':'default','attachments':[" + attachments + "]}]}");
        return ReadMovie("<SpineMovie name='regions' atlas='skeletal/hero.atlas' anim='skeletal/regions.json' " +
                         attributes + "/>");
    }
    // The picture and placement an attachment of the movie was given.
    static const SkelTextureRegion& Region(SpineMovie& movie, const char* name)
    {
        const SkelSkeletonData* data = movie.GetSkeletonData();
        // The cast is unchecked and holds because ReadRegions writes region attachments only. The
        // skeleton must have been read: without it there is no data to search, so callers assert
        // that first.
        const auto* attachment =
            static_cast<const SkelRegionAttachment*>(data->defaultSkin->getAttachment(data->findSlot(name), name));
        return attachment->region;
    }
    Opal::SharedItem<Opal::Image> Picture(int w, int h) { return testsupport::MakeAtlas(&device, w, h, 1, 1); }
};

TEST_F(SpineHelperTest, PicturesComeFromThePrefixedLibraryNameTheLibraryTheAtlasThenAFile)
{
    // The three library pictures differ in width (8, 16 and 6), so a size alone tells which one
    // was taken.
    const Opal::SharedItem<Opal::Image> prefixedArm = Picture(8, 4);
    const Opal::SharedItem<Opal::Image> arm = Picture(16, 4);
    const Opal::SharedItem<Opal::Image> leg = Picture(6, 6);
    library->SetImage("tst_arm", prefixedArm);
    library->SetImage("arm", arm);
    library->SetImage("leg", leg);
    WritePng("skeletal/pic.png", 12, 10);
    // The prefix is joined with an underscore: "tst" and "arm" give "tst_arm", which wins over the
    // plain "arm". There is no "tst_leg", so "leg" falls back to its plain name; "body" and "pic"
    // are not in the library at all and go on to the atlas and the file.
    std::unique_ptr<SpineMovie> movie = ReadRegions({"arm", "leg", "body", "pic"}, "image_prefix='tst'");
    ASSERT_TRUE(movie && movie->GetSkeleton()) << log.text();
    EXPECT_EQ(prefixedArm.Get(), Region(*movie, "arm").rendererObject);
    EXPECT_FLOAT_EQ(8.0f, Region(*movie, "arm").width);
    EXPECT_EQ(leg.Get(), Region(*movie, "leg").rendererObject);
    // The atlas: its page's picture, the region's place on it.
    const SkelTextureRegion& body = Region(*movie, "body");
    EXPECT_FLOAT_EQ(56.0f, body.width);
    // The region starts 2 pixels from the left of a page 256 wide, so u is 2 / 256, a fraction of
    // the page.
    EXPECT_FLOAT_EQ(2.0f / 256.0f, body.u);
    // A file beside the skeleton, loaded by the library's loader.
    const SkelTextureRegion& pic = Region(*movie, "pic");
    ASSERT_NE(nullptr, pic.rendererObject);
    EXPECT_FLOAT_EQ(12.0f, pic.width);
    EXPECT_FLOAT_EQ(10.0f, pic.height);
    EXPECT_EQ(12, static_cast<Opal::Image*>(pic.rendererObject)->GetWidth());
    // Without the prefix's picture the plain name serves.
    std::unique_ptr<SpineMovie> plain = ReadRegions({"arm"}, "image_prefix='other'");
    EXPECT_EQ(arm.Get(), Region(*plain, "arm").rendererObject);
}

TEST_F(SpineHelperTest, AMissingPictureFailsTheWholeSkeleton)
{
    // "body" is found in the atlas, so the one missing name is enough to lose the skeleton. The
    // movie object itself still comes back.
    std::unique_ptr<SpineMovie> movie = ReadRegions({"body", "ghost"});
    ASSERT_TRUE(movie);
    EXPECT_EQ(nullptr, movie->GetSkeleton());
    EXPECT_TRUE(log.contains("OpalAttachmentLoader(Spine): Region/image not found: ghost : ghost"));
    EXPECT_TRUE(log.contains("ERROR: SpineMovie::ParseDOM: skeletal/regions.json : Region not found: ghost"));
    EXPECT_TRUE(log.contains("ERROR: SpineMovie 'regions': ERROR reading skeleton: 'skeletal/regions.json'."));
}

TEST_F(SpineHelperTest, ATurnedLibraryFrameGivesTheTurnedLayoutAndTheFramesSize)
{
    // The frame refers to its sheet by name, so the sheet must be in the library by the time the
    // movie is read.
    library->SetImage("sheet", Picture(128, 128));
    auto* frame = new Opal::ImageFrame(library.get());
    frame->sourceRect = Opal::RectD(10, 20, 30, 40);  // stored 30 x 40, shown 40 x 30
    frame->rotated = true;
    frame->atlasName = "sheet";
    library->SetImage("frm", Opal::SharedItem<Opal::Image>::MakeShared(frame));
    std::unique_ptr<SpineMovie> movie = ReadRegions({"frm"});
    ASSERT_TRUE(movie && movie->GetSkeleton());
    const SkelTextureRegion& region = Region(*movie, "frm");
    EXPECT_TRUE(region.rotate);
    EXPECT_FLOAT_EQ(40.0f, region.width);
    EXPECT_FLOAT_EQ(30.0f, region.height);
    // Corners bottom-left, top-left, top-right, bottom-right as shown map to
    // the stored rectangle's bottom-right, bottom-left, top-left, top-right.
    const OpalAnimation::SpineSlotPart& part = movie->GetParts()[0];
    ASSERT_EQ(6u, part.vertices.size());
    // Texture coordinates are expected in pixels of the sheet. The stored rectangle runs from x 10
    // to 10 + 30 = 40 and from y 20 to 20 + 40 = 60.
    const float expected[4][2] = {{40, 60}, {10, 60}, {10, 20}, {40, 20}};
    // Two triangles share the edge between corners 1 and 3. Vertex 2, for example, is corner 3 and
    // must be at (40, 20).
    const int corner[6] = {0, 1, 3, 1, 2, 3};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(expected[corner[k]][0], part.vertices[static_cast<std::size_t>(k)].u);
        EXPECT_FLOAT_EQ(expected[corner[k]][1], part.vertices[static_cast<std::size_t>(k)].v);
    }
}

TEST_F(SpineHelperTest, APictureNotLoadedYetGetsItsSizeFromTheFileHeader)
{
    WritePng("lazy.png", 64, 32);
    auto* image = new Opal::ImageBase();
    // Only the path is set and nothing loads the pixels. The width of 0 checked below shows that
    // reading the skeleton did not load them either.
    image->path = root / "lazy.png";
    library->SetImage("lazy", Opal::SharedItem<Opal::Image>::MakeShared(image));
    std::unique_ptr<SpineMovie> movie = ReadRegions({"lazy"});
    ASSERT_TRUE(movie && movie->GetSkeleton());
    EXPECT_EQ(0, image->GetWidth());
    EXPECT_FLOAT_EQ(64.0f, Region(*movie, "lazy").width);
    EXPECT_FLOAT_EQ(32.0f, Region(*movie, "lazy").height);
    int w = 0;
    int h = 0;
    // The path has no extension here; the probe has to find lazy.png by itself.
    EXPECT_TRUE(OpalAnimation::SpineHelper::ProbeImageSize(root / "lazy", &w, &h));
    EXPECT_EQ(64, w);
    // These four bytes are only the start of a PNG signature, so the file exists but ends before
    // the header's width and height.
    Write("tiny.png", "\x89PNG");
    EXPECT_FALSE(OpalAnimation::SpineHelper::ProbeImageSize(root / "tiny.png", &w, &h));
    EXPECT_FALSE(OpalAnimation::SpineHelper::ProbeImageSize(root / "none.png", &w, &h));
    EXPECT_TRUE(OpalAnimation::SpineHelper::ImageFileExists(root / "lazy"));
    EXPECT_FALSE(OpalAnimation::SpineHelper::ImageFileExists(root / "none"));
}

TEST_F(SpineHelperTest, APictureReplacedInTheRepositoryLivesOnWhileTheMovieShowsIt)
{
    WritePng("skeletal/pic.png", 12, 10);
    std::unique_ptr<SpineMovie> movie = ReadRegions({"pic"});
    ASSERT_TRUE(movie && movie->GetSkeleton());
    auto* shown = static_cast<Opal::Image*>(Region(*movie, "pic").rendererObject);
    ASSERT_NE(nullptr, shown);
    bool created = true;
    (void)images.SetSharedImage("skeletal/pic", "", new Opal::ImageBase(), &created);
    // The flag went in as true, so false shows that the call wrote it: the name was already taken
    // by the picture the movie loaded.
    EXPECT_FALSE(created);
    EXPECT_EQ(1u, images.GetRetiredCount());
    images.PurgeUnused(false);
    // The purge must pass over the replaced picture while the movie still holds it, or the pointer
    // in the region would dangle.
    EXPECT_EQ(1u, images.GetRetiredCount());
    // The movie still draws the picture it was built with.
    movie->MarkGeometryDirty();
    Render(*movie);
    ASSERT_EQ(1u, device.draws.size());
    // Reading through the raw pointer is valid only up to the reset below, because the movie is
    // what keeps this picture alive.
    EXPECT_EQ(12, shown->GetWidth());
    movie.reset();
    // With the movie gone nothing holds the old picture, and the same purge that kept it before
    // now frees it.
    images.PurgeUnused(false);
    EXPECT_EQ(0u, images.GetRetiredCount());
}

}  // namespace
