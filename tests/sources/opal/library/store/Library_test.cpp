/*
 * Exercises a library's named samples, streams, images, strings and objects in a world with
 * counting sound managers, application properties and a captured log. Lookups climb from a library
 * through its parents, and the tests tell the nearest entry, a null entry and an absent one apart.
 * Others follow ownership through use counts, deletion counts and sound ids given back when
 * entries are replaced or cleared. The last ones cover path expansion against a stack of folders
 * and the notice a load gives its listeners.
 */
#include "sources/opal/library/store/Library.h"

#include <gtest/gtest.h>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/shell/AppFolders.h"
#include "tests/sources/opal/library/store/LibraryTestSupport.h"

namespace library_test {
namespace {

// The returned handle is the only one at first, so a use count of 1 later on means that no library
// holds the image any more.
Opal::SharedItem<Opal::Image> NewImage()
{
    return Opal::SharedItem<Opal::Image>::MakeShared(new Opal::ImageBase(nullptr));
}

// Counts its deletions.
class CountedObject : public Opal::LibraryObject {
public:
    explicit CountedObject(int* deaths) : m_deaths(deaths) {}
    ~CountedObject() override { ++*m_deaths; }
    KString GetTypeName() const override { return "Counted"; }

private:
    // Belongs to the test and must outlive the object, whose destructor writes through it.
    int* m_deaths;
};

using LibraryLookups = LibraryWorld;

TEST_F(LibraryLookups, AChainOfThreeAnswersFromTheNearestHolderAndLogsAbsenceOnce)
{
    Opal::Library root;
    Opal::Library middle(&root);
    Opal::Library leaf(&middle);
    // One name at two levels, in different case: the leaf has no entry, so its search ends at the
    // middle library with id 9, while the root asked directly answers 7.
    root.SetSample("boom", Opal::SoundEntry{"a.wav", 7, 1.0f, false});
    middle.SetSample("BOOM", Opal::SoundEntry{"b.wav", 9, 1.0f, false});
    root.SetString("title", "root title");
    root.SetImage("logo", NewImage());

    EXPECT_EQ(9, leaf.GetSample("Boom"));
    EXPECT_EQ(7, root.GetSample("boom"));
    EXPECT_TRUE(leaf.HasImage("LOGO"));
    KString text;
    EXPECT_TRUE(leaf.GetString("TITLE", text));
    EXPECT_EQ("root title", text);

    // The search passes three libraries, yet one absent name gives one log line and not three. The
    // answer is then -1, null or an empty handle, by the type asked for.
    struct Case {
        const char* line;
        std::function<bool()> absent;
    } cases[] = {
        {"ERROR: Opal::Library::GetSample: 'none' not found", [&] { return leaf.GetSample("none") == -1; }},
        {"ERROR: Opal::Library::GetStream: 'none' not found", [&] { return leaf.GetStream("none") == -1; }},
        {"ERROR: Opal::Library::GetImage: 'none' not found", [&] { return !leaf.GetImage("none"); }},
        {"ERROR: Opal::Library::GetFont: 'none' not found", [&] { return !leaf.GetFont("none"); }},
        {"ERROR: Opal::Library::GetLibObject: 'none' not found", [&] { return leaf.GetLibObject("none") == nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_TRUE(c.absent());
        EXPECT_EQ(1, log.count(c.line));
    }
    EXPECT_FALSE(leaf.PlaySample("none"));
    // The table above logged this line once, and the failed play adds the second, so a play
    // reports an absent name just as a lookup does.
    EXPECT_EQ(2, log.count("ERROR: Opal::Library::GetSample: 'none' not found"));
    EXPECT_TRUE(leaf.PlaySample("boom"));
    EXPECT_EQ(std::vector<int>{9}, sounds.played);
}

TEST_F(LibraryLookups, OnlyAsciiLettersFoldCase)
{
    Opal::Library library;
    library.SetString("\xC3\x84rger", "upper umlaut");  // "Ärger"
    library.SetString("Name", "plain");
    KString out;
    EXPECT_TRUE(library.GetString("NAME", out));
    EXPECT_EQ("plain", out);
    out = "default";
    EXPECT_FALSE(library.GetString("\xC3\xA4rger", out));  // "ärger": another key
    EXPECT_EQ("default", out);
    EXPECT_TRUE(library.GetString("\xC3\x84RGER", out));
    EXPECT_EQ("upper umlaut", out);
    // Names come back as they were spelled when set, but sorted and not in the order of setting: N
    // and n both lie below the byte C3.
    EXPECT_EQ((std::vector<KString>{"Name", "\xC3\x84rger"}), library.GetStringExportNames());
}

TEST_F(LibraryLookups, StringsFallBackToTheApplicationProperties)
{
    Opal::Library parent;
    Opal::Library library(&parent);
    layout.properties.SetString("fromProperties", "property text");
    KString out = "caller default";
    // False although the text was filled in: the result tells whether a library of the chain holds
    // the string, not whether the output changed.
    EXPECT_FALSE(library.GetString("fromProperties", out));
    EXPECT_EQ("property text", out);
    out = "caller default";
    // Found neither in the chain nor in the properties, so the caller's default is left as it was.
    // The form below that returns the string has no default to keep and gives an empty one.
    EXPECT_FALSE(library.GetString("nowhere", out));
    EXPECT_EQ("caller default", out);
    EXPECT_EQ("", library.GetString(KString("nowhere")));
}

TEST_F(LibraryLookups, SettersReplaceAndReleaseWhatTheyReplace)
{
    Opal::Library library;
    Opal::SharedItem<Opal::Image> first = NewImage();
    Opal::SharedItem<Opal::Image> second = NewImage();
    library.SetImage("pic", first);
    // One use is the test's own handle, the other the library's.
    EXPECT_EQ(2, first.GetInfo()->GetUseCount());
    library.SetImage("PIC", second);
    EXPECT_EQ(1, first.GetInfo()->GetUseCount());
    EXPECT_EQ(second.Get(), library.GetImage("pic").Get());

    int deaths = 0;
    library.SetLibObject("thing", std::make_unique<CountedObject>(&deaths));
    library.SetLibObject("THING", std::make_unique<CountedObject>(&deaths));
    // Storing under the other spelling deletes the object it replaces at once; the second death
    // comes only with Clear.
    EXPECT_EQ(1, deaths);
    library.Clear();
    EXPECT_EQ(2, deaths);
    EXPECT_FALSE(library.HasImage("pic"));
    EXPECT_EQ(1, second.GetInfo()->GetUseCount());
}

TEST_F(LibraryLookups, ClonesPassOverNullEntriesAndCopyMutatorLists)
{
    Opal::Library parent;
    Opal::Library child(&parent);
    auto proto = std::make_unique<OpalAnimation::DisplayObject>();
    proto->SetName("hero");
    parent.SetDisplayObject("hero", std::move(proto));
    // This makes an entry that exists but holds nothing. Clone goes past it to the parent's
    // object, while the plain getter takes it as the answer, so the two may differ for the same
    // name.
    child.SetDisplayObject("hero", nullptr);
    std::unique_ptr<OpalAnimation::DisplayObject> copy = child.Clone("hero");
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ("hero", copy->GetName());
    EXPECT_EQ(nullptr, child.GetDisplayObject("hero"));  // stops at the null entry

    auto list = std::make_unique<OpalAnimation::MutatorList>();
    list->SetName("wobble");
    parent.SetLibObject("wobble", std::move(list));
    child.SetLibObject("wobble", nullptr);
    std::unique_ptr<Opal::LibraryObject> object = child.CloneLibObject("wobble", true);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ("MutatorList", object->GetTypeName());
    EXPECT_EQ(nullptr, child.GetMutatorList("wobble"));  // GetLibObject stops at the null entry
    EXPECT_NE(nullptr, parent.GetMutatorList("WOBBLE"));
}

// A library's own object shown unowned somewhere (a dialog opened without a
// copy) leaves that parent when the library goes, also when the library goes
// while the parent removes all its children (a screen owning the library is
// one of them).
TEST_F(LibraryLookups, AnObjectShownUnownedLeavesItsParentWhenTheLibraryGoes)
{
    OpalAnimation::DisplayObject parent;
    {
        Opal::Library library;
        library.SetDisplayObject("dialog", std::make_unique<OpalAnimation::DisplayObject>());
        // With false the parent does not own the dialog and the library stays its owner. The
        // library must therefore take the dialog off the parent when it goes, or the parent would
        // keep a pointer to a deleted child.
        parent.AddChild(library.GetDisplayObject("dialog"), false);
    }
    EXPECT_EQ(0u, parent.GetChildCount());

    // The screen owns the library; both the screen and the dialog are children.
    class Screen : public OpalAnimation::DisplayObject {
    public:
        Opal::Library library;
    };
    auto* screen = new Screen();
    screen->library.SetDisplayObject("dialog", std::make_unique<OpalAnimation::DisplayObject>());
    // The parent owns the screen, and the screen was added before the dialog. Deleting the screen
    // deletes its library and the dialog, so the list of children can shrink while
    // RemoveAllChildren is still working through it.
    parent.AddChild(screen, true);
    parent.AddChild(screen->library.GetDisplayObject("dialog"), false);
    parent.RemoveAllChildren(true);
    EXPECT_EQ(0u, parent.GetChildCount());
}

TEST_F(LibraryLookups, ClearGivesOwnedIdsBackAndForgetsThem)
{
    Opal::Library library;
    // The last field decides who gives the id back: with true Clear returns it to the sound
    // manager, with false Clear leaves it alone.
    library.SetSample("mine", Opal::SoundEntry{"a.wav", 4, 1.0f, true});
    library.SetSample("shared", Opal::SoundEntry{"b.wav", 5, 1.0f, false});
    library.SetStream("song", Opal::SoundEntry{"c.ogg", 2, 1.0f, true});
    library.Clear();
    EXPECT_EQ(std::vector<int>{4}, sounds.released);
    EXPECT_EQ(std::vector<int>{2}, music.unloaded);
    // The entries stay, but an id given back is no longer this library's.
    EXPECT_EQ(-1, library.GetSample("mine"));
    EXPECT_EQ(5, library.GetSample("shared"));
    EXPECT_EQ(-1, library.GetStream("song"));
    EXPECT_FALSE(library.PlaySample("mine"));
    EXPECT_TRUE(sounds.played.empty());
    // No owned id is left by now, so id 4 is given back once in all. A second release could hit a
    // sound that has got the same id since.
    library.Clear();
    EXPECT_EQ(std::vector<int>{4}, sounds.released);
}

TEST_F(LibraryLookups, ResolvePathExpandsTheCurrentFolderAndAliases)
{
    Opal::SetFolderAlias("SKIN", "/skins/blue");
    Opal::Library library;
    library.PushDir("data/screens");
    // Only a tilde at the start stands for the current folder, and the separator after it is kept
    // as written. Aliases are replaced anywhere in the path, even when the closing percent sign is
    // missing at the end, as in x%SKIN%y%SKIN. An unknown alias leaves its bare name without the
    // percent signs.
    struct Case {
        const char* path;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"plain/file.png", "plain/file.png"},
        {"~/a.png", "data/screens/a.png"},
        {"~\\a.png", "data/screens\\a.png"},
        {"%SKIN%/b.png", "/skins/blue/b.png"},
        {"%APP_DATA%x", Opal::GetGameFolder() + "x"},
        {"x%SKIN%y%SKIN", "x/skins/bluey/skins/blue"},
        {"%UNKNOWN%/c", "UNKNOWN/c"},
        {"~/~/d", "data/screens/~/d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.expected, library.ResolvePath(c.path));
    }
    // A pushed folder replaces the current one and is not appended to it: the result is inner/e,
    // not data/screens/inner/e.
    library.PushDir("inner");
    EXPECT_EQ("inner/e", library.ResolvePath("~/e"));
    library.PopDir();
    EXPECT_EQ("data/screens", library.GetCurrentDir());
    library.PopDir();
    // One pop more than there were pushes; on an empty stack it must do no harm, and the current
    // folder stays empty.
    library.PopDir();
    EXPECT_EQ("", library.GetCurrentDir());
}

TEST_F(LibraryLookups, ListenersAreToldOnceEachInIdentityOrder)
{
    // Each appends its own address to one shared list.
    struct Ordered : Opal::LibraryListener {
        std::vector<const void*>* heard = nullptr;
        void OnLibraryFinished(Opal::Library*) override { heard->push_back(this); }
    };
    // Elements of one array lie at rising addresses, which is what makes the expected order known.
    Ordered pair[2];
    std::vector<const void*> heard;
    for (Ordered& o : pair)
        o.heard = &heard;
    // Adding the pair in both orders tells address order from order of adding. The repeated
    // listener and the null one must not add a call.
    for (int first : {0, 1}) {
        SCOPED_TRACE(first);
        heard.clear();
        Opal::Library library;
        library.AddListener(&pair[first]);
        library.AddListener(&pair[1 - first]);
        library.AddListener(&pair[first]);
        library.AddListener(nullptr);
        // The listeners have heard the end by the time this returns, so the test drives no queue.
        library.Load(true);
        EXPECT_EQ((std::vector<const void*>{&pair[0], &pair[1]}), heard);
    }
}

}  // namespace
}  // namespace library_test
