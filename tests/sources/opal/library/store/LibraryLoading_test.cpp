/*
 * Takes whole libraries through both stages: OpenRepository reads the documents and queues the
 * files they name, and Load then brings those files in, either blocking or in the background.
 * Listeners record started, progress, error and finished reports as one joined text, so the tests
 * compare the exact sequence. A background load needs the main thread's tasks to be pumped, which
 * RunBackground or the test itself has to see to. The choice between custom library alternatives
 * depends on display flags shared by the whole process, so tests that set them put them back.
 */
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/drawables/Sprite.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/library/store/CustomLibrary.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/library/store/LoadWorkItems.h"
#include "tests/sources/opal/library/store/LibraryTestSupport.h"

namespace library_test {
namespace {

// Checks, when told the load finished, that every prototype was initialised
// and every image has its picture.
class CheckingListener : public RecordingListener {
public:
    // The state is sampled inside the callback, because checking after the load returns would not
    // show whether the work was complete when the finish was reported.
    void OnLibraryFinished(Opal::Library* library) override
    {
        initQueueEmpty = library->IsInitQueueEmpty();
        Opal::SharedItem<Opal::Image> image = library->GetImage("ui_button");
        buttonReady = image && image->GetKGraphic() != nullptr;
        RecordingListener::OnLibraryFinished(library);
    }
    // Both start as false, so a finish that is never reported fails the test too.
    bool initQueueEmpty = false;
    bool buttonReady = false;
};

class LibraryLoading : public LibraryWorld {
protected:
    // A tree of every kind of entry: groups, an import with alternatives, a
    // string map, images and a frame, a TrueType and a bitmap font, a sample
    // and a stream, prototypes and custom libraries.
    void WriteFixtureTree()
    {
        WritePng("images/button.png", 16, 8);
        WritePng("images/atlas.png", 32, 32);
        WritePng("fonts/page0.png", 32, 32, 0xFFFFFFFFu);
        // copy_file makes no folders, so fonts/ must exist by now, and it throws when the font is
        // not installed at this system path.
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", Root() + "/fonts/sans.ttf");
        // A bitmap font with one glyph, code 65. Its plane names fonts/page0.png as just 'page0',
        // with neither folder nor ending.
        Write("fonts/bitmap.xml",
              "<redidfont size='16' height='20' ascent='15' descent='5'><imageplanes><Plane id='0' path='page0'/>"
              "</imageplanes><fonttable><char code='65' sx1='0' sy1='0' sx2='7' sy2='11' advance='9'/>"
              "</fonttable></redidfont>");
        // Four letters will do for the sound and the music file: the tests look at what was
        // recorded as loaded, not at decoded audio.
        Write("sounds/click.wav", "RIFF");
        Write("music/theme.ogg", "OggS");
        Write("common/common.xml",
              "<Library><StringMap><String id='common'>from common</String></StringMap>"
              "</Library>");
        Write("strings.xml", "<StringMap><String id='hello'>Hello &amp; welcome</String></StringMap>");
        Write("custom/sd.xml", "<Library><StringMap><String id='density'>sd</String></StringMap></Library>");
        Write("custom/hd.xml", "<Library><StringMap><String id='density'>hd</String></StringMap></Library>");
        // The first import alternative does not exist, so the second must be taken without an
        // error. The frame's own export gets the prefix, but its image attribute needs the full
        // name 'ui_atlas'. 'panel' stands before 'panel2', which copies it by tag name. Of the
        // custom libraries, 'hd' applies just to a retina display, while 'density' has a file for
        // either kind.
        Write("main.xml",
              "<Library>"
              " <Import path='common/missing.xml' file='common/common.xml'/>"
              " <Group prefix='ui_' dir='images/'>"
              "  <Image path='button.png' export='button' cols='2'/>"
              "  <Image path='atlas.png' export='atlas'/>"
              "  <ImageFrame export='star' image='ui_atlas' source_rect='0 0 8 8'/>"
              " </Group>"
              " <StringMap src='strings.xml'/>"
              " <Font path='fonts/sans.ttf' export='body' size='14'/>"
              " <Font path='fonts/bitmap.xml' export='pixel'/>"
              " <Sample path='sounds/click.wav' export='click' volume='50'/>"
              " <Music path='music/theme.ogg' export='theme'/>"
              " <DisplayObject export='panel' x='3'><DisplayObject name='child'/></DisplayObject>"
              " <panel export='panel2'/>"
              " <CustomLibrary export='hd' type='retina'><import path='custom/hd.xml'/></CustomLibrary>"
              " <CustomLibrary export='density'><import retina='custom/hd.xml' path='custom/sd.xml'/>"
              " </CustomLibrary>"
              "</Library>");
    }
    // Expects the display flags to be off, since it looks for the 'sd' string. Both ways of
    // loading must end in this same state.
    void ExpectFixtureLoaded(Opal::Library& library)
    {
        KString text;
        EXPECT_TRUE(library.GetString("common", text));
        EXPECT_TRUE(library.GetString("hello", text));
        EXPECT_EQ("Hello & welcome", text);
        EXPECT_TRUE(library.GetString("density", text));
        EXPECT_EQ("sd", text);
        Opal::SharedItem<Opal::Image> button = library.GetImage("UI_BUTTON");
        // A failed ASSERT leaves just this helper, which is enough to keep the lines below from
        // using an empty item.
        ASSERT_TRUE(button);
        EXPECT_NE(nullptr, button->GetKGraphic());
        EXPECT_EQ(2, button->GetCols());
        Opal::SharedItem<Opal::Image> star = library.GetImage("ui_star");
        ASSERT_TRUE(star);
        EXPECT_TRUE(star->IsImageFrame());
        // The frame is as wide as its source_rect, 8, not as wide as the 32 pixel atlas.
        EXPECT_EQ(8, star->GetWidth());
        Opal::SharedItem<Opal::Font> body = library.GetFont("body");
        ASSERT_TRUE(body);
        EXPECT_TRUE(body->IsLoaded());
        Opal::SharedItem<Opal::Font> pixel = library.GetFont("pixel");
        ASSERT_TRUE(pixel);
        EXPECT_TRUE(pixel->IsLoaded());
        // The one sample gets the first id, which also indexes the volumes: '50' in the document
        // is recorded as 0.5.
        EXPECT_EQ(0, library.GetSample("click"));
        EXPECT_FLOAT_EQ(0.5f, sounds.volumes[0]);
        EXPECT_EQ(0, library.GetStream("theme"));
        EXPECT_EQ(1u, music.loaded.count("music/theme.ogg"));
        ASSERT_NE(nullptr, library.GetDisplayObject("panel2"));
        // 'panel2' sets no x of its own, so the 3 comes from 'panel'.
        EXPECT_EQ(3.0f, library.GetDisplayObject("panel2")->GetX());
        // Also shows that the import alternative that does not exist is passed over without an
        // error line.
        EXPECT_EQ(0, log.count("ERROR"));
        EXPECT_EQ(1, log.count("CustomLibrary:: opened Library {custom/sd.xml}"));
        EXPECT_FALSE(log.contains("custom/hd.xml"));
    }
};

TEST_F(LibraryLoading, TheFixtureTreeLoadsBlocking)
{
    WriteFixtureTree();
    Opal::Library library;
    CheckingListener listener;
    library.AddListener(&listener);
    ASSERT_TRUE(library.OpenRepository("main.xml"));
    library.Load(true);
    // A blocking load reports no progress, just its start and its end.
    EXPECT_EQ("started|finished", listener.Joined());
    EXPECT_TRUE(listener.initQueueEmpty);
    EXPECT_TRUE(listener.buttonReady);
    ExpectFixtureLoaded(library);
}

// A sprite read with the library hands its picture to the library's loader:
// nothing is read while the document is, and the load brings it in.
TEST_F(LibraryLoading, ASpriteGivenByPathLoadsWithTheLibrary)
{
    WritePng("images/button.png", 16, 8);
    Opal::Library library;
    const std::string xml = "<Sprite name='s' path='images/button.png'/>";
    // Passing the library is what ties the sprite's picture to that library's loader.
    std::unique_ptr<OpalAnimation::DisplayObject> object = OpalAnimation::ReadDisplayObjectBytes(
        reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), 0, &library);
    auto* sprite = dynamic_cast<OpalAnimation::Sprite*>(object.get());
    ASSERT_NE(nullptr, sprite);
    ASSERT_TRUE(sprite->GetImage());
    EXPECT_EQ(1, library.GetLoader().GetPendingCount());
    EXPECT_EQ(0, sprite->GetImage()->GetWidth());  // nothing read yet
    library.Load(true);
    EXPECT_NE(nullptr, sprite->GetImage()->GetKGraphic());
    EXPECT_EQ(16, sprite->GetImage()->GetWidth());
    EXPECT_FALSE(log.contains("BLOCKING"));
    EXPECT_EQ(0, log.count("ERROR"));
}

// The loader spreads uploads over frames by what an image item weighs: its
// decoded pixels until its picture is made from them, nothing afterwards.
TEST_F(LibraryLoading, AnImageItemWeighsThePixelsItUploadsUntilUploaded)
{
    WritePng("images/button.png", 16, 8);
    Opal::Library library;
    const std::string xml = "<Sprite name='s' path='images/button.png'/>";
    std::unique_ptr<OpalAnimation::DisplayObject> object = OpalAnimation::ReadDisplayObjectBytes(
        reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), 0, &library);
    auto* sprite = dynamic_cast<OpalAnimation::Sprite*>(object.get());
    ASSERT_NE(nullptr, sprite);
    // This item is made by hand on the sprite's image, so that its steps can be run one at a time
    // without a load.
    Opal::LoadImage_WorkItem item(sprite->GetImage());
    EXPECT_EQ(0, item.GetUploadPixels()) << "nothing decoded yet";
    // Execute decodes the file but makes no picture yet, so 16 * 8 = 128 pixels now wait for
    // upload.
    ASSERT_TRUE(item.Execute());
    EXPECT_EQ(16 * 8, item.GetUploadPixels());
    // This step makes the picture from the decoded pixels, after which the weight drops back to 0.
    item.OnFinishedCallBack();
    EXPECT_NE(nullptr, sprite->GetImage()->GetKGraphic());
    EXPECT_EQ(0, item.GetUploadPixels());
}

