/*
 * Checks how a font description is read from XML and how two descriptions compare. Most tests hand
 * a small document to ParseFont, which parses it, runs ParseDOM on the first child of the root and
 * returns the filled state by value; the expectations then read its fields. One test instead calls
 * ParseAttributes on states it sets up by hand. The FontPlanes tests run on the FontTest fixture,
 * because they depend on its image repository, temporary folder or log.
 */
#include <gtest/gtest.h>

#include "sources/opal/document/DOM.h"
#include "sources/opal/font/FontState.h"
#include "tests/sources/opal/font/FontTestSupport.h"

namespace font_test {
namespace {

using Opal::FontState;

// Keeps the document beside the iterator taken from it, so the tree is still alive while node is
// used.
struct Doc {
    std::unique_ptr<Opal::DOMDoc> doc;
    Opal::DOMNodeIterator node;
};

Doc Parse(const std::string& xml)
{
    Doc d;
    d.doc.reset(
        Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), Opal::DOMDOC_XML));
    // A failed parse leaves doc null and node default-constructed; without the check GetRoot would
    // be called through a null pointer.
    if (d.doc)
        d.node = d.doc->GetRoot().ChildrenBegin();
    return d;
}

FontState ParseFont(const std::string& xml)
{
    FontState s;
    Doc d = Parse(xml);
    KString exportName;
    // The "dir/" given here comes back as the directory of a parsed plane, which the plane test
    // checks.
    s.ParseDOM(exportName, d.node, nullptr, "dir/", "");
    return s;
}

TEST(FontStateParse, SizeFromHeightAndExplicitSize)
{
    // Without a size attribute the size is worked out from the height: 40 gives 29 and 20 gives
    // 14. An explicit size wins whichever attribute comes first, and HEIGHT is matched in capitals
    // too.
    struct Case {
        const char* xml;
        int size;
        int height;
    } cases[] = {
        {"<Font height='40'/>", 29, 40},
        {"<Font size='24' height='40'/>", 24, 40},
        {"<Font height='40' size='24'/>", 24, 40},
        {"<Font HEIGHT='20'/>", 14, 20},
    };
    for (const Case& c : cases) {
        FontState s = ParseFont(c.xml);
        EXPECT_EQ(c.size, s.size) << c.xml;
        EXPECT_EQ(c.height, s.height) << c.xml;
    }
}

TEST(FontStateParse, AttributesAndEffects)
{
    // The descent is stored as a magnitude, so -7 becomes 7, and kerning ends up in spacing.
    FontState s = ParseFont(
        "<Font export='Big' variant='v' descent='-7' kerning='1.5' smooth='false' "
        "path='a.xml' shadow_inner='true'/>");
    EXPECT_EQ("Big", s.exportName);
    EXPECT_EQ("v", s.variant);
    EXPECT_EQ(7, s.descent);
    EXPECT_FLOAT_EQ(1.5f, s.spacing);
    EXPECT_FALSE(s.smooth);
    EXPECT_EQ("a.xml", s.path);
    EXPECT_TRUE(s.shadow);
    EXPECT_TRUE(s.innerShadow);
    EXPECT_FALSE(s.effects) << "shadow_inner alone draws without a shader";

    // Giving a value is enough to switch the feature on: outline_size sets outline and
    // shadow_color sets shadow, with no separate flag in the XML.
    FontState e = ParseFont("<Font outline_size='3' shadow_color='255,0,0,255' distance_field_spread='4'/>");
    EXPECT_TRUE(e.effects);
    EXPECT_TRUE(e.outline);
    EXPECT_TRUE(e.shadow);
    EXPECT_FLOAT_EQ(3.0f, e.outlineSize);
    EXPECT_FLOAT_EQ(4.0f, e.spread);
    EXPECT_EQ(Opal::Color(255, 0, 0, 255), e.shadowColor);
}

TEST(FontStateParse, ParseAttributesChangesEffectsOnlyWhenOn)
{
    // With effects left at its default, outline_size='9' is ignored and the initial 2.5 stays,
    // while kerning is still applied.
    Doc over = Parse("<Label outline_size='9' kerning='2'/>");
    FontState plain;
    plain.ParseAttributes(over.node);
    EXPECT_FLOAT_EQ(2.5f, plain.outlineSize);
    EXPECT_FALSE(plain.outline);
    EXPECT_FLOAT_EQ(2.0f, plain.spacing);

    FontState fx;
    fx.effects = true;
    fx.ParseAttributes(over.node);
    EXPECT_FLOAT_EQ(9.0f, fx.outlineSize);
    EXPECT_TRUE(fx.outline);
}

