// Every text of every window and screen layout the game ships fits its box,
// in every shipped language (language/language_<id>.xml).
//
// The packs built beside the game program are read as the game reads them:
// the language library (the country names, language/language_<id>, the
// fonts of properties/fonts_<id>), the main library below it
// (properties/resources), each screen's stage document in a screen library
// below the main one, and each window's own document in a library below its
// owner screen's, all loaded on the in-memory render system (the fonts baked
// from the DejaVu files the packs carry). Every text object of every dialog,
// hint, prototype and stage tree is laid out and measured by its own class
// (TextArea::GetNeededSize, which follows Draw: a text area wraps and clips,
// a label takes one line). Texts the windows put in at run time from the
// layouts' own ids are measured too: a hint's "note" with its "hint_text",
// every line of a film's subtitles. Each misfit is one line:
//
//   screens/x.xml: object 'Dialog/Part/Caption': text 'Senden' (de) needs 98x29, box is 80x28

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/threads/TaskQueues.h"
#include "game/controls/LabelCounter.h"
#include "game/controls/VideoMovie.h"
#include "game/panels/PanelTexts.h"
#include "game/profile/ProfileKeys.h"
#include "game/profile/ProfileManager.h"
#include "game/toppanel/TopPanelParts.h"
#include "game/windows/Hints.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/Animation/drawables/TextArea.h"
#include "sources/opal/Threads/LoaderGlobals.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/font/FontManager.h"
#include "sources/opal/library/AppLibrary.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/library/store/SharedImageRepository.h"
#include "sources/opal/shell/AppServices.h"
#include "sources/opal/sound/SoundNoSound.h"
#include "tests/support/game/ProfileSandbox.h"
#include "tests/support/game/ShippedPacks.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/opal/TestEventRegistry.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/opal/TestSoundHost.h"
#include "tests/support/render/MockRenderSystem.h"

namespace {

namespace fs = std::filesystem;

const fs::path kContent = fs::path(VELTRA_SOURCE_DIR) / "content";

// How the game opens a document: a screen reads a stage document into its
// own library (after the documents named in `before`, "%s" standing for the
// language, falling back to English, as the loader reads its title plate),
// a window reads its own document into a library below its owner screen's.
struct Document {
    const char* path;
    const char* owner = nullptr;  // the stage whose screen opens the window
    const char* before = nullptr;
};

const Document kDocuments[] = {
    {"screens/dovang/layout"},
    {"screens/branding/layout"},
    {"screens/video/layout"},
    {"screens/loader/layout", nullptr, "screens/loader/title_%s"},
    {"screens/loader/reload"},
    {"screens/mainmenu/standin"},
    {"screens/mainmenu/layout"},
    {"screens/town/layout"},
    {"screens/gameplay/layout"},
    {"screens/gameplay/layout_small"},
    {"screens/debug/layout"},
    {"screens/editor/layout"},
    {"screens/other/window_facebook", "screens/mainmenu/layout"},
    {"screens/other/window_profiles", "screens/mainmenu/layout"},
    {"screens/other/window_rate", "screens/mainmenu/layout"},
    {"screens/other/window_sale", "screens/mainmenu/layout"},
    {"screens/dialog_test", "screens/mainmenu/layout"},
    {"screens/store_test.xjsn", "screens/mainmenu/layout"},
};

std::vector<std::string> ShippedLanguages()
{
    std::vector<std::string> languages;
    const std::regex name("language_([a-z]+)\\.xml");
    for (const fs::directory_entry& e : fs::directory_iterator(kContent / "language")) {
        std::smatch m;
        const std::string file = e.path().filename().string();
        if (std::regex_match(file, m, name))
            languages.push_back(m[1]);
    }
    std::sort(languages.begin(), languages.end());
    return languages;
}

// The names of every registered class whose objects are text objects.
std::set<std::string> TextClassNames()
{
    std::set<std::string> names;
    for (const auto& [name, creator] : OpalAnimation::GetDisplayObjectCreators()) {
        const std::unique_ptr<OpalAnimation::DisplayObject> object = creator->Create();
        if (dynamic_cast<OpalAnimation::TextArea*>(object.get()) != nullptr)
            names.insert(name);
    }
    return names;
}

std::unique_ptr<Opal::DOMDoc> ReadDocument(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    const int type = file.extension() == ".xjsn" ? Opal::DOMDOC_XJSN : Opal::DOMDOC_XML;
    return std::unique_ptr<Opal::DOMDoc>(
        Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(), type));
}

