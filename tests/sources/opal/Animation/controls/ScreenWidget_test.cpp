/*
 * Exercises a screen widget both alone and under a GameScreenManager: how it reads stage files,
 * finds objects by layer path, hears its buttons and uses its library. The stage tests write small
 * XML files with Write(), hand the path to OpenFile() and mostly judge the result by ChildNames(),
 * which shows what was read and in which order. Failures to read are judged by the captured log as
 * well. The manager tests keep a raw pointer to a screen whose ownership has moved to the manager,
 * so they may use it only while the manager lives.
 */
#include "sources/opal/Animation/controls/ScreenWidget.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "sources/opal/Animation/controls/ButtonMovie.h"
#include "sources/opal/Animation/drawables/SpriteLayer.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/screens/GameScreenManager.h"
#include "tests/sources/opal/Animation/controls/ControlsTestSupport.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/temp/TempFolder.h"

using namespace Opal;
using controls_test::ControlsTest;

namespace {

// Googletest builds a new fixture for each test, so children and library entries do not carry
// over. Members are destroyed in reverse order: the screen goes before the folder.
class ScreenWidgetTest : public ControlsTest {
protected:
    // Writes a stage file under the temporary folder and answers its path.
    std::string Write(const std::string& name, const std::string& xml)
    {
        const std::string path = folder / name;
        // A name such as "sub/inner.xml" needs its subfolder first, because an ofstream does not
        // create folders and would fail to open without an error here.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test opens it.
        std::ofstream(path) << xml;
        return path;
    }
    // The names of the screen's children in order, joined by ','.
    static std::string ChildNames(const OpalAnimation::DisplayObject& object)
    {
        std::string names;
        for (std::size_t i = 0; i < object.GetChildCount(); ++i)
            names += (i == 0 ? "" : ",") + std::string(object.GetChildAt(i)->GetName().c_str());
        return names;
    }

    TempFolder folder{"screen"};
    ScreenWidget screen;
};

// A library object of another class than a mutator list.
class OtherObject : public LibraryObject {
public:
    KString GetTypeName() const override { return "Other"; }
    std::unique_ptr<LibraryObject> CloneObject(bool) const override { return std::make_unique<OtherObject>(); }
};

// A screen that stays preparing until its library reports, and counts its
// entering and leaving hooks.
class LoadingScreen : public ScreenWidget {
public:
    // Left empty so that BeginPrepare() does not finish the preparation by itself; the state can
    // then change only through the library's report.
    void PrepareToEnter(GameScreenManager*) override {}
    void OnInit() override { ++inits; }
    void OnCleanup() override { ++cleanups; }
    int inits = 0;
    int cleanups = 0;
};

}  // namespace

TEST_F(ScreenWidgetTest, ControlsWithoutAListenerReportToTheScreenOthersKeepTheirs)
{
    controls_test::LogListener own;
    auto* free = new ButtonMovie("free");
    auto* taken = new ButtonMovie("taken", &own);
    auto* holder = new Widget();
    holder->AddChild(free, true);  // a descendant, not a direct child
    screen.AddChild(holder, true);
    screen.AddChild(taken, true);
    // Called by hand because the listener checks below rely on this hook having walked the
    // finished tree, including the grandchild under the holder.
    screen.OnChildrenChanged();
    EXPECT_EQ(free->GetListener(), static_cast<ButtonListener*>(&screen));
    EXPECT_EQ(taken->GetListener(), &own);
}

TEST_F(ScreenWidgetTest, LayerPathsSearchTheFirstLayerOfTheNameElseTheWholePath)
{
    // The two layers differ only in the case of their names and both hold a "w", so a result can
    // be told apart by its parent. "x" exists only in the first layer. "Nope" is a plain widget
    // with a child, not a layer.
    screen.OpenFile(Write("layers.xml", R"(<Stage>
        <Layer name="Game"><Layout><Widget name="x"/><Widget name="w"/></Layout></Layer>
        <Layer name="game"><Layout><Widget name="w"/><Widget name="y"/></Layout></Layer>
        <Widget name="Nope"><Widget name="z"/></Widget>
    </Stage>)"));
    screen.OnChildrenChanged();
    OpalAnimation::SpriteLayer* first = screen.GetLayer("GAME");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, screen.GetChildAt(0));
    EXPECT_EQ(ChildNames(*first), "x,w");
    OpalAnimation::DisplayObject* x = screen.FindChild("game:x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetParent(), first);
    OpalAnimation::DisplayObject* w = screen.FindChild("GAME:w");  // both layers hold a "w"
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetParent(), first);
    // "Nope" names no layer, so the prefix is not taken as one and the whole path is followed
    // through the widget of that name down to its child.
    OpalAnimation::DisplayObject* z = screen.FindChild("Nope:z");
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(std::string(z->GetName().c_str()), "z");
}