TEST(FontStateParse, GlyphTableTruncatesAndKeepsOrder)
{
    // Fractions are cut towards zero: 10.9 becomes 10, and -3.7 becomes -3 where rounding down
    // would give -4. CHAR counts as a char element and other does not, hence two glyphs. Their
    // height of 18 comes from the Font element.
    FontState s = ParseFont(
        "<Font height='18'><fonttable><char code='65' sx1='10.9' sy1='-3.7' sx2='20' "
        "sy2='30' advance='11.99' x_offset='-1.5' y_offset='2.5' graphic_id='2'/>"
        "<CHAR code='66'/><other code='9'/></fonttable></Font>");
    ASSERT_EQ(2u, s.glyphs.size());
    const Opal::FontGlyph& g = s.glyphs[0];
    EXPECT_EQ(65u, g.code);
    EXPECT_EQ(10, g.sx1);
    EXPECT_EQ(-3, g.sy1);
    EXPECT_EQ(11, g.advance);
    EXPECT_EQ(-1, g.x_offset);
    EXPECT_EQ(2, g.y_offset);
    EXPECT_EQ(2, g.page);
    EXPECT_EQ(18, g.height);
    EXPECT_EQ(66u, s.glyphs[1].code);
}

TEST(FontStateCompare, GlyphTablesDoNotCountPathCaseDoesNot)
{
    // The two differ in glyph table and in the case of the path, and still compare equal; the
    // spacing changed below is then the only cause of the inequality.
    FontState a = ParseFont("<Font path='Fonts/A.xml' size='12'><fonttable><char code='65'/></fonttable></Font>");
    FontState b = ParseFont("<Font path='fonts/a.XML' size='12'/>");
    EXPECT_TRUE(a == b);
    b.spacing = 1.0f;
    EXPECT_TRUE(a != b);
}

class FontPlanes : public FontTest {};

TEST_F(FontPlanes, PageNumbersOutsideZeroToSevenAreSkipped)
{
    // Ids 8 and -1 are out of range and the plane with id 2 has no path, so three remain. A
    // missing id means 0, and two planes with id 0 are both kept.
    FontState s = ParseFont(
        "<Font><imageplanes><Plane id='8' path='p8'/><Plane id='-1' path='pm'/>"
        "<Plane path='p0'/><plane id='3' path='p3'/><Plane id='2'/>"
        "<Plane ID='5' path='p5'/></imageplanes></Font>");
    ASSERT_EQ(3u, s.planes.size());
    EXPECT_EQ(0, s.planes[0].id);
    EXPECT_EQ("p0", s.planes[0].path);
    EXPECT_EQ("dir/", s.planes[0].directory);
    EXPECT_EQ(3, s.planes[1].id);
    EXPECT_EQ(0, s.planes[2].id) << "'ID' is not the id attribute";
}

TEST_F(FontPlanes, NoImageRepositoryNoPlanes)
{
    app.images = nullptr;
    FontState s = ParseFont("<Font><imageplanes><Plane id='1' path='p1'/></imageplanes></Font>");
    EXPECT_TRUE(s.planes.empty());
}

TEST_F(FontPlanes, SysfontPicksFirstExistingPlainName)
{
    files_test::writeFile(m_root / "fonts/arial.ttf", "x");
    files_test::writeFile(m_root / "fonts/dejavu/Other.ttf", "x");
    const std::string folder = m_root / "fonts/";
    // Names are separated by ';' or ','. The first plain name that exists wins, found regardless
    // of case and inside subfolders. If none exists, a plain name still yields a path in the fonts
    // folder, whereas a name with a directory part is dropped and can leave the path empty.
    struct Case {
        const char* value;
        std::string path;
    } cases[] = {
        {"missing.ttf; arial.ttf", folder + "arial.ttf"},
        {"other.ttf", folder + "dejavu/Other.ttf"},
        {"missing.ttf", folder + "missing.ttf"},
        {"../../etc/passwd,arial.ttf", folder + "arial.ttf"},
        {"../x.ttf", ""},
        {"/etc/passwd", ""},
        {"sub/arial.ttf", ""},
    };
    for (const Case& c : cases) {
        FontState s = ParseFont(std::string("<Font sysfont='") + c.value + "'/>");
        EXPECT_EQ(c.path, s.path) << c.value;
    }
    EXPECT_NE(std::string::npos, log().find("sysfont name '../../etc/passwd' refused"));
}

}  // namespace
}  // namespace font_test
