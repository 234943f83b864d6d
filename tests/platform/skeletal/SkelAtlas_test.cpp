// The atlas text: pages, regions with their turn, size, original size and
// offset, texture coordinates from the page size the hook gives, and the
// faults that stop a read.

#include "platform/skeletal/SkelAtlas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/skeletal/SkelTestSupport.h"

namespace {

// The page hooks are plain functions without access to the fixture, so what they see is kept in
// these globals, and SetUp empties them for each test.
std::vector<std::string> g_pages;
std::vector<std::string> g_disposed;

// Every page is 200 x 100 pixels and shows its own path.
void CreatePage(SkelAtlasPage* page, const char* path)
{
    g_pages.push_back(path);
    // Texture coordinates are pixels divided by the page size, so the size has to be known before
    // the regions are worked out.
    page->width = 200;
    page->height = 100;
    page->rendererObject = page;
}

void DisposePage(SkelAtlasPage* page)
{
    // Pages are noted here by name, without the directory, while CreatePage notes the joined path;
    // the expected lists differ for that reason.
    g_disposed.push_back(page->name.c_str());
}

class SkelAtlasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_pages.clear();
        g_disposed.clear();
        SkelSetAtlasPageHooks(CreatePage, DisposePage);
    }
    // The hooks are global and outlive the fixture, so they are taken out again before another
    // test can run into them.
    void TearDown() override { SkelSetAtlasPageHooks(nullptr, nullptr); }

    skeltest::AtlasPtr Parse(const std::string& text, std::string* error = nullptr)
    {
        SkelString why;
        skeltest::AtlasPtr atlas(SkelAtlas::createFromMemory(text.data(), text.size(), "art", this, &why));
        // The text is copied after a successful read as well, so an old message in the caller's
        // string does not survive.
        if (error != nullptr)
            *error = why.c_str();
        return atlas;
    }
};

// Besides the plain keys this holds a comment, an empty line, a line ending in CR LF, a page
// without a filter and a region with neither rotate nor orig. A region belongs to the last page
// named above it.
const char* const kTwoPages =
    "# two pages\n"
    "page one.png\n"
    "region a\n"
    "rotate false\n"
    "xy 10 20\n"
    "size 40 30\n"
    "\n"
    "region b\r\n"
    "rotate true\n"
    "xy 100 0\n"
    "size 40 30\n"
    "orig 50 36\n"
    "offset 4 -2\n"
    "page two.png\n"
    "filter nearest\n"
    "region c\n"
    "xy 0 0\n"
    "size 200 100\n";

TEST_F(SkelAtlasTest, ReadsPagesAndRegionsWithTheirPlacement)
{
    skeltest::AtlasPtr atlas = Parse(kTwoPages);
    ASSERT_TRUE(atlas);
    EXPECT_EQ(this, atlas->getRendererObject());
    ASSERT_EQ(2u, atlas->getPageCount());
    EXPECT_EQ((std::vector<std::string>{"art/one.png", "art/two.png"}), g_pages);
    // The first page names no filter, so linear is the default.
    EXPECT_TRUE(atlas->getPage(0)->linear);
    EXPECT_FALSE(atlas->getPage(1)->linear);
    ASSERT_EQ(3u, atlas->getRegionCount());

    const SkelAtlasRegion* a = atlas->findRegion("a");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(atlas->getPage(0), a->page);
    EXPECT_FALSE(a->rotate);
    // Without an orig line the original size is the stored size.
    EXPECT_EQ(40, a->originalWidth);
    EXPECT_EQ(30, a->originalHeight);
    EXPECT_FLOAT_EQ(10.0f / 200.0f, a->u);
    EXPECT_FLOAT_EQ(20.0f / 100.0f, a->v);
    // The right edge is x plus width, 10 + 40, over the page width of 200.
    EXPECT_FLOAT_EQ(50.0f / 200.0f, a->u2);
    EXPECT_FLOAT_EQ(50.0f / 100.0f, a->v2);

    // Turned: stored 30 wide and 40 high.
    const SkelAtlasRegion* b = atlas->findRegion("b");
    ASSERT_NE(nullptr, b);
    EXPECT_TRUE(b->rotate);
    EXPECT_EQ(50, b->originalWidth);
    EXPECT_EQ(36, b->originalHeight);
    EXPECT_EQ(4, b->offsetX);
    EXPECT_EQ(-2, b->offsetY);
    // The turn swaps the sides before the edges are worked out: 100 + 30 across and 0 + 40 down.
    EXPECT_FLOAT_EQ(130.0f / 200.0f, b->u2);
    EXPECT_FLOAT_EQ(40.0f / 100.0f, b->v2);

    EXPECT_EQ(atlas->getPage(1), atlas->findRegion("c")->page);
    EXPECT_EQ(nullptr, atlas->findRegion("C"));
    // Dropping the atlas by hand makes the dispose hook run while the test can still look at its
    // list.
    atlas.reset();
    EXPECT_EQ((std::vector<std::string>{"one.png", "two.png"}), g_disposed);
}