void WalkElements(const Opal::DOMNodeIterator& node, const std::function<void(const Opal::DOMNodeIterator&)>& visit)
{
    for (const Opal::DOMNodeIterator& e : Opal::Children(node)) {
        if (e.GetType() != Opal::DOMNODE_ELEMENT)
            continue;
        visit(e);
        WalkElements(e, visit);
    }
}

// What the shipped screen documents hold, read from content/screens: which
// documents export each name, which documents each one reads (its imports
// and stage sources, and theirs), and how many text elements each one has.
struct ScreenDocuments {
    std::map<std::string, std::set<std::string>> exporters;
    std::map<std::string, std::set<std::string>> reads;
    std::map<std::string, int> textElements;

    ScreenDocuments()
    {
        const std::set<std::string> textClasses = TextClassNames();
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(kContent / "screens")) {
            const std::string extension = e.path().extension().string();
            if (!e.is_regular_file() || (extension != ".xml" && extension != ".xjsn"))
                continue;
            const std::string file = fs::relative(e.path(), kContent).generic_string();
            const std::unique_ptr<Opal::DOMDoc> doc = ReadDocument(e.path());
            if (!doc)
                continue;
            WalkElements(doc->GetRoot(), [&](const Opal::DOMNodeIterator& element) {
                const std::string name = element.GetName().c_str();
                const Opal::DOMAttributeIterator exported = element.FindAttribute("export");
                if (exported.IsPresent())
                    exporters[Key(exported.GetString().c_str())].insert(file);
                for (const char* source : {"path", "src"}) {
                    const Opal::DOMAttributeIterator read = element.FindAttribute(source);
                    if (read.IsPresent() && (name == "Import" || name == "Stage"))
                        reads[file].insert(Resolve(file, read.GetString().c_str()));
                }
                if (textClasses.count(name) != 0)
                    ++textElements[file];
            });
        }
    }
    static std::string Key(std::string name)
    {
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        return name;
    }
    // A path named in `file` ("~/" its folder), as a file name.
    static std::string Resolve(const std::string& file, const std::string& path)
    {
        std::string resolved =
            path.rfind("~/", 0) == 0 ? fs::path(file).parent_path().generic_string() + path.substr(1) : path;
        return fs::path(resolved).has_extension() ? resolved : resolved + ".xml";
    }
    // The file and every file it reads, directly or not.
    std::set<std::string> Closure(const std::string& file) const
    {
        std::set<std::string> all{file};
        std::vector<std::string> next{file};
        while (!next.empty()) {
            const std::string at = next.back();
            next.pop_back();
            const auto found = reads.find(at);
            if (found != reads.end())
                for (const std::string& read : found->second)
                    if (all.insert(read).second)
                        next.push_back(read);
        }
        return all;
    }
    // The document `file` reads that exports the name, else `file`.
    std::string FileOf(const std::string& name, const std::string& file) const
    {
        const auto found = exporters.find(Key(name));
        if (found == exporters.end())
            return file;
        const std::set<std::string> read = Closure(file);
        for (const std::string& candidate : found->second)
            if (read.count(candidate) != 0)
                return candidate;
        return file;
    }
};

