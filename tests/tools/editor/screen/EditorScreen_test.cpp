/*
 * Runs the editor screen in a small application with a real screen manager, a layout written to a
 * temporary folder and level files on disk. The tests enter the screen, paint cells, press keys
 * and dialog buttons through its public handlers, and step the event loop by hand so that windows
 * can open, animate and close. Results are read from the level files, the labels and the settings,
 * which shows what the user would be left with. Much of the state is global (folders, profile,
 * factory, cached switches), so the fixture sets it before the screen is entered and puts it back
 * afterwards.
 */
#include "tools/editor/screen/EditorScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/KPathRules.h"
#include "engine/window/KWindowEvent.h"
#include "game/controls/GridTable.h"
#include "game/controls/ListSelector.h"
#include "game/controls/SliderOnNumber.h"
#include "game/effects/GfxLayer.h"
#include "game/level/LevelFile.h"
#include "game/matchview/GameMatchObject.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/AppSwitches.h"
#include "game/screens/MutatorLambda.h"
#include "game/windows/BlurVFX.h"
#include "game/windows/WindowController.h"
#include "sources/opal/Animation/controls/CheckboxGroup.h"
#include "sources/opal/Animation/controls/Dialog.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/screens/GameScreenManager.h"
#include "tests/support/game/FlightDoubles.h"
#include "tests/support/temp/TempFolder.h"
#include "tools/editor/panel/EditorPanel.h"
#include "tools/editor/windows/WindowLevelLoad.h"