TEST_F(LibraryLoading, TheFixtureTreeLoadsInTheBackground)
{
    WriteFixtureTree();
    Opal::Library library;
    CheckingListener listener;
    library.AddListener(&listener);
    ASSERT_TRUE(library.OpenRepository("main.xml"));
    // Returns before the files are in; the rest happens while RunBackground runs.
    library.Load(false);
    ASSERT_TRUE(RunBackground(library, listener));
    // Six files: one progress report each, then the end.
    EXPECT_EQ(
        "started|progress 0.2|progress 0.3|progress 0.5|progress 0.7|progress 0.8|progress 1.0|progress 1.0|"
        "finished",
        listener.Joined());
    EXPECT_TRUE(listener.initQueueEmpty);
    EXPECT_TRUE(listener.buttonReady);
    ExpectFixtureLoaded(library);
}

TEST_F(LibraryLoading, OnAHighDensityDisplayTheRetinaAlternativeWins)
{
    WriteFixtureTree();
    // Must come before opening: the alternatives are chosen while the document is read, which is
    // also why the flags can be put back before the string is looked up.
    Opal::SetCustomLibraryDisplay(true, false);
    Opal::Library library;
    ASSERT_TRUE(library.OpenRepository("main.xml"));
    Opal::SetCustomLibraryDisplay(false, false);
    KString density;
    EXPECT_TRUE(library.GetString("density", density));
    EXPECT_EQ("hd", density);
    // Once for the retina-only element, once as the first alternative.
    EXPECT_EQ(2, log.count("CustomLibrary:: opened Library {custom/hd.xml}"));
    // The total equals the count for hd.xml, so sd.xml was not opened as well.
    EXPECT_EQ(2, log.count("CustomLibrary:: opened Library {"));
}