// The file name of a document path as the game names it.
std::string FileName(const std::string& path)
{
    return fs::path(path).has_extension() ? path : path + ".xml";
}

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...)
{
    char line[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

// Measures every text object of the trees it is shown and keeps a line for
// each one that does not fit.
class TextFitCheck {
public:
    explicit TextFitCheck(std::string language) : m_language(std::move(language)) {}

    // Every text object of the tree below `root` (whose own path is `path`),
    // read from `file` into `library`.
    void CheckTree(OpalAnimation::DisplayObject* root, const std::string& file, const std::string& path,
                   Opal::Library* library)
    {
        if (auto* hint = dynamic_cast<HintData*>(root))
            if (auto* note = dynamic_cast<OpalAnimation::TextArea*>(hint->FindChild("note")))
                note->SetTextId(hint->hintText, library);
        if (auto* text = dynamic_cast<OpalAnimation::TextArea*>(root))
            CheckText(*text, file, path);
        // Siblings of one name are told apart by their place among them.
        std::map<std::string, int> named;
        for (const OpalAnimation::ChildEntry& e : root->GetChildren())
            if (e.child != nullptr)
                ++named[NameOf(*e.child)];
        std::map<std::string, int> seen;
        for (const OpalAnimation::ChildEntry& e : root->GetChildren()) {
            if (e.child == nullptr)
                continue;
            const std::string name = NameOf(*e.child);
            const int place = ++seen[name];
            CheckTree(e.child, file, path + "/" + name + (named[name] > 1 ? "#" + std::to_string(place) : ""), library);
        }
    }

    std::vector<std::string> misfits;
    std::map<std::string, int> measured;  // text objects seen, by file

private:
    static std::string NameOf(const OpalAnimation::DisplayObject& object)
    {
        const std::string name = object.GetName().c_str();
        return name.empty() ? "<" + std::string(object.GetTypeName().c_str()) + ">" : name;
    }

    void CheckText(OpalAnimation::TextArea& text, const std::string& file, const std::string& path)
    {
        if (!m_seen.insert(file + ":" + path).second)
            return;
        ++measured[file];
        if (auto* subtitles = dynamic_cast<Subtitles*>(&text)) {
            for (const Subtitles::Line& line : subtitles->GetLines()) {
                text.SetText(line.text);
                Measure(text, file, path);
            }
            return;
        }
        Measure(text, file, path);
    }

    void Measure(OpalAnimation::TextArea& text, const std::string& file, const std::string& path)
    {
        const std::string shown = text.GetText().c_str();
        if (shown.empty())
            return;
        if (text.GetFont().Get() == nullptr) {
            misfits.push_back(Printf("%s: object '%s': text '%s' (%s) has no font '%s'", file.c_str(), path.c_str(),
                                     shown.c_str(), m_language.c_str(), text.GetFontName().c_str()));
            return;
        }
        // The scale a text that fits itself has for this text.
        text.EvaluateLayout(false);
        const Opal::Vector2 needed = text.GetNeededSize();
        const float w = text.GetWidth();
        const float h = text.GetHeight();
        if (needed.x <= w + 0.01f && needed.y <= h + 0.01f)
            return;
        misfits.push_back(Printf("%s: object '%s': text '%s' (%s) needs %dx%d, box is %dx%d", file.c_str(),
                                 path.c_str(), shown.c_str(), m_language.c_str(), static_cast<int>(std::ceil(needed.x)),
                                 static_cast<int>(std::ceil(needed.y)), static_cast<int>(std::lround(w)),
                                 static_cast<int>(std::lround(h))));
    }

    std::string m_language;
    std::set<std::string> m_seen;
};

class AppWithFonts : public testsupport::TestAppServices {
public:
    Opal::Font* GetDefaultFont() override
    {
        Opal::FontManager* m = Opal::FontManager::GetInstance();
        return m != nullptr ? m->_GetDefaultFont() : nullptr;
    }
};

// The game's libraries in one language, loaded from the packs.
class ContentWorld {
public:
    explicit ContentWorld(const std::string& language) : m_language(language)
    {
        app.renderSystem = &device;
        app.sharedImages = &images;
        Opal::SetAppServices(&app);
        Opal::SetSharedImageRepository(&images);
        host.soundManager = &sounds;
        host.musicManager = &music;
        Opal::SetSoundHost(&host);
        fonts = std::make_unique<Opal::FontManager>();
        OpenLanguage();
        main = std::make_unique<Opal::Library>(&languageLibrary);
        opened = main->OpenRepository("properties/resources") && opened;
        main->Load(true);
        Opal::SetAppObjectLibrary(main.get());
    }
    ~ContentWorld()
    {
        windows.clear();
        screens.clear();
        Opal::SetAppObjectLibrary(nullptr);
        main.reset();
        languageLibrary.Clear();
        fonts.reset();
        images.PurgeUnused(true);
        Opal::SetSoundHost(nullptr);
        Opal::SetSharedImageRepository(nullptr);
        Opal::SetAppServices(nullptr);
    }
    ContentWorld(const ContentWorld&) = delete;
    ContentWorld& operator=(const ContentWorld&) = delete;

    // Opens the document as the game does; false when it cannot be read.
    bool Open(const Document& document)
    {
        if (document.owner == nullptr)
            return OpenStage(document) != nullptr;
        Opal::ScreenWidget* owner = screens.count(document.owner) != 0 ? screens[document.owner].get() : nullptr;
        if (owner == nullptr)
            return false;
        auto library = std::make_unique<Opal::Library>(owner->GetScreenLibrary());
        if (!library->OpenRepository(document.path))
            return false;
        library->Load(true);
        windows[document.path] = std::move(library);
        return true;
    }

    // Every text object the opened documents hold.
    void Check(TextFitCheck& check, const ScreenDocuments& documents)
    {
        for (auto& [path, screen] : screens) {
            const std::string file = FileName(path);
            CheckLibrary(check, documents, *screen->GetScreenLibrary(), file);
            for (const OpalAnimation::ChildEntry& e : screen->GetChildren())
                if (e.child != nullptr)
                    check.CheckTree(e.child, file, e.child->GetName().c_str(), screen->GetScreenLibrary());
        }
        for (auto& [path, library] : windows)
            CheckLibrary(check, documents, *library, FileName(path));
        CheckLibrary(check, documents, *main, "properties/resources.xml");
    }

    static void CheckLibrary(TextFitCheck& check, const ScreenDocuments& documents, Opal::Library& library,
                             const std::string& file)
    {
        for (const KString& name : library.GetDisplayObjectExportNames())
            if (OpalAnimation::DisplayObject* object = library.GetDisplayObject(name)) {
                object->EvaluateLayout(true);
                check.CheckTree(object, documents.FileOf(name.c_str(), file), name.c_str(), &library);
            }
    }

    Opal::Library* Main() { return main.get(); }
    // The screen of an opened stage document, or none.
    Opal::ScreenWidget* Screen(const std::string& path)
    {
        const auto found = screens.find(path);
        return found != screens.end() ? found->second.get() : nullptr;
    }

    AppWithFonts app;
    bool opened = true;

private:
    void OpenLanguage()
    {
        opened = languageLibrary.OpenRepository("language/country") && opened;
        opened = languageLibrary.OpenRepository(("language/language_" + m_language).c_str()) && opened;
        opened = languageLibrary.OpenRepository(("properties/fonts_" + m_language).c_str()) && opened;
        languageLibrary.Load(true);
    }

    Opal::ScreenWidget* OpenStage(const Document& document)
    {
        auto screen = std::make_unique<Opal::ScreenWidget>();
        screen->GetScreenLibrary()->SetParent(main.get());
        screen->SetWidth(1024.0f);
        screen->SetHeight(768.0f);
        if (document.before != nullptr) {
            const std::string own = Printf(document.before, m_language.c_str());
            if (!screen->GetScreenLibrary()->OpenRepository(own.c_str()))
                (void)screen->GetScreenLibrary()->OpenRepository(Printf(document.before, "en").c_str());
        }
        if (Opal::DOMDoc::ResolveFileName(document.path).empty())
            return nullptr;
        screen->OpenFile(document.path);
        screen->GetScreenLibrary()->Load(true);
        screen->InitAll();
        screen->EvaluateLayout(true);
        Opal::ScreenWidget* raw = screen.get();
        screens[document.path] = std::move(screen);
        return raw;
    }

    std::string m_language;
    mockrender::MockRenderSystem device;
    Opal::SharedImageRepository images;
    Opal::SoundManager_NoSound sounds;
    Opal::MusicManager_NoSound music;
    testsupport::TestSoundHost host;
    std::unique_ptr<Opal::FontManager> fonts;
    Opal::Library languageLibrary;
    std::unique_ptr<Opal::Library> main;
    std::map<std::string, std::unique_ptr<Opal::ScreenWidget>> screens;
    std::map<std::string, std::unique_ptr<Opal::Library>> windows;
};

class LayoutTextFit : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::MountShippedPacks(); }
    static void TearDownTestSuite() { testsupport::UnmountShippedPacks(); }
    void SetUp() override
    {
        OpalThreads::SetAppShuttingDown(false);
        KSystem::resetMainThreadTaskPump();
        KSystem::startTaskQueues();
        KSystem::setMainThread();
    }
    void TearDown() override
    {
        KSystem::finishTaskQueues();
        KSystem::resetMainThreadTaskPump();
    }

    testsupport::LogCapture log;
    testsupport::TestLayoutServices layout;
    testsupport::TestEventRegistry events;
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

// ---- The counters: texts the code writes into the panels and windows.

// The largest count of coins and of stars a player can hold that the panels
// must show.
constexpr int kLargestTotal = 9999999;
// The six islands of the carousel.
constexpr int kIslandCount = 6;
// The largest counts a level shows: moves and targets left (a level's own
// limits are two digits; its relaxed mode, continues and the assists of a
// long-stuck player add to the moves), and coins the level paid (the
// completion reward and its finale's bonuses and moves left).
constexpr int kLargestMoves = 999;
constexpr int kLargestTarget = 999;
constexpr int kLargestLevelCoins = 99999;

// A counter the code writes: its Label (a path below the screen of the
// stage `document`, or below the object `dialog` of that screen's library),
// the picture its text must lie on (a path below the same root; an object
// without a size stands for its first Sprite) and the pictures of the
// neighbours it must not run under. `count` is written as the code writes a
// count (LabelCounter::SetCount, else "%d"), `text` as it is; a counter with
// neither was written by the screen's own start from the profile, and shows
// `shown`.
struct Counter {
    const char* document;
    const char* dialog;
    const char* label;
    const char* picture;
    std::vector<const char*> neighbours;
    int count = -1;
    std::string text;
    std::string shown;
};

std::vector<Counter> Counters()
{
    const std::string total = std::to_string(kLargestTotal);
    const std::string refill = FormatHeartsCountdown(ProfileManager::kHeartSeconds).c_str();
    std::vector<Counter> all;
    for (const char* stage : {"screens/mainmenu/layout", "screens/town/layout"}) {
        const bool menu = std::string(stage) == "screens/mainmenu/layout";
        std::vector<const char*> panels = {"StatPanels/PanelCoins/Pill", "StatPanels/PanelStars/Pill",
                                           "StatPanels/PanelIsland/Pill"};
        if (menu)
            panels.push_back("StatPanels/PanelHearts/Pill");
        const auto others = [&](const char* own) {
            std::vector<const char*> rest;
            for (const char* panel : panels)
                if (std::string(panel) != own)
                    rest.push_back(panel);
            return rest;
        };
        const char* coins = menu ? "StatPanels/PanelCoins/Count" : "StatPanels/PanelCoins/coinsCounter";
        all.push_back({stage, nullptr, coins, panels[0], others(panels[0]), -1, "", total});
        all.push_back({stage, nullptr, "StatPanels/PanelStars/Count", panels[1], others(panels[1]), -1, "", total});
        all.push_back({stage, nullptr, "StatPanels/PanelIsland/islandCounter", panels[2], others(panels[2]),
                       kIslandCount, "", ""});
        all.push_back(
            {stage, nullptr, "StatPanels/PanelIsland/islandProgress", panels[2], others(panels[2]), 100, "", "100%"});
        if (menu) {
            all.push_back({stage, nullptr, "StatPanels/PanelHearts/heartsCounter", panels[3], others(panels[3]),
                           ProfileKeys::kMaxHearts, "", ""});
            all.push_back(
                {stage, nullptr, "StatPanels/PanelHearts/heartsTimer", panels[3], others(panels[3]), -1, refill, ""});
        }
    }
    // The totals' windows of the menu's coin and star panels.
    all.push_back({"screens/mainmenu/layout", "WindowCoinsInfo", "textCoins", "Frame", {}, kLargestTotal, "", ""});
    all.push_back({"screens/mainmenu/layout", "WindowStarsInfo", "textStars", "Frame", {}, kLargestTotal, "", ""});
    // The top panel: moves (a level's limit plus what continues and bonuses
    // add), time, targets and the coins a finale pays, each in its frame.
    const char* gameplay = "screens/gameplay/layout";
    all.push_back({gameplay, nullptr, "TopPanel/TimerMoves/Moves", "TopPanel/TimerMoves", {}, kLargestMoves, "", ""});
    all.push_back({gameplay, nullptr, "TopPanel/TimerTime/Time", "TopPanel/TimerTime", {}, -1, "59:59", ""});
    all.push_back(
        {gameplay, nullptr, "TopPanel/Targets/target1/text1", "TopPanel/Targets/target1", {}, kLargestTarget, "", ""});
    all.push_back(
        {gameplay, nullptr, "TopPanel/Targets/target2/text1", "TopPanel/Targets/target2", {}, kLargestTarget, "", ""});
    all.push_back({gameplay, nullptr, "TopPanel/Targets/target2/text2", "TopPanel", {}, kLargestTarget, "", ""});
    all.push_back({gameplay, nullptr, "TopPanel/coins/text", "TopPanel/coins", {}, kLargestLevelCoins, "", ""});
    // The completed window: the level's coins and the player's totals.
    const char* completed = "WindowCompleted";
    all.push_back({gameplay, completed, "coinsNumber", "WindowPanel", {"PanelCoinsImage"}, kLargestLevelCoins, "", ""});
    all.push_back({gameplay, completed, "starsCounter", "WindowPanel", {"PanelCoinsImage"}, kLargestTotal, "", ""});
    all.push_back({gameplay, completed, "coinsCounter", "WindowPanel", {}, kLargestTotal, "", ""});
    return all;
}

// The rectangle a local one of the object covers on the screen.
Opal::RectF OnScreen(OpalAnimation::DisplayObject& object, const Opal::RectF& local)
{
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (const Opal::PointF corner :
         {Opal::PointF(local.x, local.y), Opal::PointF(local.x + local.width, local.y),
          Opal::PointF(local.x, local.y + local.height), Opal::PointF(local.x + local.width, local.y + local.height)}) {
        const Opal::PointF p = object.LocalToGlobal(corner);
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
    return {left, top, right - left, bottom - top};
}

// An object's picture on the screen: its own box, or its first Sprite's
// when it has no size.
Opal::RectF PictureOnScreen(OpalAnimation::DisplayObject& object)
{
    OpalAnimation::DisplayObject* picture = &object;
    if (object.GetWidth() <= 0.0f || object.GetHeight() <= 0.0f)
        if (OpalAnimation::DisplayObject* sprite = object.FindChildOfType("Sprite"))
            picture = sprite;
    return OnScreen(*picture, {0.0f, 0.0f, picture->GetWidth(), picture->GetHeight()});
}

// Half a pixel: where the label puts its line is rounded down to a pixel.
constexpr float kSlack = 0.5f;

bool Inside(const Opal::RectF& inner, const Opal::RectF& outer)
{
    return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
           inner.x + inner.width <= outer.x + outer.width + kSlack &&
           inner.y + inner.height <= outer.y + outer.height + kSlack;
}

bool Overlap(const Opal::RectF& a, const Opal::RectF& b)
{
    return a.x + kSlack < b.x + b.width && b.x + kSlack < a.x + a.width && a.y + kSlack < b.y + b.height &&
           b.y + kSlack < a.y + a.height;
}

std::string Show(const Opal::RectF& r)
{
    return Printf("%.0f,%.0f %.0fx%.0f", r.x, r.y, r.width, r.height);
}

// Writes the counter's largest text as the code does and keeps a line for
// each way its drawn text leaves its box or picture or runs under a
// neighbour.
void CheckCounter(OpalAnimation::DisplayObject& root, const Counter& counter, const std::string& language,
                  std::vector<std::string>& misfits)
{
    const std::string where = Printf("%s%s%s: '%s' (%s)", counter.document, counter.dialog ? "/" : "",
                                     counter.dialog ? counter.dialog : "", counter.label, language.c_str());
    auto* label = dynamic_cast<OpalAnimation::Label*>(root.FindChild(counter.label));
    OpalAnimation::DisplayObject* picture = root.FindChild(counter.picture);
    if (label == nullptr || picture == nullptr) {
        misfits.push_back(where + ": no such label or picture '" + counter.picture + "'");
        return;
    }
    if (counter.count >= 0) {
        if (auto* count = dynamic_cast<LabelCounter*>(label))
            count->SetCount(counter.count, false);
        else
            TopPanelParts::SetLabel(label, TopPanelParts::Number(counter.count));
    } else if (!counter.text.empty()) {
        TopPanelParts::SetLabel(label, counter.text);
    }
    root.EvaluateLayout(true);
    const std::string shown = label->GetText().c_str();
    const std::string expected = !counter.shown.empty() ? counter.shown
                                 : counter.count >= 0   ? std::to_string(counter.count)
                                                        : counter.text;
    if (shown != expected)
        misfits.push_back(where + ": shows '" + shown + "', not '" + expected + "'");
    const Opal::RectF text = OnScreen(*label, label->GetTextRect());
    const Opal::RectF box = OnScreen(*label, {0.0f, 0.0f, label->GetWidth(), label->GetHeight()});
    const Opal::RectF own = PictureOnScreen(*picture);
    if (!Inside(text, box))
        misfits.push_back(where + ": text " + Show(text) + " leaves its box " + Show(box));
    // Across only: a count grows sideways, and where its line sits in the
    // picture is the layout's own (a frame's line may hang below the frame's
    // edge by the room the font keeps under its digits).
    if (!Inside({text.x, own.y, text.width, own.height}, own))
        misfits.push_back(where + ": text " + Show(text) + " leaves its picture " + Show(own));
    for (const char* name : counter.neighbours) {
        OpalAnimation::DisplayObject* neighbour = root.FindChild(name);
        if (neighbour == nullptr) {
            misfits.push_back(where + ": no neighbour '" + name + "'");
            continue;
        }
        const Opal::RectF other = PictureOnScreen(*neighbour);
        // A window's picture holds its neighbours; a panel's runs under none.
        if (Overlap(text, other) || (Overlap(own, other) && !Inside(other, own)))
            misfits.push_back(where + ": text " + Show(text) + " on " + Show(own) + " runs under '" + name + "' " +
                              Show(other));
    }
}

}  // namespace

TEST_F(LayoutTextFit, EveryShippedTextFitsItsBoxInEveryShippedLanguage)
{
    const std::vector<std::string> languages = ShippedLanguages();
    ASSERT_GE(languages.size(), 2u) << "English and German at least";
    const ScreenDocuments documents;
    for (const std::string& language : languages) {
        SCOPED_TRACE(language);
        ContentWorld world(language);
        ASSERT_TRUE(world.opened) << log.text();
        for (const Document& document : kDocuments)
            EXPECT_TRUE(world.Open(document)) << document.path;
        TextFitCheck check(language);
        world.Check(check, documents);
        EXPECT_EQ(Joined(check.misfits), "");
        // Every shipped screen document with texts was measured, each of its
        // text elements (a prototype's copies count for the document that
        // places them, so the measured may be more).
        for (const auto& [file, count] : documents.textElements) {
            SCOPED_TRACE(file);
            EXPECT_GE(check.measured[file], count);
        }
    }
}

// The check finds what does not fit, with the sizes the game's font code
// gives: a label wider than its box, a text area whose second line falls
// below its box, and a hint's note that gets its text from the hint.
TEST_F(LayoutTextFit, APlantedMisfitIsReportedWithItsSizes)
{
    ContentWorld world("en");
    ASSERT_TRUE(world.opened) << log.text();
    const std::string body = "Tell your friends about the game: more hearts for everybody.";
    const std::string xml =
        "<Library><StringMap><String id='planted_note'>A note far too long for its bubble</String></StringMap>"
        "<DialogData export='Planted' size='600,400'>"
        " <Label layout='x=0;y=0;width=600;height=60' name='Fits' font='MAIN' text='Invite your friends'/>"
        " <Label layout='x=0;y=60;width=200;height=60' name='Wide' font='MAIN' text='Invite your friends'/>"
        " <Label layout='x=0;y=120;width=600;height=20' name='Low' font='SMALL' text='OK'/>"
        " <TextArea layout='x=0;y=140;width=400;height=60' name='Body' font='MAIN' text='" +
        body +
        "'/>"
        "</DialogData>"
        "<HintData export='PlantedHint' width='400' height='300' hint_text='planted_note'>"
        " <TextArea name='note' layout='x=0;y=0;width=200;height=40' font='SMALL'/>"
        "</HintData></Library>";
    const std::unique_ptr<Opal::DOMDoc> doc(
        Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), Opal::DOMDOC_XML));
    ASSERT_NE(doc, nullptr);
    Opal::Library library(world.Main());
    library.ParseDOM(doc->GetRoot().FindChild("Library"), KString(), KString());
    library.Load(true);

    TextFitCheck check("en");
    ContentWorld::CheckLibrary(check, ScreenDocuments(), library, "planted.xml");

    Opal::Font* main = world.Main()->GetFont("MAIN").Get();
    Opal::Font* small = world.Main()->GetFont("SMALL").Get();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(small, nullptr);
    const int line = main->GetLineHeight();
    const int wide = static_cast<int>(std::ceil(main->StringWidth("Invite your friends")));
    ASSERT_LE(wide, 600);
    const int bodyHeight = static_cast<int>(main->GetWrappedHeightSpaced(body.c_str(), 400.0f, 0.0f));
    ASSERT_GT(bodyHeight, 60) << "at least two lines";
    const int noteHeight =
        static_cast<int>(small->GetWrappedHeightSpaced("A note far too long for its bubble", 200.0f, 0.0f));
    const std::vector<std::string> expected = {
        Printf("planted.xml: object 'Planted/Wide': text 'Invite your friends' (en) needs %dx%d, box is 200x60", wide,
               line),
        Printf("planted.xml: object 'Planted/Low': text 'OK' (en) needs %dx%d, box is 600x20",
               static_cast<int>(std::ceil(small->StringWidth("OK"))), small->GetLineHeight()),
        Printf("planted.xml: object 'Planted/Body': text '%s' (en) needs 400x%d, box is 400x60", body.c_str(),
               bodyHeight),
        Printf("planted.xml: object 'PlantedHint/note': text 'A note far too long for its bubble' (en) needs "
               "200x%d, box is 200x40",
               noteHeight),
    };
    EXPECT_EQ(check.misfits, expected);
}