namespace {

namespace fs = std::filesystem;

// A bare application: the core objects come first, then the managers, and only then is the widget
// manager given a stage size, since no real window supplies one.
class EditorApp : public Opal::OpalAppBase {
public:
    EditorApp()
    {
        CreateCoreObjects();
        CreateManagers();
        GetWidgetManager()->width = 1024;
        GetWidgetManager()->height = 768;
    }
};

// Extra markup lands inside the group, next to the checkboxes, as the slider of a timer or
// teleport option needs.
std::string Options(const char* group, const std::vector<const char*>& names, const std::string& extra = "")
{
    std::string xml = std::string("<CheckboxGroup name='") + group + "'>";
    for (const char* n : names)
        xml += std::string("<Checkbox name='") + n + "' width='10' height='10'/>";
    return xml + extra + "</CheckboxGroup>";
}

std::string Counter(const char* name, const char* range)
{
    return std::string("<SliderOnNumber name='") + name + "' range='" + range +
           "' width='40' height='20'><Slider name='track' width='100' height='10'/><Label name='value'/>"
           "</SliderOnNumber>";
}

// The editor's parts without pictures, inside the shipped blur's lists and a
// "BlurShader" of no size (it never sets up, so it needs no shaders; its
// switch is what the dialogs turn); the dialogs are plain dialogs with the
// buttons and labels the screen uses.
std::string Layout()
{
    // Each dialog is exported under the name that Window() later compares with. The button names
    // are the strings the tests send to OnDialogButton, so renaming one here breaks the press and
    // not the parsing.
    const std::string dialogs =
        "<DialogData export='WindowSave' modal='0'><Label name='LevelIndicator'/><Button name='Save'/>"
        "<Button name='Cancel'/></DialogData>"
        "<DialogData export='WindowRemoveLevel' modal='0'><Label name='LevelIndicator'/><Button name='Remove'/>"
        "<Button name='Cancel'/></DialogData>"
        "<DialogData export='WindowMoveLevel' modal='0'><Label name='LevelIndicator1'/><Label name='LevelIndicator2'/>"
        "<Button name='Move'/><Button name='Cancel'/></DialogData>"
        "<LevelIndicator export='LevelCard' width='50' height='30'><Label name='Level'/></LevelIndicator>"
        "<DialogData export='WindowLoadLevel' modal='0'><LevelIndicator name='Preview'><Label name='Level'/>"
        "</LevelIndicator><GridTable name='Levels' width='200' height='100' cols='4' cell_height='30'"
        " prototype='LevelCard'/><Label name='LabelFolder'/><Button name='LevelPrev'/><Button name='LevelNext'/>"
        "<Button name='Folder'/><Button name='Open'/><Button name='Cancel'/></DialogData>"
        "<DialogData export='WindowSelectLevel' modal='0'><LevelIndicator name='Preview'><Label name='Level'/>"
        "</LevelIndicator><Button name='LevelNext'/><Button name='Select'/><Button name='Cancel'/></DialogData>"
        "<DialogData export='WindowChangeFolder' modal='0'><ListSelector name='Folders' width='200' height='100'"
        " prototype='Label'/><Label name='FolderName'/><Button name='FolderPrev'/>"
        "<Button name='FolderNext'/><Button name='Select'/><Button name='Cancel'/></DialogData>";
    // Leaves out several groups, among them flags, ground, walls and sacks, so the screen and its
    // panel must work without them. The teleport ranges matter: ids end at 20, and 50 can be
    // reached only for exits.
    const std::string panel =
        "<EditorPanel name='EditorPanel'>" + Options("CellsGroup", {"asis", "empty", "simple"}) +
        Options("BricksGroup", {"asis", "random", "type1", "type2"}) + Options("GridType", {"rect", "hex"}) +
        Options("TimerType", {"moves", "time"}, Counter("moves_counter", "0,100")) +
        Options("TeleportType", {"asis", "empty", "teleportin", "teleportout"},
                "<DisplayObject name='teleportin'>" + Counter("value", "0,20") + "</DisplayObject>" +
                    "<DisplayObject name='teleportout'>" + Counter("value", "0,20;50,50") + "</DisplayObject>") +
        Options("PathType", {"asis", "empty", "path"}) + "<Label name='Notice'/></EditorPanel>";
    // The browser's steps aside for the folder window, as the editor's library has them.
    const std::string subWindow =
        "<MutatorList export='SubWindowHide'><mutProperty property='alpha' value='0.3'"
        " time='0.1'/></MutatorList><MutatorList export='SubWindowShow'>"
        "<mutProperty property='alpha' value='1' time='0.1'/></MutatorList>";
    // The blur import is resolved in the game folder, where the fixture copies the shipped file.
    // The board, the panel and the labels sit inside the blur element, while the windows become
    // children of the screen itself. BackGame starts visible and GreenBackground hidden, the state
    // the G key test toggles from.
    return "<Stage><Library><Import path='screens/windows/blur.xml'/>" + dialogs + subWindow +
           "</Library><BlurVFX name='BlurShader' disabled='true'>"
           "<GameMatchObject name='GameMatchObject' x='10' y='60'/><GfxLayer name='GfxBoard'/>"
           "<CustomDrawLayer name='Grid' x='10' y='60'/>" +
           panel +
           "<Label name='LevelNumber'/><LevelIndicator name='LevelInfo'/>"
           "<DisplayObject name='BackGame'/><DisplayObject name='GreenBackground' visible='0'/>"
           "</BlurVFX><GfxLayer name='GfxScreen'/></Stage>";
}

// Holds one application and one editor screen per test. Levels live in the set "test" below a
// temporary user folder, so tests cannot see each other's files.
class EditorScreenTest : public ::testing::Test {
protected:
    EditorScreenTest()
    {
        // Mutators, effects and the effect factory are registered before a test can enter the
        // screen, because the layout uses mutProperty and GfxLayer elements.
        OpalAnimation::RegisterAnimationMutators();
        RegisterGameEffects();
        RegisterGfxFactory(&factory);
        // The path rules are global. Both folders must point into the temporary one before files
        // are looked up, and the destructor empties them again.
        KPathRules::setGameFolder((temp / "game").c_str());
        KPathRules::setUserDataFolder((temp / "user").c_str());
        fs::create_directories(temp / "game/screens/editor");
        fs::create_directories(temp / "game/screens/windows");
        fs::create_directories(temp / "user/levels/test");
        std::ofstream(temp / "game/screens/editor/layout.xml") << Layout();
        fs::copy_file(fs::path(VELTRA_SOURCE_DIR) / "content/screens/windows/blur.xml",
                      temp / "game/screens/windows/blur.xml");
        app->GetProperties()->SetBoolean("developer", true);
        // The developer switch is read once and then remembered, so a value from an earlier test
        // would hide the property set just above.
        ForgetOnceReadSwitches();
        // Must match the set name that Put and Tag use, or the screen would look in another folder
        // than the tests write to.
        app->GetSettings()->SetString("EditorFolder", "test");
        ProfileManager::SetProfileFolderOverride(temp / "profiles");
        ProfileManager::SetUserSettings(app->GetSettings());
        (void)ProfileManager::GetInstance()->ActivateSlot(0);
        screens = std::make_unique<Opal::GameScreenManager>(app->GetWidgetManager());
        auto owned = std::make_unique<EditorScreen>();
        // The plain pointer is taken before ownership moves to the screen manager; it is valid
        // only as long as the manager keeps the screen.
        screen = owned.get();
        // Replaces the real Shift state. The lambda reads the member at each query, so a test can
        // change "shift" between two clicks.
        screen->SetShiftQuery([this] { return shift; });
        screen->SetEdgeQuery([] { return 0; });
        screens->ManageGameScreen("Editor", std::move(owned), false);
        // An empty screen that gives Leave() somewhere to go.
        screens->ManageGameScreen("MainMenu", std::make_unique<Opal::ScreenWidget>(), false);
    }
    ~EditorScreenTest() override
    {
        // The order matters. The screen manager was built on the application's widget manager, so
        // it goes first, and the deletes it deferred run while the application still exists. The
        // profile manager then drops its pointer to the application's settings before app.reset()
        // destroys them.
        screens.reset();
        app->ProcessDeferredDeletes();
        ProfileManager::DestroyInstance();
        ProfileManager::SetUserSettings(nullptr);
        ProfileManager::SetProfileFolderOverride("");
        RegisterGfxFactory(nullptr);
        KPathRules::setGameFolder("");
        KPathRules::setUserDataFolder("");
        app.reset();
        // Forgets the switches again so that the next test does not inherit this one's developer
        // mode.
        ForgetOnceReadSwitches();
    }

