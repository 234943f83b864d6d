// Every shipped level's board lies inside the play area the shipped gameplay
// layout gives it (right of the bonus panel, below the top panel: x from 130,
// 886 wide; y from 112, 648 high), centred in it, at the layout's scale 0.95
// where it fits and smaller where it does not. Each level of content/levels
// starts in the gameplay screen with the shipped board object and board
// pictures (ShippedGameplayLayout.h); every open cell is drawn as its tile
// pictures centred on the cell (the plain tile, and the puzzled one on top),
// whose sizes the shipped board.xml gives, at the place and scale the
// screen gives the board. Hexagonal pictures are wider or taller than a
// row's or column's step, and the offset rows and columns reach half a cell
// further: a board placed by its grid's steps alone runs off the area.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "engine/files/KPathRules.h"
#include "game/board/BoardImageNames.h"
#include "game/level/LevelFile.h"
#include "game/matchview/GameMatchView.h"
#include "tests/support/game/GameplayScene.h"
#include "tests/support/game/ShippedGameplayLayout.h"
#include "tests/support/game/ShippedLevels.h"

namespace {

constexpr float kAreaLeft = 130.0f;
constexpr float kAreaTop = 112.0f;
constexpr float kAreaWidth = 886.0f;
constexpr float kAreaHeight = 648.0f;
constexpr float kLayoutScale = 0.95f;
// Screen pixels of rounding allowed on every measure.
constexpr float kSlack = 0.5f;

struct Size {
    float width = 0.0f;
    float height = 0.0f;
};

// The size of every picture of the shipped board.xml, by its name (the
// frames' source rectangles).
std::map<std::string, Size> ShippedBoardPictures()
{
    std::map<std::string, Size> sizes;
    const std::string xml = testsupport::ReadTextFile(testsupport::ShippedGameplayFolder() + "board.xml");
    for (const std::string& frame : testsupport::XmlElementsHolding(xml, "<ImageFrame ")) {
        const std::size_t rect = frame.find("source_rect=\"");
        const std::size_t name = frame.find("export=\"");
        int x = 0, y = 0, w = 0, h = 0;
        if (rect == std::string::npos || name == std::string::npos ||
            std::sscanf(frame.c_str() + rect + 13, "%d , %d , %d , %d", &x, &y, &w, &h) != 4)
            continue;
        const std::size_t start = name + 8;
        sizes[frame.substr(start, frame.find('"', start) - start)] = {float(w), float(h)};
    }
    return sizes;
}

struct Box {
    float left = 1e9f;
    float top = 1e9f;
    float right = -1e9f;
    float bottom = -1e9f;

    void Add(float x, float y)
    {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

class BoardPlacement : public testing::TestWithParam<int> {};

}  // namespace

TEST_P(BoardPlacement, EveryCellIsDrawnInsideThePlayAreaCentredAtTheLayoutsScale)
{
    const int level = GetParam();
    LevelMap map;
    LevelInfo info;
    KPathRules::setGameFolder((std::string(VELTRA_SOURCE_DIR) + "/content").c_str());
    const bool read = LevelFile::Read(&map, info, level, "");
    KPathRules::setGameFolder("");
    ASSERT_TRUE(read) << level;

    testsupport::SharedImagesForScene images;
    testsupport::GameplayScene scene;
    ASSERT_TRUE(scene.HasProfile());
    ASSERT_TRUE(testsupport::UseShippedGameplayLayout(scene));
    ASSERT_TRUE(LevelFile::Write(map, info, level, ""));
    ASSERT_TRUE(scene.Enter(level));
    scene.Steps(2);
    auto* view = dynamic_cast<GameMatchView*>(scene.screen->FindChild(GameMatchView::kName));
    ASSERT_NE(view, nullptr);
    const MatchBoard& board = view->GetMatch().GetBoard();
    ASSERT_NE(board.GetGrid(), nullptr);

    const std::map<std::string, Size> pictures = ShippedBoardPictures();
    const Opal::PointF origin = view->LocalToGlobal(Opal::PointF(0.0f, 0.0f));
    const Opal::PointF unit = view->LocalToGlobal(Opal::PointF(1.0f, 1.0f));
    const float scale = unit.x - origin.x;
    EXPECT_FLOAT_EQ(unit.y - origin.y, scale);

    // Every open cell's tiles on the screen, and all of them together in the
    // board's own pixels.
    Box drawn;
    Box own;
    int cells = 0;
    for (int r = 0; r < board.GetRows(); ++r) {
        for (int c = 0; c < board.GetColumns(); ++c) {
            if (!board.IsOpenCell(c, r, true))
                continue;
            ++cells;
            const int cellLevel = board.GetBoardCell(c, r).cell.GetLevel();
            for (int tile : {1, cellLevel}) {
                const std::string name = CellImageName(board.GetGridType(), tile);
                if (name.empty())
                    continue;
                const auto picture = pictures.find(name);
                ASSERT_NE(picture, pictures.end()) << name << " is not in board.xml";
                const Opal::Vector2 centre = board.GetCellCenter(c, r);
                const float left = centre.x - std::floor(picture->second.width * 0.5f);
                const float top = centre.y - std::floor(picture->second.height * 0.5f);
                Box shown;
                for (const Opal::PointF corner :
                     {Opal::PointF(left, top),
                      Opal::PointF(left + picture->second.width, top + picture->second.height)}) {
                    const Opal::PointF p = view->LocalToGlobal(corner);
                    shown.Add(p.x, p.y);
                    own.Add(corner.x, corner.y);
                }
                drawn.Add(shown.left, shown.top);
                drawn.Add(shown.right, shown.bottom);
                EXPECT_TRUE(shown.left >= kAreaLeft - kSlack && shown.right <= kAreaLeft + kAreaWidth + kSlack &&
                            shown.top >= kAreaTop - kSlack && shown.bottom <= kAreaTop + kAreaHeight + kSlack)
                    << "cell " << c << "," << r << " (" << name << ") drawn over x " << shown.left << ".."
                    << shown.right << ", y " << shown.top << ".." << shown.bottom;
            }
        }
    }
    ASSERT_GT(cells, 0);
    std::printf("level %d (grid %d): scale %.4f, cells drawn over x %.1f..%.1f, y %.1f..%.1f\n", level,
                board.GetGridType(), scale, drawn.left, drawn.right, drawn.top, drawn.bottom);

    EXPECT_NEAR((drawn.left + drawn.right) * 0.5f, kAreaLeft + kAreaWidth * 0.5f, kSlack) << "centred across";
    EXPECT_NEAR((drawn.top + drawn.bottom) * 0.5f, kAreaTop + kAreaHeight * 0.5f, kSlack) << "centred down";
    const float fits =
        std::min({kLayoutScale, kAreaWidth / (own.right - own.left), kAreaHeight / (own.bottom - own.top)});
    EXPECT_NEAR(scale, fits, 1e-3f) << "the layout's scale, or the largest that fits";
}

INSTANTIATE_TEST_SUITE_P(Shipped, BoardPlacement, testing::ValuesIn(testsupport::ListShippedLevels()),
                         [](const testing::TestParamInfo<int>& p) {
                             char name[16];
                             std::snprintf(name, sizeof(name), "Level%04d", p.param);
                             return std::string(name);
                         });
