// Every shipped screen and window follows a change of the game's width as a
// display-mode change lays it out again: the screen fitted to the new game
// area and laid out, then every descendant tagged "fullscreen"
// (LayOutFullscreenTagged); an open window's dialog, which stands in the
// widget root beside the screen, laid out with its own tagged descendants
// (WindowController::EvaluateLayout).
//
// Each stage document is loaded at 1024 x 768 (the windowed game), widened
// to 1366 x 768 (full screen on 16:9) and laid out again, and the other way
// round; each dialog the screens' and windows' libraries hold is opened over
// a root of the one width that then takes the other. Every object must then
// stand where a fresh load at the new width puts it. An object that reads its parent's size or the
// screen's but is not laid out again (it lacks the tag, or its class sizes
// itself only once) is one line:
//
//   screens/town/layout.xml: 'BlurShader/GameRTT/Sea' at 0,0 1024x768, a fresh load at 0,-171 1366x1024
//
// Objects that differ between two fresh loads (random placements) are left
// out. The documents are read from the packs built beside the game program.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/threads/TaskQueues.h"
#include "game/screens/ScreenWidgetStretch.h"
#include "sources/opal/Animation/controls/Dialog.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Threads/LoaderGlobals.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/font/FontManager.h"
#include "sources/opal/library/AppLibrary.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/library/store/SharedImageRepository.h"
#include "sources/opal/shell/AppServices.h"
#include "sources/opal/sound/SoundNoSound.h"
#include "tests/support/game/ShippedPacks.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/opal/TestEventRegistry.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/opal/TestSoundHost.h"
#include "tests/support/render/MockRenderSystem.h"

namespace {

constexpr float kWindowWidth = 1024.0f;
constexpr float kWideWidth = 1366.0f;
constexpr float kHeight = 768.0f;

// A stage document and what its screen reads before it.
struct Stage {
    const char* path;
    const char* before = nullptr;
};

const Stage kStages[] = {
    {"screens/dovang/layout"},   {"screens/branding/layout"},
    {"screens/video/layout"},    {"screens/loader/layout", "screens/loader/title_en"},
    {"screens/loader/reload"},   {"screens/mainmenu/standin"},
    {"screens/mainmenu/layout"}, {"screens/town/layout"},
    {"screens/gameplay/layout"}, {"screens/gameplay/layout_small"},
    {"screens/debug/layout"},    {"screens/editor/layout"},
};

// Documents of windows that the menu opens, read into a library below the
// menu's.
const char* const kMenuWindows[] = {
    "screens/other/window_facebook", "screens/other/window_profiles", "screens/other/window_rate",
    "screens/other/window_sale",     "screens/dialog_test",           "screens/store_test.xjsn",
};

class AppWithFonts : public testsupport::TestAppServices {
public:
    Opal::Font* GetDefaultFont() override
    {
        Opal::FontManager* m = Opal::FontManager::GetInstance();
        return m != nullptr ? m->_GetDefaultFont() : nullptr;
    }
};

std::string NameOf(const OpalAnimation::DisplayObject& object)
{
    const std::string name = object.GetName().c_str();
    return name.empty() ? "<" + std::string(object.GetTypeName().c_str()) + ">" : name;
}

// Where an object stands on the screen: its corners through every
// transform above it.
struct Place {
    float left, top, right, bottom;
    bool Near(const Place& o) const
    {
        constexpr float kSlack = 0.51f;
        return std::fabs(left - o.left) < kSlack && std::fabs(top - o.top) < kSlack &&
               std::fabs(right - o.right) < kSlack && std::fabs(bottom - o.bottom) < kSlack;
    }
    std::string Text() const
    {
        char text[96];
        std::snprintf(text, sizeof text, "%g,%g %gx%g", left, top, right - left, bottom - top);
        return text;
    }
};

Place PlaceOf(OpalAnimation::DisplayObject& object)
{
    const Opal::PointF a = object.LocalToGlobal(Opal::PointF(0.0f, 0.0f));
    const Opal::PointF b = object.LocalToGlobal(Opal::PointF(object.GetWidth(), object.GetHeight()));
    return {a.x, a.y, b.x, b.y};
}

// Walks three trees of one document side by side (the widened one and two
// fresh ones) and keeps a line for each outermost object the widened one
// has elsewhere than both fresh ones agree on.
void Compare(OpalAnimation::DisplayObject& widened, OpalAnimation::DisplayObject& fresh,
             OpalAnimation::DisplayObject& again, const std::string& file, const std::string& path,
             std::vector<std::string>& misplaced)
{
    const Place w = PlaceOf(widened);
    const Place f = PlaceOf(fresh);
    if (f.Near(PlaceOf(again)) && !w.Near(f)) {
        // What lies in it moves with it: it stands for them.
        misplaced.push_back(file + ": '" + path + "' at " + w.Text() + ", a fresh load at " + f.Text());
        return;
    }
    const std::vector<OpalAnimation::ChildEntry>& a = widened.GetChildren();
    const std::vector<OpalAnimation::ChildEntry>& b = fresh.GetChildren();
    const std::vector<OpalAnimation::ChildEntry>& c = again.GetChildren();
    if (a.size() != b.size() || b.size() != c.size()) {
        misplaced.push_back(file + ": '" + path + "' has " + std::to_string(a.size()) + " children, a fresh load " +
                            std::to_string(b.size()));
        return;
    }
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].child != nullptr && b[i].child != nullptr && c[i].child != nullptr)
            Compare(*a[i].child, *b[i].child, *c[i].child, file, path + "/" + NameOf(*a[i].child), misplaced);
}