    // Writes a level whose move count serves as a tag. The number in the file name changes when
    // levels are swapped, removed or inserted, but the tag travels with the content and shows
    // which level ended up where.
    void Put(int level, int tag)
    {
        LevelMap map;
        map.Resize(13, 10);
        LevelInfo info;
        info.SetParam(LevelParam::GridType, 1);
        info.SetParam(LevelParam::Moves, tag);
        ASSERT_TRUE(LevelFile::Write(map, info, level, "test"));
    }
    // Reads the settings alone, with no map to fill. It gives -1 when the level cannot be read, a
    // value no test uses as a tag.
    int Tag(int level)
    {
        LevelInfo info;
        return LevelFile::Read(nullptr, info, level, "test") ? info.GetParam(LevelParam::Moves) : -1;
    }
    // One frame of 0.02 seconds. Deferred deletes run at the end, so an object released during the
    // frame is gone before the next one.
    void Step()
    {
        app->GetWidgetManager()->Events().Update();
        app->GetWidgetManager()->Events().UpdateF(0.02f);
        app->ProcessDeferredDeletes();
    }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            Step();
    }
    // The extra frames let the new screen settle. The result is that of the switch itself, and a
    // test should stop when it is false.
    bool Enter()
    {
        const bool entered = screens->ReplaceScreen("Editor");
        Steps(5);
        return entered;
    }
    void Leave()
    {
        ASSERT_TRUE(screens->ReplaceScreen("MainMenu"));
        Steps(5);
    }
    // Looks only at the screen's direct children and passes over a window that is closing. A
    // dialog therefore counts as gone from the moment it starts to close, even while it is still
    // fading.
    WindowController* Window(const char* dialog)
    {
        for (size_t i = 0; i < screen->GetChildCount(); ++i)
            if (auto* w = dynamic_cast<WindowController*>(screen->GetChildAt(i)))
                if (w->GetDialog() != nullptr && w->GetDialog()->GetName() == KString(dialog) && !w->IsClosing())
                    return w;
        return nullptr;
    }
    // Steps until the dialog's show has ended.
    void WaitShown(const char* dialog)
    {
        // Gives up after 200 frames, about 4 seconds of animation time, without reporting it.
        // Callers check Window() afterwards to learn whether the dialog came.
        for (int i = 0; i < 200 && (Window(dialog) == nullptr || Window(dialog)->IsBusy()); ++i)
            Step();
    }
    // Waits until the dialog is fully shown, presses, then runs 60 frames (1.2 seconds) for the
    // closing and whatever the button started. Tests that must look at the dialog straight after a
    // press call OnDialogButton directly.
    void Press(const char* dialog, const char* button)
    {
        WaitShown(dialog);
        ASSERT_NE(Window(dialog), nullptr) << dialog;
        Window(dialog)->OnDialogButton(dialog, button);
        Steps(60);
    }
    std::string Text(OpalAnimation::DisplayObject* root, const char* name)
    {
        auto* label = root != nullptr ? dynamic_cast<OpalAnimation::Label*>(root->FindChild(name)) : nullptr;
        return label != nullptr ? label->GetText().c_str() : "<none>";
    }
    // Null when the screen has dropped its blur, as it does with blur switched off in the
    // settings.
    BlurVFX* Blur() const { return dynamic_cast<BlurVFX*>(screen->FindChild("BlurShader")); }
    void Select(const char* group, const char* option)
    {
        auto* g = dynamic_cast<Opal::CheckboxGroup*>(screen->FindChild(group));
        ASSERT_NE(g, nullptr);
        ASSERT_TRUE(g->SetCheckedByName(option, true));
    }

    // Declared first and so destroyed last: the folder outlives the objects that may still hold
    // files in it.
    TempFolder temp{"editorscreen"};
    std::unique_ptr<EditorApp> app = std::make_unique<EditorApp>();
    testsupport::RecordingFlightFactory factory;
    std::unique_ptr<Opal::GameScreenManager> screens;
    EditorScreen* screen = nullptr;
    bool shift = false;
};

