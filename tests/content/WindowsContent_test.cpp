// The level windows' guide is in the content: every level dialog holds a
// "Shaman" with a pose, and the main library reaches the skeletal movie
// "ShamanMan" those guides clone, with its atlas, page and skeleton and a
// "start_" and "stop_" scene for every pose.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "game/controls/Shaman.h"
#include "sources/opal/document/DOM.h"

namespace {

// Content documents are read straight from the source tree and checked against each other in one
// pass. The test first maps each dialog to its guide's pose, then looks for the import in the main
// library, and last walks the skeletal library, where the collected poses decide which scenes must
// exist. The dialogs therefore have to be read before the movie is examined.
const std::filesystem::path kContent = std::filesystem::path(VELTRA_SOURCE_DIR) / "content";

// The caller owns the parsed document. A file that cannot be opened yields zero bytes for the
// parser rather than an error here, so callers check the result for null before walking it.
std::unique_ptr<Opal::DOMDoc> Read(const std::string& file)
{
    std::ifstream in(kContent / file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    return std::unique_ptr<Opal::DOMDoc>(
        Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), Opal::DOMDOC_XML));
}

// Every element below a node, depth first.
void Walk(const Opal::DOMNodeIterator& node, const std::function<void(const Opal::DOMNodeIterator&)>& visit)
{
    // The starting node itself is not visited, only what lies below it; a parent comes before its
    // children.
    for (const Opal::DOMNodeIterator& it : Opal::Children(node)) {
        if (it.GetType() != Opal::DOMNODE_ELEMENT)
            continue;
        visit(it);
        Walk(it, visit);
    }
}

// A missing attribute and an empty one both come back as an empty string.
std::string Attribute(const Opal::DOMNodeIterator& e, const char* name)
{
    const Opal::DOMAttributeIterator a = e.FindAttribute(name);
    return a.IsPresent() ? std::string(a.GetString().c_str()) : std::string();
}

}  // namespace

TEST(WindowsContent, EveryLevelDialogsGuideFindsItsMovieAndScenesInTheMainLibrary)
{
    // The dialogs and their guides' poses.
    std::map<std::string, std::string> guides;
    const std::unique_ptr<Opal::DOMDoc> windows = Read("screens/windows/level_windows.xml");
    ASSERT_NE(windows, nullptr);
    Walk(windows->GetRoot(), [&](const Opal::DOMNodeIterator& dialog) {
        if (std::string(dialog.GetName().c_str()) != "DialogData")
            return;
        Walk(dialog, [&](const Opal::DOMNodeIterator& e) {
            // Keyed by the dialog's export name, so a second guide in the same dialog would
            // replace the first one's pose.
            if (std::string(e.GetName().c_str()) == "Shaman")
                guides[Attribute(dialog, "export")] = Attribute(e, "pose");
        });
    });
    for (const char* dialog : {"WindowStart", "WindowCompleted", "WindowFailed", "WindowFailedBonus"})
        EXPECT_EQ(guides.count(dialog), 1u) << dialog << " holds a guide";

    const std::unique_ptr<Opal::DOMDoc> main = Read("properties/resources.xml");
    ASSERT_NE(main, nullptr);
    bool imported = false;
    Walk(main->GetRoot(), [&](const Opal::DOMNodeIterator& e) {
        // Once true it stays true, whichever element carries the path.
        imported = imported || Attribute(e, "path") == "skeletal/library.xml";
    });
    EXPECT_TRUE(imported) << "the main library imports the skeletal movies";

    const std::unique_ptr<Opal::DOMDoc> skeletal = Read("skeletal/library.xml");
    ASSERT_NE(skeletal, nullptr);
    int movies = 0;
    Walk(skeletal->GetRoot(), [&](const Opal::DOMNodeIterator& movie) {
        if (Attribute(movie, "export") != Shaman::kMovieName)
            return;
        ++movies;
        EXPECT_EQ(std::string(movie.GetName().c_str()), "SpineMovie");
        // "~/" is the library's own folder; the skeleton is named without
        // its extension.
        const std::string atlas = Attribute(movie, "atlas");
        // Checked before the cut below, since substr(2) throws on a string shorter than two
        // characters. A failed ASSERT in this lambda ends only this visit, not the test.
        ASSERT_EQ(atlas.rfind("~/", 0), 0u);
        std::ifstream pages(kContent / "skeletal" / atlas.substr(2));
        ASSERT_TRUE(pages.good()) << atlas;
        int pageCount = 0;
        for (std::string line; std::getline(pages, line);)
            if (line.rfind("page ", 0) == 0) {
                ++pageCount;
                // The file name follows the five characters of "page ": "page a.png" looks for
                // "a.png".
                EXPECT_TRUE(std::filesystem::exists(kContent / "skeletal" / line.substr(5))) << line;
            }
        EXPECT_EQ(pageCount, 1);
        const std::string anim = Attribute(movie, "anim");
        ASSERT_EQ(anim.rfind("~/", 0), 0u);
        EXPECT_TRUE(std::filesystem::exists(kContent / "skeletal" / (anim.substr(2) + ".json")));
        std::set<std::string> scenes;
        Walk(movie, [&](const Opal::DOMNodeIterator& chain) {
            if (std::string(chain.GetName().c_str()) == "Chain")
                scenes.insert(Attribute(chain, "name"));
        });
        // A pose "idle" needs both "start_idle" and "stop_idle" among the chains.
        for (const auto& [dialog, pose] : guides)
            for (const char* prefix : {"start_", "stop_"})
                EXPECT_EQ(scenes.count(prefix + pose), 1u) << dialog << ": " << prefix << pose;
    });
    // Without a matching movie none of the checks in the visit would run, so the count must be
    // tested too.
    EXPECT_EQ(movies, 1);
}