TEST_F(LibraryLoading, AFailedSampleIsReportedWhileAFailedImageIsCanceledInTheBackground)
{
    WritePng("good.png", 4, 4);
    Write("l.xml",
          "<Library><Sample path='bad.wav' export='bad'/><Image path='missing.png' export='gone'/>"
          "<Image path='good.png' export='good'/></Library>");
    // Makes the sound manager turn this file down, so the sample fails while its document entry is
    // fine.
    sounds.refuse["bad.wav"] = 1;
    Opal::Library library;
    RecordingListener listener;
    library.AddListener(&listener);
    ASSERT_TRUE(library.OpenRepository("l.xml"));
    library.Load(false);
    ASSERT_TRUE(RunBackground(library, listener));
    const std::string trace = listener.Joined();
    // The number in brackets is the sample's id, 0 for the first one.
    EXPECT_NE(std::string::npos,
              trace.find("error Opal::LoadSound_WorkItem::Execute() Failed For SAMPLE[0] = bad.wav"));
    // The failed image must leave no trace with the listener, unlike in a blocking load, where it
    // is reported as an error.
    EXPECT_EQ(std::string::npos, trace.find("missing.png"));
    EXPECT_EQ(1, log.count("Opal::LoadSound_WorkItem::Execute() Failed For SAMPLE[0] = bad.wav"));
    EXPECT_EQ(std::string::npos, trace.find("Failed to load image"));
    // Neither failure keeps the remaining image from loading.
    EXPECT_TRUE(library.GetImage("good")->GetKGraphic() != nullptr);
}