TEST_F(EditorScreenTest, ANegativeLevelSettingOpensTheUndefinedLevelAndLeavingWritesNothing)
{
    // A negative number is treated as level 0, the undefined level, and leaving stores that 0 back
    // in place of -4.
    app->GetSettings()->SetInteger("EditorLevel", -4);
    ASSERT_TRUE(Enter());
    EXPECT_EQ(screen->GetLevelNumber(), 0);
    EXPECT_EQ(Text(screen, "LevelNumber"), "Level: UNDEFINED (test)");
    ASSERT_NE(screen->GetMap(), nullptr);
    EXPECT_EQ(screen->GetMap()->GetWidth(), 13);
    Leave();
    EXPECT_TRUE(LevelFile::ListLevels("test").empty()) << "nothing was edited: no scratch level";
    // The fallback of -1 tells a stored 0 from a setting that is not there.
    EXPECT_EQ(app->GetSettings()->GetIntegerOr("EditorLevel", -1), 0);
}

TEST_F(EditorScreenTest, PaintedLevelsAreSavedOnLeavingAndUntouchedOnesAreNot)
{
    Put(3, 30);
    app->GetSettings()->SetInteger("EditorLevel", 3);
    ASSERT_TRUE(Enter());
    ASSERT_EQ(screen->GetLevelNumber(), 3);
    EXPECT_EQ(Text(screen, "LevelNumber"), "Level: 0003 (test)");
    const std::string path = LevelFile::FindPath(3, "test");
    // The file time is compared because reading the level back could not tell an untouched file
    // from one rewritten with the same content.
    const auto before = fs::last_write_time(path);
    Leave();
    EXPECT_EQ(fs::last_write_time(path), before) << "not edited: not written";

    // The second visit reopens level 3 with no setting written in between, so the level number
    // survived the first one.
    ASSERT_TRUE(Enter());
    Select("BricksGroup", "type2");
    screen->OnCellDown(4, 5, 1);
    Leave();
    LevelMap map;
    LevelInfo info;
    ASSERT_TRUE(LevelFile::Read(&map, info, 3, "test"));
    EXPECT_EQ(map.CellAt(4, 5)->kind, 2);
    // Saving takes the settings along with the map: painting a cell must not lose the 30 moves
    // read from the file.
    EXPECT_EQ(info.GetParam(LevelParam::Moves), 30);
}

TEST_F(EditorScreenTest, TheLastTeleportIdShowsANotice)
{
    ASSERT_TRUE(Enter());
    Select("TeleportType", "teleportin");
    screen->GetPanel()->SetTeleportInValue(19);
    // Painting uses the current id and then steps the slider: the first cell gets 19 and the
    // slider goes to 20. The second cell gets 20, and as no higher id exists the slider stays and
    // the notice appears.
    screen->OnCellDown(0, 0, 1);
    EXPECT_EQ(screen->GetPanel()->GetTeleportInValue(), 20);
    screen->OnCellDown(1, 0, 1);
    EXPECT_EQ(screen->GetPanel()->GetTeleportInValue(), 20) << "the brush stops at 20";
    // Searching backwards from position 0 can match only at the start, so this checks a prefix and
    // lets the notice say more after it.
    EXPECT_EQ(Text(screen->GetPanel(), "Notice").rfind("Teleport ids end at 20", 0), 0u);
    EXPECT_EQ(screen->GetMap()->CellAt(1, 0)->teleportIn, 20);
    EXPECT_EQ(screen->GetMap()->CellAt(0, 0)->teleportIn, 19);
}

