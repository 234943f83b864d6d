/*
 * Exercises the font manager's three stores: the fonts it hands out by description, the loaded
 * data kept beside them, and the default font. GetFont looks a description up and reports through
 * its second argument whether the font still has to be loaded; AddLoadedState then lets other
 * variants of the same path and size start ready. Several tests fill fonts with synthetic glyphs
 * instead of reading a file, because only the bookkeeping is of interest there.
 */
#include <gtest/gtest.h>

#include "tests/sources/opal/font/FontTestSupport.h"

namespace font_test {
namespace {

using Opal::FontState;

FontState Desc(const char* path, const char* variant = "", int size = 12)
{
    FontState s;
    s.path = path;
    s.variant = variant;
    s.size = size;
    return s;
}

class FontManagerTest : public FontTest {};

TEST_F(FontManagerTest, CacheKeyIgnoresPathCaseButNotVariant)
{
    bool needs = false;
    Opal::SharedItem<Opal::Font> a = manager->GetFont(Desc("Fonts/A.ttf"), &needs);
    EXPECT_TRUE(needs);
    Opal::SharedItem<Opal::Font> b = manager->GetFont(Desc("fonts/a.TTF"), &needs);
    EXPECT_FALSE(needs);
    EXPECT_EQ(a.Get(), b.Get());
    // Differs from a only in the variant and in letter case, so the new font is due to the variant
    // alone.
    Opal::SharedItem<Opal::Font> c = manager->GetFont(Desc("fonts/a.ttf", "bold"), &needs);
    EXPECT_NE(a.Get(), c.Get());
    EXPECT_EQ(2u, manager->GetFontCount());
}

TEST_F(FontManagerTest, VariantReadyFromLoadedState)
{
    bool needs = false;
    Opal::SharedItem<Opal::Font> a = manager->GetFont(Desc("f.xml"), &needs);
    FillSynthetic(static_cast<Opal::FontRenderer&>(*a.Get()), &device);
    // Has to match the size in Desc: loaded data is reused only for the same size, as the request
    // for 30 below shows.
    a->size = 12;
    manager->AddLoadedState(*a.Get());
    Opal::SharedItem<Opal::Font> b = manager->GetFont(Desc("F.XML", "shadowed"), &needs);
    EXPECT_FALSE(needs) << "made ready from the loaded data";
    EXPECT_EQ(a->glyphs.size(), b->glyphs.size());
    EXPECT_EQ(a->pages[0].Get(), b->pages[0].Get()) << "pages shared";
    EXPECT_EQ("shadowed", b->variant);
    Opal::SharedItem<Opal::Font> other = manager->GetFont(Desc("f.xml", "big", 30), &needs);
    EXPECT_TRUE(needs) << "another size is another load";
}

TEST_F(FontManagerTest, PurgeKeepsReferencedFontsAndTheirData)
{
    Opal::SharedItem<Opal::Font> kept = manager->GetFont(Desc("kept.xml"));
    Opal::Font* keptFont = kept.Get();
    {
        // The only outside reference ends with this block, so the purge may drop this font, and
        // its loaded data goes with it.
        Opal::SharedItem<Opal::Font> dropped = manager->GetFont(Desc("dropped.xml"));
        manager->AddLoadedState(*dropped.Get());
    }
    manager->AddLoadedState(*kept.Get());
    EXPECT_EQ(2u, manager->GetLoadedStateCount());
    manager->PurgeFonts(false);
    EXPECT_EQ(1u, manager->GetFontCount());
    EXPECT_EQ(1u, manager->GetLoadedStateCount());
    // The raw pointer shows that the purge kept the very object; a font created anew under the
    // same key would also answer.
    EXPECT_EQ(keptFont, manager->GetFont(Desc("KEPT.xml")).Get());
    EXPECT_EQ("kept.xml", manager->FindLoadedState(Desc("kept.xml")).path);
}

TEST_F(FontManagerTest, DefaultFontSizeAndCandidates)
{
    // No font anywhere: an unloaded default of size 12 and the error line.
    manager->SetDefaultFont(nullptr, -5);
    EXPECT_EQ(nullptr, manager->_GetDefaultFont());
    // The cache is empty too; with a loaded font in it, GetDefaultFont would fall back to that
    // one.
    EXPECT_FALSE(manager->GetDefaultFont());
    EXPECT_NE(std::string::npos, log().find("can't create default font"));

    // A system font, then "default.ttf" in the resources wins over it.
    CopyFile(kDejaVu, m_root / "fonts/dejavu/DejaVuSans.ttf");
    // Same call as before: the earlier failure is not remembered, and the size -5 becomes 12.
    manager->SetDefaultFont(nullptr, -5);
    Opal::FontRenderer* fromSystem = manager->_GetDefaultFont();
    ASSERT_NE(nullptr, fromSystem);
    EXPECT_EQ(12, fromSystem->GetSize());
    EXPECT_NE(std::string::npos, fromSystem->path.find("DejaVuSans.ttf"));

    CopyFile(kDejaVu, m_game + "/default.ttf");
    manager->SetDefaultFont(nullptr, 20);
    Opal::FontRenderer* fromResources = manager->_GetDefaultFont();
    ASSERT_NE(nullptr, fromResources);
    EXPECT_EQ("default.ttf", fromResources->path);
    EXPECT_EQ(20, fromResources->GetSize());
    EXPECT_EQ(fromSystem, fromResources) << "the default font object is refilled, never deleted";
}

TEST_F(FontManagerTest, DefaultFallsBackToFirstCachedFont)
{
    manager->SetDefaultFont(nullptr, 12);  // nothing to load
    // b is requested before A, so insertion order and key order differ; both are filled so that
    // only the order decides.
    Opal::SharedItem<Opal::Font> b = manager->GetFont(Desc("b.xml"));
    Opal::SharedItem<Opal::Font> a = manager->GetFont(Desc("A.xml"));
    FillSynthetic(static_cast<Opal::FontRenderer&>(*a.Get()), &device);
    FillSynthetic(static_cast<Opal::FontRenderer&>(*b.Get()), &device);
    Opal::SharedItem<Opal::Font> def = manager->GetDefaultFont();
    ASSERT_TRUE(def);
    EXPECT_EQ("A.xml", def->path) << "first entry in key order";
    EXPECT_NE(a.Get(), def.Get()) << "a copy, not the cached font";
}

TEST_F(FontManagerTest, DefaultFontHeldByAStateSurvivesReplacement)
{
    Opal::SharedItem<Opal::Font> a = manager->GetFont(Desc("a.xml"));
    FillSynthetic(static_cast<Opal::FontRenderer&>(*a.Get()), &device);
    manager->SetDefaultFont(a.Get(), 12);
    // A plain pointer that owns nothing: it stays usable only because the manager unloads and
    // refills this object instead of replacing it.
    Opal::Font* held = manager->_GetDefaultFont();
    ASSERT_NE(nullptr, held);
    manager->SetDefaultFont(nullptr, 14);  // nothing loads: the default is unloaded again
    EXPECT_FALSE(held->IsLoaded()) << "still a valid object";
    EXPECT_EQ(0.0f, held->StringWidth("abc"));
}

TEST_F(FontManagerTest, CharacterSetHas245CodePoints)
{
    EXPECT_EQ(245u, manager->GetCharacterSet().length());
}

TEST_F(FontManagerTest, MissingShaderFileIsLookedForOnce)
{
    Opal::SharedItem<Opal::Font> f = manager->GetFont(Desc("a.xml"));
    f->effects = true;
    f->shaderPath = "shaders/none";
    EXPECT_EQ(nullptr, manager->GetFontShader(*f.Get()));
    // The file now exists, so a second null can only come from the remembered miss.
    files_test::writeFile(m_game + "/shaders/none", "x");
    EXPECT_EQ(nullptr, manager->GetFontShader(*f.Get())) << "the miss is remembered";
    // Without a path, outline and effects together yield a program that needs no file; switching
    // effects off yields none, although outline is still set.
    f->shaderPath.clear();
    f->outline = true;
    KShaderProgram* outlined = manager->GetFontShader(*f.Get());
    EXPECT_NE(nullptr, outlined);
    EXPECT_EQ(outlined, manager->GetFontShader(*f.Get()));
    f->effects = false;
    EXPECT_EQ(nullptr, manager->GetFontShader(*f.Get()));
}

}  // namespace
}  // namespace font_test
