/*
 * Tests how the start-up pictures are chosen: parsing the list document, picking one picture for
 * each brand and language, finding the localized file name, checking the signature and refusing
 * names that lead out of the archive. File existence and loading are passed in as callbacks, so
 * the sequence and the name search run on plain sets of names without an archive. Only the last
 * test uses a real archive object, and that one is never opened.
 */
#include "game/startup/BrandingList.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/log/LogCapture.h"

namespace {

// Sets just the fields that decide the choice; the others keep their defaults, as the load
// callback in these tests ignores the entry.
BrandingEntry Entry(const char* file, int brand, const char* language = "")
{
    BrandingEntry e;
    e.file = file;
    e.brandId = brand;
    e.languageId = language;
    return e;
}

// Runs the sequence to its end; the files loaded, in order.
std::vector<std::string> Shown(std::vector<BrandingEntry> entries, const char* language,
                               const std::set<std::string>& existing, const std::set<std::string>& broken = {})
{
    BrandingSequence sequence;
    sequence.Reset(std::move(entries));
    std::vector<std::string> shown;
    auto exists = [&](const KString& n) { return existing.count(n.c_str()) != 0; };
    auto load = [&](const BrandingEntry&, const KString& n) {
        // A broken or absent file answers false, which makes the sequence try the next entry of
        // the same brand. Only files that did load are recorded.
        if (broken.count(n.c_str()) != 0 || existing.count(n.c_str()) == 0)
            return false;
        shown.push_back(n.c_str());
        return true;
    };
    // Each call handles the next picture; a negative result means that none is left, and the
    // sequence must then be empty.
    while (sequence.Next(language, exists, load) >= 0) {}
    EXPECT_TRUE(sequence.IsEmpty());
    return shown;
}

}  // namespace

TEST(BrandingList, OnePicturePerBrandAndOnlyForTheLanguage)
{
    // All the files exist, so an entry can drop out only through its brand, its language or the
    // broken set.
    const std::set<std::string> files = {"a.png", "b.png", "c.png", "d.png", "e.png"};
    using V = std::vector<std::string>;
    // Brand 0 twice (both without a brand id): the first that loads.
    EXPECT_EQ(Shown({Entry("a.png", 0), Entry("b.png", 0), Entry("c.png", 2)}, "en", files), (V{"a.png", "c.png"}));
    // A broken first picture passes the brand to the next.
    EXPECT_EQ(Shown({Entry("a.png", 1), Entry("b.png", 1)}, "en", files, {"a.png"}), (V{"b.png"}));
    // An entry for another language is skipped; case is ignored.
    EXPECT_EQ(Shown({Entry("a.png", 1, "de"), Entry("b.png", 2, "EN"), Entry("c.png", 3)}, "en", files),
              (V{"b.png", "c.png"}));
    // Without a language every entry counts.
    EXPECT_EQ(Shown({Entry("a.png", 1, "de")}, "", files), (V{"a.png"}));
    // An empty list ends on the first call and shows nothing.
    EXPECT_EQ(Shown({}, "en", files), V{});
}