TEST_F(EditorScreenTest, SavingAnUndefinedLevelOffersTheFirstFreeNumber)
{
    // Leaves a gap at 3, so that the first free number differs from the one after the last level,
    // which would be 5.
    for (int n : {1, 2, 4})
        Put(n, n);
    ASSERT_TRUE(Enter());
    ASSERT_EQ(screen->GetLevelNumber(), 0);
    screen->OnCellDown(2, 2, 1);
    screen->OnButtonClickedByName("Save");
    // Two frames are enough for the window to exist; its label is filled before the show has
    // ended.
    Steps(2);
    ASSERT_NE(Window("WindowSave"), nullptr);
    EXPECT_EQ(Text(Window("WindowSave")->GetDialog(), "LevelIndicator"), "0003");
    Press("WindowSave", "Save");
    EXPECT_EQ(screen->GetLevelNumber(), 3);
    EXPECT_EQ(LevelFile::ListLevels("test"), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(EditorScreenTest, RemovingLevelFiveOfEightLoadsTheFormerSix)
{
    for (int n = 1; n <= 8; ++n)
        Put(n, n);
    app->GetSettings()->SetInteger("EditorLevel", 5);
    ASSERT_TRUE(Enter());
    screen->KeyDown(K_VK_DEL);
    Press("WindowRemoveLevel", "Remove");
    // The screen stays on number 5, but the levels above have each moved down by one, so file 5
    // now holds the level tagged 6 and number 8 no longer exists.
    EXPECT_EQ(screen->GetLevelNumber(), 5);
    EXPECT_EQ(Tag(5), 6);
    EXPECT_EQ(LevelFile::ListLevels("test"), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(EditorScreenTest, ShiftWithNextSwapsAndFailsQuietlyAtTheEnd)
{
    for (int n = 1; n <= 3; ++n)
        Put(n, n);
    app->GetSettings()->SetInteger("EditorLevel", 2);
    ASSERT_TRUE(Enter());
    // With Shift held, LevelNext moves the level itself instead of just opening the next one.
    // Levels 2 and 3 trade contents and the screen follows its own level, so it shows number 3,
    // whose tag is 2.
    shift = true;
    screen->OnButtonClickedByName("LevelNext");
    EXPECT_EQ(screen->GetLevelNumber(), 3);
    EXPECT_EQ(Tag(3), 2);
    EXPECT_EQ(Tag(2), 3);
    screen->OnButtonClickedByName("LevelNext");
    EXPECT_EQ(screen->GetLevelNumber(), 3) << "no level 4 to swap with";
    EXPECT_EQ(LevelFile::ListLevels("test"), (std::vector<int>{1, 2, 3}));
}

TEST_F(EditorScreenTest, LeavingClearsTheStoredGameOnlyInDeveloperMode)
{
    for (bool developer : {true, false}) {
        SCOPED_TRACE(developer ? "developer" : "player");
        app->GetProperties()->SetBoolean("developer", developer);
        // Needed in each pass, since the switch remembered from the pass before would otherwise
        // still apply.
        ForgetOnceReadSwitches();
        Opal::Buffer stored;
        stored.WriteInt32(7);
        ProfileManager::SetGameSave(&stored);
        ASSERT_TRUE(Enter());
        Leave();
        // The two sides must agree: the save is gone when the developer mode is on, and still
        // there when it is off.
        EXPECT_EQ(ProfileManager::GetGameSave() == nullptr, developer);
    }
}

TEST_F(EditorScreenTest, TheLevelBrowserOpensTheChosenLevel)
{
    for (int n = 1; n <= 3; ++n)
        Put(n, n);
    app->GetSettings()->SetInteger("EditorLevel", 2);
    ASSERT_TRUE(Enter());
    screen->OnButtonClickedByName("Open");
    Steps(2);
    ASSERT_NE(Window("WindowLoadLevel"), nullptr);
    OpalAnimation::DisplayObject* dialog = Window("WindowLoadLevel")->GetDialog();
    EXPECT_EQ(Text(dialog, "LabelFolder"), "test");
    EXPECT_EQ(Text(dialog, "Level"), "0002") << "the level being edited is chosen";
    // The list runs from high to low, so "next" from level 2 leads to level 1, not to 3.
    Window("WindowLoadLevel")->OnDialogButton("WindowLoadLevel", "LevelNext");  // newest first: 3, 2, 1
    EXPECT_EQ(Text(dialog, "Level"), "0001");
    auto* browser = dynamic_cast<WindowLevelLoad*>(Window("WindowLoadLevel"));
    ASSERT_NE(browser, nullptr);
    GridTable* grid = browser->GetGrid();
    ASSERT_NE(grid, nullptr) << "the grid listens once the window is shown";
    ASSERT_EQ(grid->GetCellCount(), 3);
    browser->OnCellClicked(grid, grid->GetCell(0));  // the card of level 3
    EXPECT_EQ(Text(dialog, "Level"), "0003");
    // Cell 2 is the last card and holds level 1, by the same order. Level 1 is then the one that
    // Open has to load.
    browser->OnCellClicked(grid, grid->GetCell(2));
    EXPECT_EQ(Text(dialog, "Level"), "0001");
    Press("WindowLoadLevel", "Open");
    EXPECT_EQ(grid->GetCellCount(), 0) << "the cards go with the window";
    EXPECT_EQ(screen->GetLevelNumber(), 1);
    EXPECT_EQ(Text(screen, "LevelNumber"), "Level: 0001 (test)");
}

TEST_F(EditorScreenTest, ChoosingAnotherSetInTheBrowserStoresIt)
{
    Put(1, 1);
    // Put writes only into the set "test", so the level for the other set is written directly. Its
    // 77 moves identify it once the browser has closed.
    LevelMap map;
    map.Resize(13, 10);
    LevelInfo info;
    info.SetParam(LevelParam::Moves, 77);
    ASSERT_TRUE(LevelFile::Write(map, info, 0, ""));
    app->GetSettings()->SetInteger("EditorLevel", 1);
    ASSERT_TRUE(Enter());
    screen->OnButtonClickedByName("Open");
    Steps(2);
    ASSERT_NE(Window("WindowLoadLevel"), nullptr);
    Window("WindowLoadLevel")->OnDialogButton("WindowLoadLevel", "Folder");
    Steps(2);
    ASSERT_NE(Window("WindowChangeFolder"), nullptr);
    EXPECT_EQ(Text(Window("WindowChangeFolder")->GetDialog(), "FolderName"), "test");
    // The list holds MAIN at index 0 and test at index 1, so one step back from test reaches MAIN.
    Window("WindowChangeFolder")->OnDialogButton("WindowChangeFolder", "FolderPrev");
    EXPECT_EQ(Text(Window("WindowChangeFolder")->GetDialog(), "FolderName"), "MAIN");
    auto* list = dynamic_cast<ListSelector*>(Window("WindowChangeFolder")->GetDialog()->FindChild("Folders"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItemCount(), 2) << "MAIN and test";
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    Press("WindowChangeFolder", "Select");
    EXPECT_EQ(std::string(GetEditorFolder().c_str()), "") << "the folder window stores the set";
    EXPECT_EQ(Text(Window("WindowLoadLevel")->GetDialog(), "LabelFolder"), "MAIN");
    // Cancel does not undo the change of set. Level 1 belonged to the old set, so the screen goes
    // to level 0 of the new one.
    Press("WindowLoadLevel", "Cancel");
    EXPECT_EQ(screen->GetLevelNumber(), 0) << "another set: its level 0 is shown";
    EXPECT_EQ(screen->GetPanel()->GetLevelInfo().GetParam(LevelParam::Moves), 77);
}

// Each level dialog switches the blur behind it on once it shows and off
// when it closes, as the game's windows do.
TEST_F(EditorScreenTest, EveryLevelDialogBlursTheEditorWhileItShows)
{
    for (int n = 1; n <= 3; ++n)
        Put(n, n);
    app->GetSettings()->SetInteger("EditorLevel", 2);
    ASSERT_TRUE(Enter());
    ASSERT_NE(Blur(), nullptr);
    ASSERT_TRUE(Blur()->IsDisabled()) << "no dialog yet";
    struct Case {
        const char* dialog;
        std::function<void()> open;
    };
    // The order of the rows matters. The fourth makes a new level and paints it, and Cancel leaves
    // it unsaved; the last row then uses Shift with Save on that same undefined level, which
    // brings up the level choice instead of the save window.
    const std::vector<Case> cases{
        {"WindowRemoveLevel", [&] { screen->KeyDown(K_VK_DEL); }},
        {"WindowMoveLevel", [&] { screen->KeyDown(K_VK_A + 12); }},  // M
        {"WindowLoadLevel", [&] { screen->OnButtonClickedByName("Open"); }},
        {"WindowSave",
         [&] {
             screen->OnButtonClickedByName("New");
             screen->OnCellDown(2, 2, 1);
             screen->OnButtonClickedByName("Save");
         }},
        {"WindowSelectLevel",
         [&] {
             // Shift is held only for the click, so that it cannot change what the later presses
             // do.
             shift = true;
             screen->OnButtonClickedByName("Save");
             shift = false;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        c.open();
        WaitShown(c.dialog);
        ASSERT_NE(Window(c.dialog), nullptr);
        // WaitShown stops as soon as the show has ended; these frames give the window time to
        // switch the blur on.
        Steps(3);
        EXPECT_FALSE(Blur()->IsDisabled()) << "the dialog shows: the editor behind it is blurred";
        Press(c.dialog, "Cancel");
        EXPECT_EQ(Window(c.dialog), nullptr);
        EXPECT_TRUE(Blur()->IsDisabled()) << "the dialog closed: the blur is off";
    }
}

// Two windows share one blur here. Closing the upper one must not switch it off while the lower
// one is still open; only the last to close may do that.
TEST_F(EditorScreenTest, TheFolderWindowOverTheBrowserLeavesItsBlurOn)
{
    Put(1, 1);
    ASSERT_TRUE(Enter());
    screen->OnButtonClickedByName("Open");
    WaitShown("WindowLoadLevel");
    ASSERT_NE(Window("WindowLoadLevel"), nullptr);
    Window("WindowLoadLevel")->OnDialogButton("WindowLoadLevel", "Folder");
    WaitShown("WindowChangeFolder");
    ASSERT_NE(Window("WindowChangeFolder"), nullptr);
    EXPECT_FALSE(Blur()->IsDisabled());
    Press("WindowChangeFolder", "Cancel");
    EXPECT_FALSE(Blur()->IsDisabled()) << "the browser still shows";
    Press("WindowLoadLevel", "Cancel");
    EXPECT_TRUE(Blur()->IsDisabled());
}

// The browser steps aside (fades) while the folder window shows over it and
// comes back when it closes; without a folder dialog nothing opens and the
// browser stays as it was.
TEST_F(EditorScreenTest, TheBrowserStepsAsideOnlyForAFolderWindowThatShows)
{
    Put(1, 1);
    for (const bool withFolderDialog : {true, false}) {
        SCOPED_TRACE(withFolderDialog ? "with the folder dialog" : "without the folder dialog");
        std::string layout = Layout();
        if (!withFolderDialog) {
            const size_t at = layout.find("<DialogData export='WindowChangeFolder'");
            ASSERT_NE(at, std::string::npos);
            // Cuts from the opening tag up to and including the first closing tag after it. The
            // length is the position behind that closing tag minus the start, and dialogs do not
            // nest, so exactly one is removed.
            layout.erase(at, layout.find("</DialogData>", at) + std::string("</DialogData>").size() - at);
        }
        // Written before Enter, since the screen reads its layout on entering. Each pass therefore
        // runs with its own version of the file.
        std::ofstream(temp / "game/screens/editor/layout.xml") << layout;
        ASSERT_TRUE(Enter());
        screen->OnButtonClickedByName("Open");
        WaitShown("WindowLoadLevel");
        ASSERT_NE(Window("WindowLoadLevel"), nullptr);
        Opal::Dialog* browser = Window("WindowLoadLevel")->GetDialog();
        // Taken after the show has ended and before the folder window is asked for, so it is the
        // value the browser has to return to.
        const float shownAlpha = browser->GetAlpha();
        Window("WindowLoadLevel")->OnDialogButton("WindowLoadLevel", "Folder");
        // Runs a fixed 60 frames, since in the second pass there is no window to wait for. That is
        // 1.2 seconds against a fade of 0.1, so a browser that wrongly stepped aside would show it
        // by now.
        Steps(60);
        if (withFolderDialog) {
            ASSERT_NE(Window("WindowChangeFolder"), nullptr);
            EXPECT_FLOAT_EQ(browser->GetAlpha(), 0.3f) << "the browser stepped aside";
            Press("WindowChangeFolder", "Cancel");
        } else {
            EXPECT_EQ(Window("WindowChangeFolder"), nullptr);
        }
        // Checked in both passes: in the first the fade must have been undone, in the second it
        // must not have begun.
        EXPECT_FLOAT_EQ(browser->GetAlpha(), shownAlpha) << "the browser shows again";
        Press("WindowLoadLevel", "Cancel");
        EXPECT_EQ(Window("WindowLoadLevel"), nullptr);
        Leave();
    }
}

// Without blur in the settings the editor keeps the blur's content in its
// place and drops the blur; its dialogs still open and close.
TEST_F(EditorScreenTest, WithoutBlurTheEditorDropsItsBlurAndKeepsWhatItHeld)
{
    // Set before entering, because the screen decides about its blur while it loads the layout.
    app->GetSettings()->SetBoolean("PerfTestBlur", false);
    Put(1, 1);
    app->GetSettings()->SetInteger("EditorLevel", 1);
    ASSERT_TRUE(Enter());
    EXPECT_EQ(screen->FindChild("BlurShader"), nullptr);
    for (const char* name : {"EditorPanel", "Grid", "LevelNumber", "GameMatchObject"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(screen->FindChild(name), nullptr);
        // The content has to move up to the screen itself. Finding it by name would not be enough,
        // as it could still hang below some other element.
        EXPECT_EQ(screen->FindChild(name)->GetParent(), screen);
    }
    ASSERT_NE(screen->GetPanel(), nullptr);
    screen->KeyDown(K_VK_DEL);
    Press("WindowRemoveLevel", "Cancel");
    EXPECT_EQ(Window("WindowRemoveLevel"), nullptr);
    // Cancel in the remove window leaves the level file where it was.
    EXPECT_EQ(LevelFile::ListLevels("test"), (std::vector<int>{1}));
}

TEST_F(EditorScreenTest, ShiftSaveInsertsTheUndefinedLevelAfterTheChosenOne)
{
    for (int n = 1; n <= 8; ++n)
        Put(n, n);
    ASSERT_TRUE(Enter());
    ASSERT_EQ(screen->GetLevelNumber(), 0);
    Select("BricksGroup", "type1");
    screen->OnCellDown(6, 6, 1);
    shift = true;
    screen->OnButtonClickedByName("Save");
    Steps(2);
    ASSERT_NE(Window("WindowSelectLevel"), nullptr);
    // The choice starts at level 8, the highest, so three steps lead to 5.
    for (int i = 0; i < 3; ++i)  // newest first: 8, 7, 6, 5
        Window("WindowSelectLevel")->OnDialogButton("WindowSelectLevel", "LevelNext");
    Press("WindowSelectLevel", "Select");
    // The new level goes in after 5 and becomes 6. The old 6, 7 and 8 each move up by one, so
    // number 7 carries tag 6 and number 9 carries tag 8, while 5 and those below stay.
    EXPECT_EQ(screen->GetLevelNumber(), 6);
    EXPECT_EQ(LevelFile::ListLevels("test"), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Tag(5), 5);
    EXPECT_EQ(Tag(7), 6);
    EXPECT_EQ(Tag(9), 8);
    LevelMap map;
    LevelInfo info;
    ASSERT_TRUE(LevelFile::Read(&map, info, 6, "test"));
    // The inserted file holds the painted map, so the levels were shifted without overwriting it.
    EXPECT_EQ(map.CellAt(6, 6)->kind, 1);
}

TEST_F(EditorScreenTest, QAndWStepTheSliderOfTheBrush)
{
    ASSERT_TRUE(Enter());
    EditorPanel& panel = *screen->GetPanel();
    Select("TeleportType", "teleportin");
    panel.SetTeleportInValue(19);
    // Letter key codes follow the alphabet, so A plus 22 is W, A plus 16 is Q and A plus 6 is G.
    screen->KeyDown(K_VK_A + 22);  // W
    EXPECT_EQ(panel.GetTeleportInValue(), 20);
    screen->KeyDown(K_VK_A + 22);
    EXPECT_EQ(panel.GetTeleportInValue(), 20) << "no id above 20";
    screen->KeyDown(K_VK_A + 16);  // Q
    EXPECT_EQ(panel.GetTeleportInValue(), 19);

    Select("TeleportType", "teleportout");
    // 50 stands apart from the range 0 to 20, so a plain step up would give 51, which the slider
    // does not allow. W goes on to 1 instead.
    panel.SetTeleportOutValue(50);
    screen->KeyDown(K_VK_A + 22);
    EXPECT_EQ(panel.GetTeleportOutValue(), 1) << "W on the any-exit id starts the numbered ones";

    screen->KeyDown(K_VK_A + 6);  // G
    // One background replaces the other, so both are checked after each press; a second G must
    // bring back the first state.
    EXPECT_TRUE(screen->FindChild("GreenBackground")->IsVisibleInTree());
    EXPECT_FALSE(screen->FindChild("BackGame")->IsVisibleInTree());
    screen->KeyDown(K_VK_A + 6);
    EXPECT_FALSE(screen->FindChild("GreenBackground")->IsVisibleInTree());
    EXPECT_TRUE(screen->FindChild("BackGame")->IsVisibleInTree());
}

TEST_F(EditorScreenTest, AScreenDestroyedWhileEnteredLetsGoOfItsGrid)
{
    // Leave() is skipped on purpose: the screen is destroyed while its grid layout is still in
    // use, so its destructor has to do the letting go. The test passes if this and the deferred
    // deletes run through; the fixture's later reset finds nothing left to delete.
    ASSERT_TRUE(Enter());
    ASSERT_NE(screen->GetGridLayout(), nullptr);
    screens.reset();  // the manager deletes the screen it holds
    app->ProcessDeferredDeletes();
}

// Needs no fixture, as TestColours is called without a screen. With 0 bricks the number of colours
// depends on the grid, five on grid 1 and six on grid 2. Otherwise the count cuts the list: 4
// gives the first four. Asking for 12 on grid 2 yields only eight, so the list can be shorter than
// the request. Colour 4 appears in none of the rows.
TEST(EditorTestColours, TheFirstColoursInAFixedOrder)
{
    struct Case {
        int bricks, grid;
        std::vector<int32_t> colours;
    };
    for (const Case& c : std::vector<Case>{{0, 1, {1, 2, 3, 5, 6}},
                                           {0, 2, {1, 2, 3, 5, 6, 7}},
                                           {4, 1, {1, 2, 3, 5}},
                                           {12, 2, {1, 2, 3, 5, 6, 7, 8, 9}}}) {
        SCOPED_TRACE(testing::Message() << c.bricks << " on grid " << c.grid);
        EXPECT_EQ(EditorScreen::TestColours(c.bricks, c.grid), c.colours);
    }
}

}  // namespace