TEST_F(LibraryLoading, ABlockingLoadReportsItsOwnLastFailureOnly)
{
    Write("l.xml",
          "<Library><Image path='missing1.png' export='a'/><Image path='missing2.png' export='b'/>"
          "</Library>");
    Opal::Library library;
    RecordingListener listener;
    library.AddListener(&listener);
    ASSERT_TRUE(library.OpenRepository("l.xml"));
    library.Load(true);
    // Two images fail but one error is reported, the later one.
    EXPECT_EQ("started|error Failed to load image: missing2.png|finished", listener.Joined());
    listener.trace.clear();
    // Nothing new was queued, so the second load must not bring up the old failure again.
    library.Load(true);
    EXPECT_EQ("started|finished", listener.Joined());
}

TEST_F(LibraryLoading, ABackgroundLoadAskedForOffTheLogicThreadStartsAtTheNextPump)
{
    KSystem::pumpMainThreadTasks();  // the test thread is now the pumping thread
    Opal::Library library;
    RecordingListener listener;
    library.AddListener(&listener);
    std::thread worker([&] { library.Load(false); });
    // Joining first means the worker's call has returned, so an empty trace shows that the start
    // was put off and not merely late.
    worker.join();
    EXPECT_TRUE(listener.trace.empty());
    ASSERT_TRUE(RunBackground(library, listener));
    // With no files to load there is still one progress report, at 1.0, before the finish.
    EXPECT_EQ("started|progress 1.0|finished", listener.Joined());
}

TEST_F(LibraryLoading, AListenerThatRefusesAnErrorCancelsWhatIsLeft)
{
    sounds.refuse["bad.wav"] = 1;
    Write("l.xml", "<Library><Sample path='bad.wav' export='bad'/></Library>");
    Write("later.xml", "<Library><Sample path='later.wav' export='later'/></Library>");
    Opal::Library library;
    RecordingListener listener;
    // The listener now answers an error with false, which asks the loader to give up the rest.
    listener.answer = false;
    library.AddListener(&listener);
    ASSERT_TRUE(library.OpenRepository("l.xml"));
    library.Load(false);
    ASSERT_TRUE(RunBackground(library, listener));
    EXPECT_EQ(0u, sounds.loaded.count("later.wav"));
    ASSERT_TRUE(library.OpenRepository("later.xml"));
    // Exactly one item waits: the cancelled load left nothing in the queue, and the loader accepts
    // new files again.
    EXPECT_EQ(1, library.GetLoader().GetPendingCount());
    library.Load(true);
    EXPECT_EQ(1u, sounds.loaded.count("later.wav"));
}

TEST_F(LibraryLoading, DestroyingALibraryWhileItLoadsLeavesNothingBehind)
{
    for (int i = 0; i < 8; ++i)
        WritePng("p" + std::to_string(i) + ".png", 64, 64);
    std::string body;
    for (int i = 0; i < 8; ++i)
        body += "<Image path='p" + std::to_string(i) + ".png' export='p" + std::to_string(i) + "'/>";
    Write("many.xml", "<Library>" + body + "</Library>");
    {
        // The inner scope destroys the library while its eight images may still be loading.
        Opal::Library library;
        ASSERT_TRUE(library.OpenRepository("many.xml"));
        library.Load(false);
        // One pump and one Process call get the load going without waiting for it to finish.
        KSystem::pumpMainThreadTasks();
        library.GetLoader().Process();
    }
    // Tasks left in the main-thread queue run now, after the library is gone. There is nothing to
    // compare: the test passes if none of them touches the destroyed library.
    for (int i = 0; i < 50; ++i)
        KSystem::pumpMainThreadTasks();
}

}  // namespace
}  // namespace library_test

