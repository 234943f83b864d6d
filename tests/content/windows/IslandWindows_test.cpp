// The windows of the islands' story as the player sees them, for each of the
// six islands: the store's closed-island window and its new-island window
// (opened over the main menu) and the town's new-island-open window. The
// packs built beside the game program are read as the game reads them (the
// language library, the main library, each screen's stage document in a
// library below it), the windows are opened by the game's own classes on
// those screens, and each shown window is drawn on the in-memory render
// system. What one part of a window draws is what goes from the drawing
// when that part is hidden.
//
// Each window draws the island's own picture (the one made from that town's
// island: its colours are nearest to that town's ground among the six), all
// of it inside the window's frame, and the island's name inside the frame
// between the picture and the buttons. The not-enough-coins note draws the
// coins needed and the player's own coins in colours that stand out from
// the frame behind them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/KGraphic.h"
#include "engine/render/KSplice.h"
#include "engine/threads/TaskQueues.h"
#include "game/profile/ProfileManager.h"
#include "game/storewindows/WindowIslands.h"
#include "game/storewindows/WindowNotEnough.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/drawables/TextArea.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/Threads/LoaderGlobals.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/font/FontManager.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/library/AppLibrary.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/library/store/SharedImageRepository.h"
#include "tests/support/game/ProfileSandbox.h"
#include "tests/support/game/ShippedPacks.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/RecordingGraphics.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/wait/StateWait.h"

namespace {

const char* const kIslandNames[] = {"Green Isle", "Sand Bay", "Frost Peak", "Ember Rock", "Crystal Key", "Amber Shore"};
constexpr int kIslands = 6;

struct Box {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    bool Empty() const { return x1 < x0; }
    void Add(float x, float y)
    {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    bool Inside(const Box& outer, float inset) const
    {
        return !Empty() && x0 >= outer.x0 + inset && y0 >= outer.y0 + inset && x1 <= outer.x1 - inset &&
               y1 <= outer.y1 - inset;
    }
};

std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "(" << b.x0 << "," << b.y0 << ")-(" << b.x1 << "," << b.y1 << ")";
}

// One drawn vertex with its picture, comparable between two drawings.
using Vertex = std::array<float, 8>;

Vertex Key(const KBatchVertex& v)
{
    return {v.x, v.y, v.u, v.v, v.r, v.g, v.b, v.a};
}

// A drawn vertex placed on the screen by its draw's world matrix (y up, as
// the device takes it).
KBatchVertex OnScreen(const mockrender::MockDraw& draw, const KBatchVertex& v)
{
    const Opal::Vector3 p = draw.world.TransformPoint(Opal::Vector3(v.x, v.y, v.z));
    KBatchVertex out = v;
    out.x = p.x;
    out.y = p.y;
    return out;
}

// An RGB colour, 0..1.
struct Rgb {
    double r = 0.0, g = 0.0, b = 0.0;
};

// The relative luminance of a colour and the contrast of two colours, as
// the guidelines for readable text measure them (1 to 21).
double Luminance(const Rgb& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}
double Contrast(const Rgb& a, const Rgb& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Colours added up, each weighted by its texel's coverage.
struct ColourSum {
    double r = 0.0, g = 0.0, b = 0.0, weight = 0.0;
    // The covered texels of a picture's pixels (R, G, B, A bytes, `width`
    // to a row) in the given texel rectangle.
    void Add(const std::vector<uint32_t>& pixels, int width, int x0, int y0, int x1, int y1)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
                const auto* bytes = reinterpret_cast<const unsigned char*>(&p);
                const double a = bytes[3] / 255.0;
                r += bytes[0] / 255.0 * a, g += bytes[1] / 255.0 * a, b += bytes[2] / 255.0 * a, weight += a;
            }
    }
    Rgb Mean() const { return weight > 0.0 ? Rgb{r / weight, g / weight, b / weight} : Rgb{}; }
};