TEST(BrandingList, LocalizedNamesInTheirOrder)
{
    struct Case {
        const char* name;
        const char* language;
        std::set<std::string> existing;
        const char* expected;
    };
    // The file's own extension goes before the underscore: logoen.png beats logo_en.jpg. Other
    // extensions come next, and if nothing exists the plain name is returned anyway. A name with
    // an extension and no language is taken as it is, even if logo_.png exists. Without an
    // extension the bare name is tried first, then logo_.png before logo.png. A folder stays in
    // front, as in pics/logo_de.png.
    const Case cases[] = {
        {"logo.png", "en", {"logo_en.png", "logoen.png"}, "logo_en.png"},
        {"logo.png", "en", {"logoen.png", "logo_en.jpg"}, "logoen.png"},
        {"logo.png", "en", {"logo_en.jpg", "logoen.tga"}, "logo_en.jpg"},
        {"logo.png", "en", {"logoen.bmp"}, "logoen.bmp"},
        {"logo.png", "en", {}, "logo.png"},
        {"logo.png", "", {"logo_.png"}, "logo.png"},
        {"logo", "", {"logo", "logo.png"}, "logo"},
        {"logo", "", {"logo_.png", "logo.png"}, "logo_.png"},
        {"logo", "", {"logo.jpg", "logo.bmp"}, "logo.jpg"},
        {"logo", "", {}, "logo"},
        {"pics/logo.png", "de", {"pics/logo_de.png"}, "pics/logo_de.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " / " << c.language);
        auto exists = [&](const KString& n) { return c.existing.count(n.c_str()) != 0; };
        EXPECT_EQ(std::string(LocalizedBrandingName(c.name, c.language, exists).c_str()), c.expected);
    }
}

TEST(BrandingList, TheListDocumentAndTheSignature)
{
    const std::string xml =
        "<branding><screen file='a.png' signature='4294967295' stretch='ZOOM' effect='Fade' language_id='auto' "
        "BRAND_ID='-3'/><Screen File='b.png' stretch='wobble'/><screen/><other file='c.png'/>"
        "<screen file='d.png' stretch='none'/><screen file='e.png' stretch='Screen'/></branding>";
    std::unique_ptr<Opal::DOMDoc> document(
        Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), Opal::DOMDOC_XML));
    ASSERT_TRUE(document);
    Opal::DOMNodeIterator root = document->GetRoot();
    std::vector<BrandingEntry> entries = ParseBrandingList(root.ChildrenBegin());
    // Four of the six elements remain: a screen without a file and an element with another name
    // are dropped. "Screen", "File" and "BRAND_ID" are accepted, so case does not matter.
    ASSERT_EQ(entries.size(), 4u);
    // The largest 32-bit value must survive parsing; it would not fit a signed int.
    EXPECT_EQ(entries[0].signature, 0xFFFFFFFFu);
    // none, screen and zoom become 0, 1 and 2, whatever their case. The unknown "wobble" of b.png
    // also ends up as 2.
    EXPECT_EQ(entries[0].stretch, 2);
    EXPECT_EQ(entries[0].brandId, -3);
    // The parser keeps "auto" as text and does not replace it with a language.
    EXPECT_EQ(entries[0].languageId, KString("auto"));
    EXPECT_EQ(entries[1].file, KString("b.png"));
    EXPECT_EQ(entries[1].stretch, 2);
    EXPECT_EQ(entries[2].stretch, 0);
    EXPECT_EQ(entries[3].stretch, 1);

    const std::vector<uint8_t> bytes = {'p', 'i', 'c'};
    // The signature depends on the seed as well as the bytes, so the same picture gives another
    // value with another seed. Checking must use the seed the signature was made with.
    const uint32_t signature = BrandingSignature(bytes, kBrandingSeedDefault);
    EXPECT_NE(signature, BrandingSignature(bytes, 0xFFFFFFFFu));
    EXPECT_TRUE(AcceptBrandingPicture(bytes, signature, true, kBrandingSeedDefault));
    EXPECT_FALSE(AcceptBrandingPicture(bytes, signature + 1, true, kBrandingSeedDefault));
    // CheckImages off: any signature.
    EXPECT_TRUE(AcceptBrandingPicture(bytes, 12345, false, kBrandingSeedDefault));
}

TEST(BrandingList, NamesLeavingTheArchiveAreRefused)
{
    // Covers an absolute path, a leading parent step, a climb past the root from inside a folder,
    // a drive letter and backslashes.
    for (const char* name : {"/etc/passwd", "../x.png", "a/../../b.png", "C:/x.png", "a\\..\\b.png"}) {
        SCOPED_TRACE(name);
        // A fresh capture for each name, so every refusal has to write its own log line.
        testsupport::LogCapture log;
        EXPECT_FALSE(IsAcceptableBrandingName(name));
        EXPECT_TRUE(log.contains("is refused"));
    }
    EXPECT_TRUE(IsAcceptableBrandingName("pics/logo.png"));
    // No archive open: nothing exists.
    BrandingArchive archive;
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(archive.Exists("branding.xml"));
    EXPECT_FALSE(archive.Read("branding.xml", bytes));
    EXPECT_TRUE(ReadBrandingList(archive).empty());
}