namespace library_test {
namespace {

// Tries single custom library elements under different display flags and reads back one string to
// see which file was opened.
class CustomLibraries : public LibraryWorld {
protected:
    // The flags outlive a test, so they are cleared here even when the test stopped early.
    void TearDown() override
    {
        Opal::SetCustomLibraryDisplay(false, false);
        LibraryWorld::TearDown();
    }
    // Gives the 'density' string that the element brings in, or 'none' when no file with that
    // string was opened. The flags are set before opening, and no Load is needed because strings
    // arrive with the document.
    KString Density(bool retina, bool small, const std::string& element)
    {
        Opal::SetCustomLibraryDisplay(retina, small);
        Write("c.xml", "<Library>" + element + "</Library>");
        // A fresh library for each call keeps a string from an earlier case out of the result.
        Opal::Library library;
        EXPECT_TRUE(library.OpenRepository("c.xml"));
        KString density = "none";
        // A missing string is a valid outcome here, so the result is dropped and the preset 'none'
        // stays.
        static_cast<void>(library.GetString("density", density));
        return density;
    }
};

TEST_F(CustomLibraries, AlternativesAreChosenByTheDisplay)
{
    Write("sd.xml", "<Library><StringMap><String id='density'>sd</String></StringMap></Library>");
    Write("hd.xml", "<Library><StringMap><String id='density'>hd</String></StringMap></Library>");
    Write("small.xml", "<Library><StringMap><String id='density'>small</String></StringMap></Library>");
    const std::string both = "<CustomLibrary export='c'><import retina='hd.xml' path='sd.xml'/></CustomLibrary>";
    // none.xml is not written, so even a retina display has to fall back to sd.xml.
    const std::string noHd = "<CustomLibrary export='c'><import retina='none.xml' path='sd.xml'/></CustomLibrary>";
    // The type is in capitals here and in small letters in the fixture tree; both work. On other
    // displays the whole element is skipped.
    const std::string retinaOnly =
        "<CustomLibrary export='c' type='RETINA'><import path='sd.xml'/>"
        "<StringMap><String id='other'>o</String></StringMap></CustomLibrary>";
    // There is no plain path to fall back on, so without the small flag nothing is opened.
    const std::string smallOnly = "<CustomLibrary export='c'><import small='small.xml'/></CustomLibrary>";
    struct Case {
        bool retina;
        bool small;
        const std::string* element;
        const char* expected;
    } cases[] = {
        {true, false, &both, "hd"},          {false, false, &both, "sd"},      {true, false, &noHd, "sd"},
        {false, false, &retinaOnly, "none"}, {true, false, &retinaOnly, "sd"}, {false, false, &smallOnly, "none"},
        {false, true, &smallOnly, "small"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.element + (c.retina ? " retina" : "") + (c.small ? " small" : ""));
        EXPECT_EQ(c.expected, Density(c.retina, c.small, *c.element));
    }
    // Falling back from none.xml to sd.xml counts as success and logs no error. The next case has
    // no alternative left and logs exactly one.
    EXPECT_FALSE(log.contains("CustomLibrary:: ERROR"));
    Density(false, false, "<CustomLibrary export='c'><import path='gone.xml'/></CustomLibrary><gone_copy/>");
    EXPECT_EQ(1, log.count("CustomLibrary:: ERROR, can't open Library {gone.xml}"));
}

TEST_F(CustomLibraries, ACustomLibraryIsNeverCopied)
{
    // The second element uses the first one's export as its tag, which would copy an ordinary
    // library object.
    Write("c.xml", "<Library><CustomLibrary export='custom'/><custom export='copy'/></Library>");
    Opal::Library library;
    ASSERT_TRUE(library.OpenRepository("c.xml"));
    EXPECT_TRUE(library.HasLibObject("custom"));
    EXPECT_FALSE(library.HasLibObject("copy"));
}

}  // namespace
}  // namespace library_test