double Distance(const Rgb& a, const Rgb& b)
{
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

// The application object without a window: its widget manager, listener
// registry, sound host and deferred deletion (windows delete themselves
// through it) are real.
class WindowlessApp : public Opal::OpalAppBase {
public:
    WindowlessApp()
    {
        CreateCoreObjects();
        CreateManagers();
        GetWidgetManager()->width = 1024;
        GetWidgetManager()->height = 768;
    }
};

// The drawing services on the in-memory render system, with the font
// manager's default font.
class AppWithFonts : public testsupport::TestAppServices {
public:
    Opal::Font* GetDefaultFont() override
    {
        Opal::FontManager* m = Opal::FontManager::GetInstance();
        return m != nullptr ? m->_GetDefaultFont() : nullptr;
    }
};

class IslandWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::MountShippedPacks(); }
    static void TearDownTestSuite() { testsupport::UnmountShippedPacks(); }
    void SetUp() override
    {
        OpalThreads::SetAppShuttingDown(false);
        KSystem::resetMainThreadTaskPump();
        KSystem::startTaskQueues();
        KSystem::setMainThread();
        app.renderSystem = &recorder.device;
        app.sharedImages = &images;
        Opal::SetAppServices(&app);
        Opal::SetSharedImageRepository(&images);
        fonts = std::make_unique<Opal::FontManager>();
        for (const char* repository : {"language/country", "language/language_en", "properties/fonts_en"})
            ASSERT_TRUE(languageLibrary.OpenRepository(repository)) << repository;
        languageLibrary.Load(true);
        main = std::make_unique<Opal::Library>(&languageLibrary);
        ASSERT_TRUE(main->OpenRepository("properties/resources"));
        main->Load(true);
        Opal::SetAppObjectLibrary(main.get());
        (void)profiles.Manager();
        manager = windowless->GetWidgetManager();
        menu = OpenScreen("screens/mainmenu/layout");
        town = OpenScreen("screens/town/layout");
    }
    void TearDown() override
    {
        // The screens and windows go, and with the application the copies of
        // dialogs still waiting for the end of a frame, while their fonts live.
        manager->RemoveAllChildren(true);
        windowless->ProcessDeferredDeletes();
        manager = nullptr;
        windowless.reset();
        Opal::SetAppServices(&app);
        Opal::SetAppObjectLibrary(nullptr);
        main.reset();
        languageLibrary.Clear();
        fonts.reset();
        images.PurgeUnused(true);
        Opal::SetSharedImageRepository(nullptr);
        Opal::SetAppServices(&recorder.app);
        KSystem::finishTaskQueues();
        KSystem::resetMainThreadTaskPump();
    }

    // A screen that read the stage document into its own library below the
    // main one, in the widget manager.
    Opal::ScreenWidget* OpenScreen(const char* path)
    {
        auto screen = std::make_unique<Opal::ScreenWidget>();
        screen->GetScreenLibrary()->SetParent(main.get());
        screen->SetWidth(1024.0f);
        screen->SetHeight(768.0f);
        screen->OpenFile(path);
        screen->GetScreenLibrary()->Load(true);
        Opal::ScreenWidget* raw = screen.release();
        manager->AddChild(raw, true);
        raw->InitAll();
        raw->EvaluateLayout(true);
        return raw;
    }

    // Steps the manager until the log holds `line` once more than `before`
    // times; false when it does not by the state deadline.
    bool StepUntilLogged(const std::string& line, int before)
    {
        const auto limit = testsupport::StateDeadline();
        while (log.count(line) <= before) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            manager->Events().Update();
            manager->Events().UpdateF(0.01f);
            windowless->ProcessDeferredDeletes();
        }
        return true;
    }
    // Opens the window's dialog, lets `fill` fill it, shows it and steps the
    // manager until its show lists have ended; the shown dialog, or none.
    Opal::Dialog* Show(WindowController* window, const char* dialogName, const std::function<void()>& fill)
    {
        const std::string ready = std::string("GAME: window ready: ") + dialogName;
        const int before = log.count(ready);
        if (window->Open(dialogName) == nullptr)
            return nullptr;
        fill();
        if (!window->Show() || !StepUntilLogged(ready, before))
            return nullptr;
        return window->GetDialog();
    }
    // Closes the window and steps until it has closed.
    void Close(WindowController* window, const char* dialogName)
    {
        const std::string closed = std::string("GAME: window closed: ") + dialogName;
        const int before = log.count(closed);
        ASSERT_TRUE(window->Close());
        ASSERT_TRUE(StepUntilLogged(closed, before)) << dialogName << " closes";
    }

    // What the dialog draws, each draw's vertices placed on the screen.
    std::vector<mockrender::MockDraw> Draw(Opal::Dialog& dialog)
    {
        recorder.device.draws.clear();
        dialog.Render(recorder.get());
        recorder.get()->EndBatch();
        std::vector<mockrender::MockDraw> draws = recorder.device.draws;
        for (mockrender::MockDraw& d : draws)
            for (KBatchVertex& v : d.vertices)
                v = OnScreen(d, v);
        return draws;
    }
    // The draws of one part of the dialog: those that go when it is hidden.
    struct PartDrawing {
        Box bounds;  // on the screen, y down
        std::vector<KBatchVertex> vertices;
        std::vector<mockrender::MockDraw> draws;  // each with its vertices on the screen
    };
    PartDrawing DrawnBy(Opal::Dialog& dialog, OpalAnimation::DisplayObject* part)
    {
        PartDrawing out;
        if (part == nullptr)
            return out;
        const bool wasVisible = part->visible;
        part->SetVisible(false);
        std::map<Vertex, int> without;
        for (const mockrender::MockDraw& d : Draw(dialog))
            for (const KBatchVertex& v : d.vertices)
                ++without[Key(v)];
        part->SetVisible(wasVisible);
        for (const mockrender::MockDraw& d : Draw(dialog)) {
            bool own = false;
            for (const KBatchVertex& v : d.vertices) {
                auto found = without.find(Key(v));
                if (found != without.end() && found->second > 0) {
                    --found->second;
                    continue;
                }
                own = true;
                out.vertices.push_back(v);
                out.bounds.Add(v.x, -v.y);
            }
            if (own)
                out.draws.push_back(d);
        }
        return out;
    }

    // The mean colour of the texels between two corners of texture
    // coordinates of the draw's picture.
    static Rgb TexelColour(const mockrender::MockDraw& draw, float u0, float v0, float u1, float v1)
    {
        auto* texture = dynamic_cast<mockrender::MockTexture*>(draw.texture);
        if (texture == nullptr || texture->pixels.empty())
            return {};
        const int w = static_cast<int>(texture->getWidth());
        const int h = static_cast<int>(texture->getHeight());
        ColourSum sum;
        sum.Add(texture->pixels, w, static_cast<int>(u0 * w), static_cast<int>(v0 * h),
                std::max(static_cast<int>(u0 * w) + 1, static_cast<int>(std::ceil(u1 * w))),
                std::max(static_cast<int>(v0 * h) + 1, static_cast<int>(std::ceil(v1 * h))));
        return sum.Mean();
    }
    // The mean colour of all the draw shows.
    static Rgb DrawnColour(const mockrender::MockDraw& draw)
    {
        Box uv;
        for (const KBatchVertex& v : draw.vertices)
            uv.Add(v.u, v.v);
        return TexelColour(draw, uv.x0, uv.y0, uv.x1, uv.y1);
    }
    // The mean colour of the quad of the draw that covers a screen point
    // (quads of four vertices, or two triangles of three); none found: black.
    static Rgb ColourAt(const mockrender::MockDraw& draw, float x, float y)
    {
        const std::size_t count = draw.vertices.size();
        const std::size_t quad =
            draw.primitiveCount > 0 && count == static_cast<std::size_t>(draw.primitiveCount) * 3 ? 6 : 4;
        for (std::size_t first = 0; first + quad <= count; first += quad) {
            Box at;
            Box uv;
            for (std::size_t i = first; i < first + quad; ++i) {
                at.Add(draw.vertices[i].x, -draw.vertices[i].y);
                uv.Add(draw.vertices[i].u, draw.vertices[i].v);
            }
            if (at.x0 <= x && x <= at.x1 && at.y0 <= y && y <= at.y1)
                return TexelColour(draw, uv.x0, uv.y0, uv.x1, uv.y1);
        }
        return {};
    }

    // The mean colour of each town's island ground, as the town loads it.
    std::vector<Rgb> TownGrounds()
    {
        std::vector<Rgb> grounds;
        for (int n = 1; n <= kIslands; ++n) {
            Opal::Library library(town->GetScreenLibrary());
            char repository[64];
            std::snprintf(repository, sizeof repository, "screens/town/%02d/town", n);
            char name[32];
            std::snprintf(name, sizeof name, "TOWN%02d_GROUND", n);
            Rgb mean;
            if (library.OpenRepository(repository)) {
                library.Load(true);
                Opal::SharedItem<Opal::Image> image = library.GetImage(name);
                KGraphic* graphic = image.Get() != nullptr ? image->GetKGraphic() : nullptr;
                // A large picture may lie in several textures, each with
                // its own texels at the start of its rows.
                ColourSum sum;
                for (int32_t piece = 0; graphic != nullptr && piece < K_MAX_PICTURE_TEXTURES; ++piece) {
                    auto* texture = dynamic_cast<mockrender::MockTexture*>(graphic->getTexture(piece, false));
                    if (texture == nullptr || texture->pixels.empty())
                        break;
                    const int w = static_cast<int>(texture->getWidth());
                    const int h = static_cast<int>(texture->getHeight());
                    sum.Add(texture->pixels, w, 0, 0, std::min(w, static_cast<int>(graphic->getTextureWidth(piece))),
                            std::min(h, static_cast<int>(graphic->getTextureHeight(piece))));
                }
                mean = sum.Mean();
            }
            grounds.push_back(mean);
        }
        return grounds;
    }

    // The window shows island n: its picture, all of it inside the frame, is
    // the one made from town n's island; its name, inside the frame, stands
    // between the picture and the buttons.
    void ExpectIslandShown(Opal::Dialog& dialog, int island, const char* nameLabel,
                           const std::vector<const char*>& buttons, const std::vector<Rgb>& grounds)
    {
        const PartDrawing frame = DrawnBy(dialog, dialog.FindChild("Frame"));
        ASSERT_FALSE(frame.bounds.Empty()) << "the window draws its frame";

        // The picture: the one visible part tagged "island".
        OpalAnimation::DisplayObjectContainer::ObjectList pictures;
        dialog.CollectChildrenByTag("island", pictures, true);
        OpalAnimation::DisplayObject* shown = nullptr;
        int visible = 0;
        for (OpalAnimation::DisplayObject* p : pictures)
            if (p->visible) {
                shown = p;
                ++visible;
            }
        ASSERT_EQ(visible, 1) << "one island picture shows";
        const PartDrawing picture = DrawnBy(dialog, shown);
        ASSERT_EQ(picture.draws.size(), 1u) << "the island's picture is drawn";
        EXPECT_TRUE(picture.bounds.Inside(frame.bounds, 8.0f))
            << "picture " << picture.bounds << " inside the frame " << frame.bounds;
        const Rgb colour = DrawnColour(picture.draws.front());
        int nearest = 0;
        for (int n = 1; n < kIslands; ++n)
            if (Distance(colour, grounds[n]) < Distance(colour, grounds[nearest]))
                nearest = n;
        EXPECT_EQ(nearest + 1, island) << "the picture shows the island of town " << island << ": its mean colour ("
                                       << colour.r << "," << colour.g << "," << colour.b << ") is "
                                       << Distance(colour, grounds[island - 1]) << " from that town's ground, "
                                       << Distance(colour, grounds[nearest]) << " from town " << nearest + 1 << "'s";

        // The name.
        auto* label = dynamic_cast<OpalAnimation::TextArea*>(dialog.FindChild(nameLabel));
        ASSERT_NE(label, nullptr) << nameLabel;
        EXPECT_EQ(std::string(label->GetText().c_str()), kIslandNames[island - 1]);
        const PartDrawing name = DrawnBy(dialog, label);
        ASSERT_FALSE(name.bounds.Empty()) << "the name is drawn";
        EXPECT_TRUE(name.bounds.Inside(frame.bounds, 8.0f))
            << "name " << name.bounds << " inside the frame " << frame.bounds;
        EXPECT_GE(name.bounds.y0, picture.bounds.y1)
            << "the name " << name.bounds << " below the picture " << picture.bounds;
        for (const char* button : buttons) {
            const PartDrawing drawn = DrawnBy(dialog, dialog.FindChild(button));
            ASSERT_FALSE(drawn.bounds.Empty()) << button;
            EXPECT_LE(name.bounds.y1, drawn.bounds.y0)
                << "the name " << name.bounds << " above " << button << " " << drawn.bounds;
        }
    }

    testsupport::LogCapture log;
    std::unique_ptr<WindowlessApp> windowless = std::make_unique<WindowlessApp>();
    testsupport::TestLayoutServices layout;
    testsupport::RecordingGraphics recorder;
    AppWithFonts app;
    Opal::SharedImageRepository images;
    testsupport::ProfileSandbox profiles;
    std::unique_ptr<Opal::FontManager> fonts;
    Opal::Library languageLibrary;
    std::unique_ptr<Opal::Library> main;
    Opal::WidgetManager* manager = nullptr;
    Opal::ScreenWidget* menu = nullptr;
    Opal::ScreenWidget* town = nullptr;
};

}  // namespace

