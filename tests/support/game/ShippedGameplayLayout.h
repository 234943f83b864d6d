#pragma once

// The gameplay scene (GameplayScene.h) with parts of the shipped gameplay
// layout (content/screens/gameplay/layout.xml) in its small layout: the
// shipped board object in place of the scene's, the shipped objects kept only
// with cheat keys ("_debug_"), and the shipped board pictures
// (board.xml with its page) in the screen's library. Elements are copied as
// the shipped file writes them, so a change there is what the scene shows.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sources/opal/library/store/SharedImageRepository.h"
#include "tests/support/game/GameplayScene.h"

namespace testsupport {

inline std::string ShippedGameplayFolder()
{
    return std::string(VELTRA_SOURCE_DIR) + "/content/screens/gameplay/";
}

inline std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The whole element whose start tag begins at `at` (a '<'), with everything
// nested in it; "" when the document ends first. Comments are skipped.
inline std::string XmlElementAt(const std::string& xml, std::size_t at)
{
    int depth = 0;
    std::size_t pos = at;
    while (pos < xml.size() && xml[pos] == '<') {
        std::size_t end = 0;
        if (xml.compare(pos, 4, "<!--") == 0) {
            end = xml.find("-->", pos);
            end = end == std::string::npos ? end : end + 2;
        } else {
            end = xml.find('>', pos);
            if (end == std::string::npos)
                return {};
            if (xml[pos + 1] == '/')
                --depth;
            else if (xml[end - 1] != '/')
                ++depth;
        }
        if (end == std::string::npos)
            return {};
        if (depth == 0)
            return xml.substr(at, end + 1 - at);
        pos = xml.find('<', end);
    }
    return {};
}

// Every outermost element whose start tag holds `text`, in document order.
inline std::vector<std::string> XmlElementsHolding(const std::string& xml, const std::string& text)
{
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t hit = xml.find(text, from); hit != std::string::npos; hit = xml.find(text, from)) {
        const std::size_t start = xml.rfind('<', hit);
        if (start == std::string::npos)
            break;
        const std::string element = XmlElementAt(xml, start);
        if (element.empty())
            break;
        out.push_back(element);
        from = start + element.size();
    }
    return out;
}

// The scene's layout with the shipped parts named above; "" when the shipped
// layout has no board object.
inline std::string ShippedGameplayTestLayout()
{
    const std::string shipped = ReadTextFile(ShippedGameplayFolder() + "layout.xml");
    const std::vector<std::string> board = XmlElementsHolding(shipped, "<GameMatchObject ");
    if (board.size() != 1)
        return {};
    std::string layout = kGameplayTestLayout;
    const std::string sceneBoard = R"(<GameMatchObject name="GameMatchObject" x="100" y="100"/>)";
    layout.replace(layout.find(sceneBoard), sceneBoard.size(), board.front());
    layout.insert(layout.find("<Library>") + 9, "\n    <Import path=\"~/board.xml\"/>");
    std::string debug;
    for (const std::string& element : XmlElementsHolding(shipped, "tags=\"_debug_\""))
        debug += "  " + element + "\n";
    layout.insert(layout.rfind("</Stage>"), debug);
    return layout;
}

// The table of loaded images that libraries enter their pictures in, which
// the scene's application has none of: one for as long as this lives (made
// before the scene, so that it outlives the scene's libraries).
class SharedImagesForScene {
public:
    SharedImagesForScene() { Opal::SetSharedImageRepository(&images); }
    ~SharedImagesForScene() { Opal::SetSharedImageRepository(nullptr); }
    SharedImagesForScene(const SharedImagesForScene&) = delete;
    SharedImagesForScene& operator=(const SharedImagesForScene&) = delete;

    Opal::SharedImageRepository images;
};

// Puts that layout and the shipped board pictures into the scene's game
// folder, for the next entry of the screen; false when the shipped files
// are missing. The pictures load only with SharedImagesForScene.
inline bool UseShippedGameplayLayout(GameplayScene& scene)
{
    const std::string layout = ShippedGameplayTestLayout();
    if (layout.empty())
        return false;
    const std::filesystem::path folder = scene.temp / "game/screens/gameplay";
    std::ofstream(folder / "layout.xml") << layout;
    std::error_code error;
    for (const char* file : {"board.xml", "board.png"})
        if (!std::filesystem::copy_file(ShippedGameplayFolder() + file, folder / file,
                                        std::filesystem::copy_options::overwrite_existing, error))
            return false;
    return true;
}

}  // namespace testsupport
