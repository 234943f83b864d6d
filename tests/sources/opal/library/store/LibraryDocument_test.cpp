/*
 * Checks how library documents are read: which root counts, how groups change names and folders,
 * how other files are pulled in or refused, and how tags turn into prototypes, copies and library
 * objects. Each test writes small XML files, opens one through OpenRepository and then looks at
 * the library's getters, the recorded log and the sound records. Log lines are part of what is
 * tested, often with their exact count, because a refused entry is reported while the rest of the
 * document is still read.
 */
#include <gtest/gtest.h>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/library/store/Library.h"
#include "tests/sources/opal/library/store/LibraryTestSupport.h"

namespace library_test {
namespace {

class LibraryDocument : public LibraryWorld {
protected:
    // Reads one document into the library and loads it blocking.
    bool Read(Opal::Library& library, const std::string& name, const std::string& text)
    {
        Write(name, text);
        // The result is that of opening alone. Load runs even after a failed open, and its outcome
        // shows in the library, the sounds or the log.
        const bool ok = library.OpenRepository(name);
        library.Load(true);
        return ok;
    }
    Opal::Library library;
};

TEST_F(LibraryDocument, TheFirstLibraryRootIsReadWhateverItsName)
{
    // Two roots stand side by side. The first is read although it is a dictionary, and the second
    // is ignored, so just 'one' is exported.
    EXPECT_TRUE(Read(library, "a.xml",
                     "<dictionary><StringMap><String id='one'>1</String></StringMap></dictionary>"
                     "<Library><StringMap><String id='two'>2</String></StringMap></Library>"));
    EXPECT_EQ((std::vector<KString>{"one"}), library.GetStringExportNames());

    EXPECT_FALSE(Read(library, "noroot.xml", "<Other/>"));
    EXPECT_TRUE(log.contains("ERROR: Opal::Library::OpenRepository() Could not Find <Library> tag in noroot.xml"));
    // Opened directly, because Read would first create the file. A missing file and a malformed
    // one give the same kind of log line.
    EXPECT_FALSE(library.OpenRepository("absent.xml"));
    EXPECT_TRUE(log.contains("ERROR: Opal::Library::OpenRepository() Opening absent.xml"));
    EXPECT_FALSE(Read(library, "broken.xml", "<Library><Sample"));
    EXPECT_TRUE(log.contains("ERROR: Opal::Library::OpenRepository() Opening broken.xml"));
}

TEST_F(LibraryDocument, GroupsReplacePrefixAndFolderAndSkipEverythingInside)
{
    Write("other.xml", "<Library><Sample path='o.wav' export='other'/></Library>");
    // A nested group starts afresh: without a prefix of its own it exports 'pop', not 'ui_pop',
    // and its folder is 'inner/', not 'snd/inner/'. String ids take no prefix, so 'label' stays as
    // written.
    ASSERT_TRUE(Read(library, "g.xml",
                     "<Library>"
                     " <Group prefix='ui_' dir='snd/'>"
                     "  <Sample path='a.wav' export='click'/>"
                     "  <Group dir='inner/'><Sample path='b.wav' export='pop'/></Group>"
                     "  <StringMap><String id='label'>x &amp; y</String></StringMap>"
                     " </Group>"
                     " <Group skip='true'><Sample path='c.wav' export='skipped'/><Import path='other.xml'/></Group>"
                     "</Library>"));
    EXPECT_EQ((std::vector<KString>{"pop", "ui_click"}), library.GetSampleExportNames());
    EXPECT_EQ(1u, sounds.loaded.count("snd/a.wav"));
    EXPECT_EQ(1u, sounds.loaded.count("inner/b.wav"));
    // The skipped group's import is not followed either, or o.wav would have been loaded.
    EXPECT_EQ(0u, sounds.loaded.count("o.wav"));
    KString label;
    EXPECT_TRUE(library.GetString("label", label));
    EXPECT_EQ("x & y", label);
}

TEST_F(LibraryDocument, VolumesAreFractionsOrPercentagesClampedToFull)
{
    struct Case {
        const char* volume;
        float expected;
    } cases[] = {{"0.3", 0.3f}, {"50", 0.5f}, {"100", 1.0f}, {"1", 1.0f}, {"250", 1.0f}, {"-2", 0.0f}};
    std::string body;
    for (const Case& c : cases)
        body +=
            std::string("<Sample path='v") + c.volume + ".wav' volume='" + c.volume + "' export='v" + c.volume + "'/>";
    ASSERT_TRUE(Read(library, "v.xml", "<Library>" + body + "</Library>"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        const int id = library.GetSample(std::string("v") + c.volume);
        // The id indexes the recorded volumes, so a negative one must stop the test here.
        ASSERT_GE(id, 0);
        EXPECT_FLOAT_EQ(c.expected, sounds.volumes[id]);
    }
}

TEST_F(LibraryDocument, SamplesShareLoadedFilesUnlessForced)
{
    ASSERT_TRUE(Read(library, "first.xml",
                     "<Library><Sample path='s.wav' export='a'/><Sample path='s.wav' export='b'/>"
                     "<Sample path='n.wav'/><Music path='m.ogg' export='song'/></Library>"));
    // Read before any load: two reservations and two loads of one file.
    EXPECT_NE(library.GetSample("a"), library.GetSample("b"));
    EXPECT_EQ((std::vector<KString>{"a", "b"}), library.GetSampleExportNames());
    // Id 0 although samples were read before it: streams are numbered apart from samples.
    EXPECT_EQ(0, library.GetStream("song"));
    // The loaded copy the sound manager names for the file: a's or b's,
    // whichever of the two parallel loads finished last.
    const int named = sounds.GetIDByName("s.wav");
    EXPECT_TRUE(named == library.GetSample("a") || named == library.GetSample("b")) << named;

    Opal::Library second;
    // The file is already loaded by the first library, so 'shared' gets the existing id, while
    // forceload reserves a new one. Sound works as a tag just like Sample.
    ASSERT_TRUE(Read(second, "second.xml",
                     "<Library><Sound path='s.wav' export='shared'/>"
                     "<Sound path='s.wav' export='forced' forceload='true'/></Library>"));
    // Kept from before Clear, to compare with what Clear releases.
    const int forced = second.GetSample("forced");
    EXPECT_EQ(named, second.GetSample("shared"));
    EXPECT_NE(second.GetSample("shared"), forced);
    second.Clear();
    // Only the id this library reserved goes back.
    EXPECT_EQ(std::vector<int>{forced}, sounds.released);
}

TEST_F(LibraryDocument, ImportTakesTheFirstAlternativeThatOpens)
{
    Write("lib/found.xml", "<Library><StringMap><String id='found'>yes</String></StringMap></Library>");
    // 'path' is tried before 'file', and 'lib/found' opens lib/found.xml, so the ending may be
    // left out.
    ASSERT_TRUE(Read(library, "i.xml",
                     "<Library><Import path='lib/missing' file='lib/found'/>"
                     "<Import path='nothing.xml' file='none.xml'/><Import/></Library>"));
    KString found;
    EXPECT_TRUE(library.GetString("found", found));
    EXPECT_FALSE(log.contains("can't import library {lib/found}"));
    // Two of the three imports bring nothing in, but just one line is logged: it names the last
    // alternative tried, and an import without attributes adds none.
    EXPECT_EQ(1, log.count("Library:: ERROR: can't import library {"));
    EXPECT_TRUE(log.contains("Library:: ERROR: can't import library {none.xml}"));
}

TEST_F(LibraryDocument, ADocumentThatIncludesItselfIsRefusedOnce)
{
    Write("a.xml", "<Library><Import path='b.xml'/><StringMap><String id='a'>A</String></StringMap></Library>");
    Write("b.xml", "<Library src='./a.xml'><StringMap><String id='b'>B</String></StringMap></Library>");
    Write("map.xml", "<StringMap src='map.xml'><String id='m'>M</String></StringMap>");
    // Three loops: self.xml names itself, a.xml leads to b.xml and back, and map.xml names itself.
    // The './' in './a.xml' does not hide that it is the file already being read. Refusing the
    // inner reference leaves the outer file intact, so all three strings arrive.
    ASSERT_TRUE(Read(library, "self.xml",
                     "<Library path='self.xml'><Import file='a.xml'/>"
                     "<StringMap src='map.xml'/></Library>"));
    EXPECT_EQ((std::vector<KString>{"a", "b", "m"}), library.GetStringExportNames());
    EXPECT_EQ(1, log.count("ERROR: Opal::Library: 'self.xml' includes itself"));
    EXPECT_EQ(1, log.count("ERROR: Opal::Library: './a.xml' includes itself"));
    EXPECT_EQ(1, log.count("ERROR: Opal::Library: 'map.xml' includes itself"));
}

TEST_F(LibraryDocument, PathsLeavingTheRootsAreRefused)
{
    // The file really exists, so its refusal cannot be mistaken for a file that was not found.
    Write("../outside.xml", "<Library/>");
    const std::string absolute = "/etc/hostname";
    ASSERT_TRUE(Read(library, "p.xml",
                     "<Library src='" + absolute +
                         "'><Import path='../outside.xml'/>"
                         "<Sample path='..\\up.wav' export='up'/><Image path='C:/pic.png' export='pic'/>"
                         "<StringMap path='%APP_DATA%/../x.xml'/></Library>"));
    // An absolute path, a step up with either kind of slash and a drive letter are each refused
    // once, quoted as written in the document.
    for (const std::string& refused :
         {absolute, std::string("../outside.xml"), std::string("..\\up.wav"), std::string("C:/pic.png")}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(1, log.count("ERROR: Opal::Library: refused path '" + refused + "'"));
    }
    // Just the tail is compared, so the test does not depend on what %APP_DATA% becomes.
    EXPECT_TRUE(log.contains("/../x.xml'"));
    EXPECT_TRUE(library.GetSampleExportNames().empty());
    EXPECT_FALSE(library.HasImage("pic"));
    // Absolute paths below the game folder are fine.
    Write("in/deep.xml", "<Library><StringMap><String id='deep'>d</String></StringMap></Library>");
    // Root() makes this path absolute, and it is accepted since it stays below the root.
    EXPECT_TRUE(library.OpenRepository(Root() + "/in/deep.xml"));
}

TEST_F(LibraryDocument, PrototypesShadowClassesAndInstancesNeverReplaceTheirPrototype)
{
    // The order matters. 'hero' is made while DisplayObject still means the class; once a
    // prototype of that name with x 17 exists, the next DisplayObject tag copies it, which is how
    // 'shadowed' gets its x.
    ASSERT_TRUE(Read(library, "proto.xml",
                     "<Library>"
                     " <DisplayObject export='hero' x='5'/>"
                     " <hero export='copy'/>"
                     " <hero x='9'/>"
                     " <DisplayObject name='bare'/>"
                     " <DisplayObject export='DisplayObject' x='17'/>"
                     " <DisplayObject export='shadowed'/>"
                     " <Nonsense export='n'/>"
                     "</Library>"));
    ASSERT_NE(nullptr, library.GetDisplayObject("copy"));
    EXPECT_EQ(5.0f, library.GetDisplayObject("copy")->GetX());
    EXPECT_EQ("copy", library.GetDisplayObject("copy")->GetName());
    // The instance without export kept the prototype, with one line.
    EXPECT_EQ(5.0f, library.GetDisplayObject("hero")->GetX());
    EXPECT_EQ(1, log.count("instance without export would replace 'hero'"));
    // A prototype named like a class is copied instead of making a new object.
    EXPECT_EQ(17.0f, library.GetDisplayObject("shadowed")->GetX());
    EXPECT_TRUE(log.contains("ERROR: Opal::Library::ParseDOM() does not recognize 'Nonsense' tag"));
    // Without an export the object is kept under its name attribute, and the log still reports the
    // missing export.
    EXPECT_NE(nullptr, library.GetDisplayObject("bare"));
    EXPECT_TRUE(log.contains("ERROR: Opal::Library::ParseDOM() did not find export name for INSTANCE: 'bare'"));
}

TEST_F(LibraryDocument, LibraryObjectsAreMadeByClassAndCopiedByName)
{
    // The prefix goes into the stored name, so the copy has to use the tag fx_wobble and is itself
    // stored as fx_again. The list without export is reported and ends up under the bare prefix
    // 'fx_'.
    ASSERT_TRUE(Read(library, "objects.xml",
                     "<Library><Group prefix='fx_'>"
                     " <MutatorList export='wobble' tags='a'><mutWait time='1'/></MutatorList>"
                     " <fx_wobble export='again'/>"
                     " <MutatorList/>"
                     " <mutatorlist export='lower'/>"
                     "</Group></Library>"));
    // Looking up a stored object ignores case, and the object keeps the spelling from the
    // document.
    Opal::LibraryObject* wobble = library.GetLibObject("FX_WOBBLE");
    ASSERT_NE(nullptr, wobble);
    EXPECT_EQ("fx_wobble", wobble->GetName());
    std::unique_ptr<OpalAnimation::MutatorList> list = library.GetMutatorList("fx_wobble");
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(1, list->GetCount());
    ASSERT_NE(nullptr, library.GetMutatorList("fx_again"));
    // The copy brings along the mutWait child of its prototype.
    EXPECT_EQ(1, library.GetMutatorList("fx_again")->GetCount());
    EXPECT_TRUE(log.contains("Opal::Library::ParseDOM() MutatorList missing export attribute"));
    EXPECT_NE(nullptr, library.GetLibObject("fx_"));
    // Class names are case-sensitive.
    EXPECT_TRUE(log.contains("does not recognize 'mutatorlist' tag"));
}

TEST_F(LibraryDocument, BodyPathsOpenFromTheFolderOfTheFileBeingRead)
{
    Write("screens/extra.xml", "<Library><StringMap><String id='extra'>e</String></StringMap></Library>");
    Write("screens/strings.xml", "<StringMap><String id='s'>&lt;b&gt;</String></StringMap>");
    // '~/' stands for the folder of main.xml, so both files are found in screens/: extra.xml
    // through the root's path and strings.xml through the group's folder.
    ASSERT_TRUE(Read(library, "screens/main.xml",
                     "<Library path='~/extra.xml'><Group dir='~/'><StringMap src='strings.xml'/></Group></Library>"));
    KString text;
    EXPECT_TRUE(library.GetString("extra", text));
    EXPECT_TRUE(library.GetString("s", text));
    EXPECT_EQ("<b>", text);
    // The folder used while reading is put back once the document is done.
    EXPECT_EQ("", library.GetCurrentDir());
}

}  // namespace
}  // namespace library_test