TEST_F(SkelAtlasTest, ThePageSizeLineServesWhenTheHookGivesNone)
{
    // Takes out the hooks SetUp put in, so the size line is the only source of the page's size.
    // The same key after a region line gives the region's size instead.
    SkelSetAtlasPageHooks(nullptr, nullptr);
    skeltest::AtlasPtr atlas = Parse("page p.png\nsize 64 32\nregion r\nxy 16 8\nsize 16 8\n");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(64, atlas->getPage(0)->width);
    EXPECT_FLOAT_EQ(0.25f, atlas->findRegion("r")->u);
    // The lower edge is 8 + 8 on a page 32 high, which is 0.5.
    EXPECT_FLOAT_EQ(0.5f, atlas->findRegion("r")->v2);
}

TEST_F(SkelAtlasTest, FaultsStopTheReadWithTheirLine)
{
    // Lines count from 1, and a fault names the line it stands on; only the empty text has no line
    // to name. An offset may be negative, as the -2 above shows, but -70000 is out of range, while
    // xy refuses any minus sign.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "atlas has no page"},
        {"region r\n", "atlas line 1: a page must come first"},
        {"size 2 2\n", "atlas line 1: a page must come first"},
        {"page\n", "atlas line 1: a page needs a file name"},
        {"page p.png\nregion\n", "atlas line 2: a region needs a name"},
        {"page p.png\nregion r\nxy 1\n", "atlas line 3: expected two whole numbers"},
        {"page p.png\nregion r\nxy 1 2 3\n", "atlas line 3: expected two whole numbers"},
        {"page p.png\nregion r\nxy -1 2\n", "atlas line 3: expected two whole numbers"},
        {"page p.png\nregion r\nsize 99999999999 2\n", "atlas line 3: expected two whole numbers"},
        {"page p.png\nregion r\nsize 1.5 2\n", "atlas line 3: expected two whole numbers"},
        {"page p.png\nregion r\noffset -70000 0\n", "atlas line 3: expected two whole numbers"},
        {"page p.png\nregion r\nrotate yes\n", "atlas line 3: rotate is true or false"},
        {"page p.png\nregion r\nspin 1\n", "atlas line 3: unknown region key"},
        {"page p.png\nformat RGBA8888\n", "atlas line 2: unknown page key"},
        {"page p.png\nfilter cubic\n", "atlas line 2: filter is linear or nearest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(Parse(c.text, &error));
        EXPECT_EQ(c.error, error);
    }
}

TEST_F(SkelAtlasTest, EveryTruncationAndEveryFlippedByteReadsOrFailsCleanly)
{
    // Cleanly: a refusal says why; an atlas that reads has a page and every
    // region lies on one of its pages.
    const auto readsOrFailsCleanly = [&](const std::string& text) {
        std::string error;
        skeltest::AtlasPtr atlas = Parse(text, &error);
        if (!atlas) {
            EXPECT_FALSE(error.empty());
            return false;
        }
        EXPECT_GE(atlas->getPageCount(), 1u);
        // The pages are compared by address, so a region left with a null page or one from
        // elsewhere is caught.
        for (std::size_t r = 0; r < atlas->getRegionCount(); ++r) {
            const SkelAtlasPage* page = atlas->getRegion(r).page;
            bool own = false;
            for (std::size_t p = 0; p < atlas->getPageCount(); ++p)
                own = own || atlas->getPage(p) == page;
            EXPECT_TRUE(own) << "region " << r;
        }
        return true;
    };
    const std::string text = kTwoPages;
    int read = 0;
    // Runs from the empty text, which is refused for having no page, up to and including the whole
    // text.
    for (std::size_t n = 0; n <= text.size(); ++n) {
        SCOPED_TRACE("first " + std::to_string(n) + " bytes");
        read += readsOrFailsCleanly(text.substr(0, n)) ? 1 : 0;
    }
    EXPECT_TRUE(readsOrFailsCleanly(text));
    // The whole text is one of the cuts and always counts, so more than 1 means that a shortened
    // text was read too.
    EXPECT_GT(read, 1) << "the longer cuts still read";
    for (std::size_t i = 0; i < text.size(); ++i) {
        SCOPED_TRACE("byte " + std::to_string(i) + " flipped");
        std::string changed = text;
        // The mask is not zero, so each byte really changes. A line feed becomes a P and joins two
        // lines, and a space becomes a z and joins a key to its value. Either outcome is accepted,
        // as the checks are inside the helper.
        changed[i] = static_cast<char>(changed[i] ^ 0x5a);
        (void)readsOrFailsCleanly(changed);
    }
}

TEST_F(SkelAtlasTest, TheHeroAtlasOfTheContentReads)
{
    // Only the text and the paths matter here, so no page hook is needed.
    SkelSetAtlasPageHooks(nullptr, nullptr);
    skeltest::AtlasPtr atlas(SkelAtlas::createFromFile(skeltest::ContentPath("hero.atlas").c_str(), nullptr));
    ASSERT_TRUE(atlas);
    // The page's path is built from the directory of the atlas file, so the picture is looked for
    // beside it.
    EXPECT_EQ(skeltest::ContentPath("hero.png"), atlas->getPage(0)->path.c_str());
    ASSERT_NE(nullptr, atlas->findRegion("leg"));
    EXPECT_TRUE(atlas->findRegion("leg")->rotate);
    // A file that is not there gives null, like a text that does not read.
    EXPECT_EQ(nullptr, SkelAtlas::createFromFile(skeltest::ContentPath("missing.atlas").c_str(), nullptr));
}

}  // namespace