TEST_F(IslandWindows, EveryIslandWindowShowsThatIslandsPictureAndNameInsideIt)
{
    const std::vector<Rgb> grounds = TownGrounds();
    for (int n = 0; n + 1 < kIslands; ++n)
        for (int m = n + 1; m < kIslands; ++m)
            ASSERT_GT(Distance(grounds[n], grounds[m]), 0.02)
                << "the towns' grounds " << n + 1 << " and " << m + 1 << " tell apart";
    for (int island = 1; island <= kIslands; ++island) {
        SCOPED_TRACE(kIslandNames[island - 1]);
        {
            SCOPED_TRACE("the store's closed island, over the menu");
            auto* window = new WindowNoIsland(menu, nullptr);
            Opal::Dialog* dialog = Show(window, "WindowIslandClosed", [&] { window->SetIsland(island); });
            ASSERT_NE(dialog, nullptr);
            ExpectIslandShown(*dialog, island, "islandName", {"Buy", "Close"}, grounds);
            Close(window, "WindowIslandClosed");
        }
        {
            SCOPED_TRACE("the store's new island, over the menu");
            auto* window = new WindowNewIsland(menu, nullptr);
            Opal::Dialog* dialog = Show(window, "WindowIslandOpened", [&] { window->SetIsland(island); });
            ASSERT_NE(dialog, nullptr);
            ExpectIslandShown(*dialog, island, "nameIslands", {"OK"}, grounds);
            Close(window, "WindowIslandOpened");
        }
        {
            SCOPED_TRACE("the town's new island");
            auto* window = new WindowNewIsland(town, nullptr);
            Opal::Dialog* dialog = Show(window, "WindowIslandOpened", [&] { window->SetIsland(island); });
            ASSERT_NE(dialog, nullptr);
            ExpectIslandShown(*dialog, island, "nameIslands", {"Ok"}, grounds);
            Close(window, "WindowIslandOpened");
        }
    }
}