// The game's libraries in English, loaded from the packs, and the layout
// services that give the game's size.
class LayoutFollowsWidth : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::MountShippedPacks(); }
    static void TearDownTestSuite() { testsupport::UnmountShippedPacks(); }
    void SetUp() override
    {
        OpalThreads::SetAppShuttingDown(false);
        KSystem::resetMainThreadTaskPump();
        KSystem::startTaskQueues();
        KSystem::setMainThread();
        app.renderSystem = &device;
        app.sharedImages = &images;
        Opal::SetAppServices(&app);
        Opal::SetSharedImageRepository(&images);
        host.soundManager = &sounds;
        host.musicManager = &music;
        Opal::SetSoundHost(&host);
        fonts = std::make_unique<Opal::FontManager>();
        for (const char* path : {"language/country", "language/language_en", "properties/fonts_en"})
            ASSERT_TRUE(language.OpenRepository(path)) << path;
        language.Load(true);
        main = std::make_unique<Opal::Library>(&language);
        ASSERT_TRUE(main->OpenRepository("properties/resources"));
        main->Load(true);
        Opal::SetAppObjectLibrary(main.get());
    }
    void TearDown() override
    {
        Opal::SetAppObjectLibrary(nullptr);
        main.reset();
        language.Clear();
        fonts.reset();
        images.PurgeUnused(true);
        Opal::SetSoundHost(nullptr);
        Opal::SetSharedImageRepository(nullptr);
        Opal::SetAppServices(nullptr);
        KSystem::finishTaskQueues();
        KSystem::resetMainThreadTaskPump();
    }

    // The game's width as the layouts read it (the screen area too).
    void SetGameWidth(float width)
    {
        layout.gameWidth = static_cast<int>(width);
        layout.areaWidth = width;
    }

    // The stage's screen laid out at `width`.
    std::unique_ptr<Opal::ScreenWidget> OpenStage(const Stage& stage, float width)
    {
        SetGameWidth(width);
        auto screen = std::make_unique<Opal::ScreenWidget>();
        screen->GetScreenLibrary()->SetParent(main.get());
        screen->SetWidth(width);
        screen->SetHeight(kHeight);
        if (stage.before != nullptr) {
            EXPECT_TRUE(screen->GetScreenLibrary()->OpenRepository(stage.before)) << stage.before;
        }
        screen->OpenFile(stage.path);
        screen->GetScreenLibrary()->Load(true);
        screen->InitAll();
        screen->EvaluateLayout(true);
        return screen;
    }

    // A display-mode change to `width`: the screen fitted and laid out, then
    // what is tagged.
    void Widen(Opal::ScreenWidget& screen, float width)
    {
        SetGameWidth(width);
        screen.SetWidth(width);
        screen.SetHeight(kHeight);
        screen.EvaluateLayout(false);
        LayOutFullscreenTagged(screen);
    }

    // The dialog `name` of the library as a window shows it: a copy in a
    // root of the game's size, laid out at `width`.
    std::unique_ptr<Opal::Widget> OpenDialog(Opal::Library& library, const KString& name, float width)
    {
        SetGameWidth(width);
        auto root = std::make_unique<Opal::Widget>();
        root->SetWidth(width);
        root->SetHeight(kHeight);
        OpalAnimation::DisplayObject* prototype = library.GetDisplayObject(name);
        std::unique_ptr<OpalAnimation::DisplayObject> copy = prototype->Clone(true);
        OpalAnimation::DisplayObject* dialog = copy.get();
        root->AddChild(copy.release(), true);
        dialog->InitAll();
        dialog->EvaluateLayout(true);
        return root;
    }

    // A display-mode change under an open window: the root (the widget
    // manager) widened, the dialog and what in it is tagged laid out again.
    void WidenDialog(Opal::Widget& root, float width)
    {
        SetGameWidth(width);
        root.SetWidth(width);
        root.SetHeight(kHeight);
        OpalAnimation::DisplayObject* dialog = root.GetChildren().front().child;
        dialog->EvaluateLayout(false);
        LayOutFullscreenTagged(*dialog);
    }

    // Every dialog of the library, widened, against two fresh copies.
    void CheckDialogs(Opal::Library& library, const std::string& file, float from, float to,
                      std::vector<std::string>& misplaced, int& checked)
    {
        for (const KString& name : library.GetDisplayObjectExportNames()) {
            OpalAnimation::DisplayObject* prototype = library.GetDisplayObject(name);
            if (prototype == nullptr || !prototype->IsA("Dialog") ||
                !m_dialogsSeen.insert(std::to_string(from) + name.c_str()).second)
                continue;
            ++checked;
            const std::unique_ptr<Opal::Widget> widened = OpenDialog(library, name, from);
            WidenDialog(*widened, to);
            const std::unique_ptr<Opal::Widget> fresh = OpenDialog(library, name, to);
            const std::unique_ptr<Opal::Widget> again = OpenDialog(library, name, to);
            Compare(*widened->GetChildren().front().child, *fresh->GetChildren().front().child,
                    *again->GetChildren().front().child, file, name.c_str(), misplaced);
        }
    }

    testsupport::LogCapture log;
    testsupport::TestLayoutServices layout;
    testsupport::TestEventRegistry events;
    AppWithFonts app;
    mockrender::MockRenderSystem device;
    Opal::SharedImageRepository images;
    Opal::SoundManager_NoSound sounds;
    Opal::MusicManager_NoSound music;
    testsupport::TestSoundHost host;
    std::unique_ptr<Opal::FontManager> fonts;
    Opal::Library language;
    std::unique_ptr<Opal::Library> main;
    std::set<std::string> m_dialogsSeen;
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

}  // namespace