TEST_F(ScreenWidgetTest, EveryScreenElementOfAStageIsReadInOrder)
{
    // The file has three root elements. "Screen" and the lower-case "stage" are both accepted,
    // while "Other" is passed over together with its content.
    screen.OpenFile(Write("two.xml", R"(<Screen><Widget name="one"/></Screen>
        <Other><Widget name="skipped"/></Other>
        <stage><Widget name="two"/></stage>)"));
    EXPECT_EQ(ChildNames(screen), "one,two");
}

TEST_F(ScreenWidgetTest, ANestedStageResolvesItsNamesAgainstItsOwnFolder)
{
    // "~/" stands for the folder of the file being read. The outer file leads to sub/inner.xml,
    // whose own "~/deeper.xml" must become sub/deeper.xml; taken from the outer folder it would
    // name a file that does not exist. Content from src comes before the element's own children,
    // hence deeper, inner, outer.
    Write("sub/deeper.xml", R"(<Stage><Widget name="deeper"/></Stage>)");
    Write("sub/inner.xml", R"(<Stage src="~/deeper.xml"><Widget name="inner"/></Stage>)");
    const std::string outer = Write("outer.xml", R"(<Stage src="~/sub/inner.xml"><Widget name="outer"/></Stage>)");
    testsupport::LogCapture log;
    screen.OpenFile(outer);
    EXPECT_EQ(ChildNames(screen), "deeper,inner,outer");
    EXPECT_FALSE(log.contains("ERROR"));
}

TEST_F(ScreenWidgetTest, AStageThatOpensItselfIsRefusedWithOneErrorLine)
{
    struct Case {
        const char* label;
        std::string start;
    };
    // The extension left out still names the same file.
    const std::string self = Write("self.xml", R"(<Stage src="~/self"><Widget name="self"/></Stage>)");
    // a opens b, and b asks for a again while a is still being read. That request is refused, but
    // b still adds its widget and then a adds its own, which gives two children and one error.
    Write("b.xml", R"(<Stage src="~/a.xml"><Widget name="b"/></Stage>)");
    const std::string a = Write("a.xml", R"(<Stage src="~/b.xml"><Widget name="a"/></Stage>)");
    for (const Case& c : {Case{"itself", self}, Case{"a cycle", a}}) {
        SCOPED_TRACE(c.label);
        // A new screen for each case keeps the child count of one run out of the next.
        ScreenWidget fresh;
        testsupport::LogCapture log;
        fresh.OpenFile(c.start);
        EXPECT_EQ(log.count("ERROR"), 1);
        EXPECT_TRUE(log.contains("is already being read"));
        EXPECT_EQ(fresh.GetChildCount(), c.start == self ? 1u : 2u);  // each file read once
    }
}

TEST_F(ScreenWidgetTest, AStageThatCannotBeReadIsLoggedAndChangesNothing)
{
    testsupport::LogCapture log;
    screen.OpenFile((folder / "missing").c_str());
    EXPECT_TRUE(log.contains("ERROR: OpalAnimation::Stage<Base>::OpenFile() Opening "));
    EXPECT_EQ(screen.GetChildCount(), 0u);
}

TEST_F(ScreenWidgetTest, TheEndOfTheOwnLibrarysLoadReportsTheScreenPrepared)
{
    GameScreenManager screens(nullptr);
    auto owned = std::make_unique<LoadingScreen>();
    LoadingScreen* loading = owned.get();
    ASSERT_TRUE(screens.ManageGameScreen("loading", std::move(owned), false));
    loading->BeginPrepare(&screens);
    ASSERT_EQ(loading->GetPrepareState(), kScreenPreparing);
    Library other;
    // The report carries the library it is about, and the screen must compare it with its own
    // before it changes state.
    loading->OnLibraryFinished(&other);  // not its library: nothing
    EXPECT_EQ(loading->GetPrepareState(), kScreenPreparing);
    // The state is checked right after this call with no update between, so the load has to report
    // its end before LoadLibrary(true) returns.
    loading->LoadLibrary(true);
    EXPECT_EQ(loading->GetPrepareState(), kScreenPrepared);
}

TEST_F(ScreenWidgetTest, OnlyAMutatorListIsGivenOutAsOne)
{
    Library* library = screen.GetScreenLibrary();
    // "other" is present but of the wrong class, "absent" is not there at all; both must give
    // null, so a caller needs just one check.
    library->SetLibObject("other", std::make_unique<OtherObject>());
    library->SetLibObject("fade", std::make_unique<OpalAnimation::MutatorList>());
    EXPECT_EQ(screen.GetMutatorList("other"), nullptr);
    EXPECT_EQ(screen.GetMutatorList("absent"), nullptr);
    EXPECT_NE(screen.GetMutatorList("fade"), nullptr);
    // A library passed in is searched instead of the screen's own. "fade" is missing from it, and
    // there is no fallback to the screen's list.
    Library elsewhere;
    EXPECT_EQ(screen.GetMutatorList("fade", &elsewhere), nullptr);
    // The list exists in both calls, so false comes from the target: a null object here, a child
    // name that matches nothing in the next line.
    EXPECT_FALSE(screen.PlayMutatorList(nullptr, "fade", false, false));
    EXPECT_FALSE(screen.PlayMutatorListOn("nobody", "fade"));
}

TEST_F(ScreenWidgetTest, TheManagersInitEntersTheScreenWhileTheDisplayObjectInitDoesNot)
{
    Widget host;
    GameScreenManager screens(&host);
    auto owned = std::make_unique<LoadingScreen>();
    LoadingScreen* loading = owned.get();
    ASSERT_TRUE(screens.ManageGameScreen("loading", std::move(owned), false));

    // The screen has two bases with their own init calls, and the casts choose between them. This
    // one must neither run OnInit() nor attach the screen to the host.
    static_cast<OpalAnimation::DisplayObject*>(loading)->InitAll();  // as after loading a document
    EXPECT_EQ(loading->inits, 0);
    EXPECT_EQ(loading->GetParent(), nullptr);

    // Entering through the manager's side runs the hook once and puts the screen under the host;
    // Cleanup() undoes the attachment and runs the other hook.
    static_cast<GameScreen*>(loading)->Init();
    EXPECT_EQ(loading->inits, 1);
    EXPECT_EQ(loading->GetParent(), &host);
    static_cast<GameScreen*>(loading)->Cleanup();
    EXPECT_EQ(loading->cleanups, 1);
    EXPECT_EQ(loading->GetParent(), nullptr);
}

TEST_F(ScreenWidgetTest, ACloneLooksInItsOwnLibraryThenInTheSourceScreens)
{
    screen.GetScreenLibrary()->SetString("shared", "from source");
    screen.GetScreenLibrary()->SetString("mine", "from source");
    std::unique_ptr<OpalAnimation::DisplayObject> copy = screen.Clone(true);
    auto* clone = dynamic_cast<ScreenWidget*>(copy.get());
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone->GetScreenLibrary(), screen.GetScreenLibrary());
    EXPECT_EQ(clone->GetScreenLibrary()->GetParent(), screen.GetScreenLibrary());
    // Setting "mine" on the clone hides the source's entry without changing it. "shared" is not
    // set on the clone, so its lookup goes on to the parent library, which must therefore outlive
    // the clone's use of it.
    clone->GetScreenLibrary()->SetString("mine", "own");
    EXPECT_EQ(std::string(clone->GetString("mine").c_str()), "own");
    EXPECT_EQ(std::string(clone->GetString("shared").c_str()), "from source");
    EXPECT_EQ(std::string(screen.GetString("mine").c_str()), "from source");
}

TEST_F(ScreenWidgetTest, LibraryElementsFillTheScreensLibraryAndAreNoChildren)
{
    // Both spellings of the element are accepted, and the second adds to the same library: "title"
    // must still be there after "second" has been read.
    screen.OpenFile(Write("lib.xml", R"(<Stage>
        <Library><StringMap><String id='title'>Hello</String></StringMap></Library>
        <Widget name="w"/>
        <library><StringMap><String id='second'>Again</String></StringMap></library>
    </Stage>)"));
    EXPECT_EQ(ChildNames(screen), "w");
    EXPECT_EQ(std::string(screen.GetString("title").c_str()), "Hello");
    EXPECT_EQ(std::string(screen.GetString("second").c_str()), "Again");
}