TEST_F(IslandWindows, NotEnoughCoinsNumbersStandOutFromTheWindow)
{
    ProfileManager::SetCoins(4995);
    auto* window = new WindowNoCoins(menu, nullptr);
    Opal::Dialog* dialog = Show(window, "WindowNoCoins", [&] { window->SetCoinsNeeded(8000); });
    ASSERT_NE(dialog, nullptr);
    const PartDrawing frame = DrawnBy(*dialog, dialog->FindChild("Frame"));
    auto* label = dynamic_cast<OpalAnimation::TextArea*>(dialog->FindChild("textCoins"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(std::string(label->GetText().c_str()), std::string(NeededOfOwnedText(8000, 4995).c_str()));
    const PartDrawing numbers = DrawnBy(*dialog, label);
    ASSERT_FALSE(numbers.bounds.Empty()) << "the numbers are drawn";

    // What lies behind the numbers: the frame's quad under their middle.
    const float cx = (numbers.bounds.x0 + numbers.bounds.x1) / 2.0f;
    const float cy = (numbers.bounds.y0 + numbers.bounds.y1) / 2.0f;
    Rgb background;
    for (const mockrender::MockDraw& d : frame.draws)
        if (Luminance(background) <= 0.0)
            background = ColourAt(d, cx, cy);
    ASSERT_GT(Luminance(background), 0.0) << "the frame lies behind the numbers";

    // Each colour the numbers are drawn in (the needed coins, the "/" and
    // the player's own): large text reads at a contrast of 3 or more.
    std::map<std::array<float, 3>, int> colours;
    for (const KBatchVertex& v : numbers.vertices)
        ++colours[{v.r, v.g, v.b}];
    EXPECT_GE(colours.size(), 2u) << "the needed coins and the player's own in colours of their own";
    for (const auto& [c, count] : colours) {
        const Rgb text{c[0], c[1], c[2]};
        EXPECT_GE(Contrast(text, background), 3.0)
            << "numbers in (" << text.r << "," << text.g << "," << text.b << ") on (" << background.r << ","
            << background.g << "," << background.b << ")";
    }
    Close(window, "WindowNoCoins");
}