TEST_F(LayoutFollowsWidth, EveryObjectOfEveryScreenAndWindowStandsAfterAWidthChangeWhereAFreshLoadPutsIt)
{
    std::vector<std::string> misplaced;
    int dialogs = 0;
    for (const auto& [from, to] : {std::pair(kWindowWidth, kWideWidth), std::pair(kWideWidth, kWindowWidth)}) {
        SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
        std::unique_ptr<Opal::ScreenWidget> menu;
        for (const Stage& stage : kStages) {
            SCOPED_TRACE(stage.path);
            ASSERT_FALSE(Opal::DOMDoc::ResolveFileName(stage.path).empty()) << "not in the packs";
            std::unique_ptr<Opal::ScreenWidget> widened = OpenStage(stage, from);
            Widen(*widened, to);
            const std::unique_ptr<Opal::ScreenWidget> fresh = OpenStage(stage, to);
            const std::unique_ptr<Opal::ScreenWidget> again = OpenStage(stage, to);
            const std::string file = std::string(stage.path) + ".xml";
            Compare(*widened, *fresh, *again, file, "", misplaced);
            CheckDialogs(*fresh->GetScreenLibrary(), file, from, to, misplaced, dialogs);
            if (std::string(stage.path) == "screens/mainmenu/layout")
                menu = std::move(widened);
        }
        ASSERT_NE(menu, nullptr);
        // The windows the menu opens from documents of their own.
        for (const char* path : kMenuWindows) {
            SCOPED_TRACE(path);
            Opal::Library library(menu->GetScreenLibrary());
            ASSERT_TRUE(library.OpenRepository(path));
            library.Load(true);
            CheckDialogs(library, path, from, to, misplaced, dialogs);
        }
    }
    EXPECT_GT(dialogs, 60) << "the shipped windows were read";
    EXPECT_TRUE(misplaced.empty()) << misplaced.size() << " objects do not follow the width:\n" << Joined(misplaced);
}