// Every counter the code writes fits its box and its panel's picture at the
// largest count a player can reach, and runs under no neighbouring panel, in
// every shipped language: the coins and stars of a profile holding 9,999,999
// of each as the screens show them when they start, and the other counters
// written as their code writes them.
TEST_F(LayoutTextFit, EveryCounterFitsItsPanelAtItsLargestInEveryShippedLanguage)
{
    testsupport::ProfileSandbox profiles;
    ASSERT_TRUE(profiles.Manager().ActivateSlot(0));
    ProfileManager::SetCoins(kLargestTotal);
    ProfileManager::SetStars(kLargestTotal);
    for (const std::string& language : ShippedLanguages()) {
        SCOPED_TRACE(language);
        ContentWorld world(language);
        ASSERT_TRUE(world.opened) << log.text();
        for (const Document& document : kDocuments)
            if (document.owner == nullptr) {
                EXPECT_TRUE(world.Open(document)) << document.path;
            }
        std::vector<std::string> misfits;
        for (const Counter& counter : Counters()) {
            Opal::ScreenWidget* screen = world.Screen(counter.document);
            ASSERT_NE(screen, nullptr) << counter.document;
            OpalAnimation::DisplayObject* root = screen;
            if (counter.dialog != nullptr)
                root = screen->GetScreenLibrary()->GetDisplayObject(counter.dialog);
            ASSERT_NE(root, nullptr) << counter.dialog;
            CheckCounter(*root, counter, language, misfits);
        }
        EXPECT_EQ(Joined(misfits), "");
    }
}
