#pragma once

// Draws a board through the drawing context: first the board's shape (the
// translucent fill of its holes, then the shadow band along every border),
// then in passes over all cells in row-major order: cell tiles (with the
// puzzled tiles' shimmer, the hit flash and the faller-exit marks), portals,
// the draw callback's layer 1, brick overlays (lockers, boxes), grounds with
// their details, gold, glints, cracks and edges, walls, cell marks, the
// conveyor arrows, the selection, brick bodies (with chains and ice), then
// the callback's layer 10. Cells under blocking ground show neither tile nor
// brick. A held brick is drawn by the effect that holds it, not here.
//
// Every picture is looked up once, when the painter is made (a new painter
// comes with each level); random variants and the per-cell random looks
// (portal phase, ground detail, glint speed, crack angle) are drawn then
// from the application's generator. Times come from the board's objects.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/math/Vector.h"
#include "game/board/BrickPainter.h"
#include "game/board/MatchBoard.h"
#include "game/outline/BoardOutline.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/PreparedQueue.h"

class BoardImageSource;
class MatchBoard;
struct BoardCell;
class MatchBrick;
class PathArrows;

namespace Opal {
class Image;
}  // namespace Opal

class BoardPainter : public BrickPainter {
public:
    // (graphics, layer code 1 or 10).
    using DrawCallback = std::function<void(Opal::Graphics&, int)>;

    // Both borrowed; the board must be set up.
    BoardPainter(const MatchBoard& board, BoardImageSource& images);
    void SetDrawCallback(DrawCallback cb) { m_callback = std::move(cb); }
    // Takes the hole fill and the shadow band ("BOARD_SHADOW") of the board's
    // outline; without one no shape is drawn.
    void SetOutline(const BoardOutline& outline);
    // Borrowed; the arrows drawn in the mark pass.
    void SetPaths(const std::vector<PathArrows>* paths) { m_paths = paths; }
    void Draw(Opal::Graphics& g);
    // What a cell's tiles cover when drawn, in board pixels: the tile
    // pictures drawn centred on it, or the cell's outline without any. A
    // board's drawn extent is made of these.
    Opal::RectF GetCellDrawnRect(int column, int row) const;

    // The brick's overlay (layer 1), body (layer 0) or both (negative) at a
    // given place, angle and scale: what the board draws at the brick's own
    // place and what effects use to show a brick they hold.
    void DrawBrick(Opal::Graphics& g, const MatchBrick& brick, Opal::Vector2 position, float angle, float scaleX,
                   float scaleY, int layer, Opal::Image* box1 = nullptr) const
    {
        DrawBrickWith(g, brick, position, angle, scaleX, scaleY, layer, box1, nullptr);
    }
    // BrickPainter: DrawBrick for an effect that holds the brick.
    void PaintBrick(Opal::Graphics& g, const MatchBrick& brick, Opal::Vector2 position, float angle, float scaleX,
                    float scaleY, int layer) const override;

private:
    // Pictures and random looks of one cell, fixed at construction.
    struct CellLook {
        // The cell's centre on the board, asked of the grid once: a board
        // keeps its grid while its painter lives.
        Opal::Vector2 centre;
        Opal::Image* box1 = nullptr;
        Opal::Image* lava = nullptr;
        Opal::Image* fire = nullptr;
        Opal::Image* gold = nullptr;
        Opal::Image* glint = nullptr;
        Opal::Image* stonesA = nullptr;
        Opal::Image* stonesB = nullptr;
        Opal::Image* detail = nullptr;
        float portalPhase = 0.0f;
        float detailAngle = 0.0f;
        Opal::Vector2 detailOffset;
        float groundClock = 0.0f;
        float glintSpeed = 3.0f;
        float crackAngle = 0.0f;
    };
    // Pictures shared by every cell.
    struct Pictures {
        std::array<Opal::Image*, 5> tile{};
        Opal::Image* highlight = nullptr;
        Opal::Image* hit = nullptr;
        Opal::Image* selector = nullptr;
        Opal::Image* fallerMark = nullptr;
        Opal::Image* teleport = nullptr;
        Opal::Image* shadow = nullptr;
        std::array<Opal::Image*, 52> brick{};
        std::array<Opal::Image*, 52> buried{};
        std::array<Opal::Image*, 10> sack{};
        std::array<Opal::Image*, 9> butterflyBody{};
        std::array<Opal::Image*, 9> butterflyWing{};
        std::array<Opal::Image*, 9> butterflyShadow{};
        Opal::Image* locker1 = nullptr;
        Opal::Image* locker2 = nullptr;
        std::array<Opal::Image*, 5> boxTop{};
        Opal::Image* bow = nullptr;
        Opal::Image* chain1 = nullptr;
        Opal::Image* chain2 = nullptr;
        Opal::Image* ice1 = nullptr;
        Opal::Image* ice2 = nullptr;
        Opal::Image* iceBacking = nullptr;
        std::array<Opal::Image*, 16> ground{};
        Opal::Image* crack = nullptr;
        Opal::Image* crackMarked = nullptr;
        std::array<Opal::Image*, 3> wall{};
        Opal::Image* arrow = nullptr;
    };

    // The brick pictures' quads for one pass over the board, each worked
    // out when a brick first shows it, so that the bricks at rest draw
    // without working out their picture's quad again (kept by the painter
    // and marked unready at each pass's start, not made per pass). The
    // bodies drawn from them wait in a queue and go into the batch
    // together; anything else the pass draws flushes the queue first.
    struct PreparedBricks {
        std::array<Opal::PreparedImage, 52> images;
        std::array<bool, 52> ready{};
        Opal::PreparedQueue queue;
    };

    // Which of the board's sparse layers have anything to draw this frame.
    struct LayerSurvey {
        bool grounds = false;
        bool portals = false;
        bool walls = false;
        bool marks = false;
        bool overlays = false;  // boxes and lockers over bricks

        void Add(const BoardCell& cell);
    };

    Opal::Image* Get(const std::string& name);
    void LoadPictures();
    void MakeCellLooks();
    void DrawShape(Opal::Graphics& g);
    // Draws the cells' tiles and tells which sparse layers have anything.
    LayerSurvey DrawTiles(Opal::Graphics& g);
    // Flushes the tiles' queue first when a flash draws.
    void DrawCellFlashes(Opal::Graphics& g, int column, int row, Opal::Vector2 p, Opal::PreparedQueue& tiles);
    void DrawFallerMarks(Opal::Graphics& g, float clock, Opal::Vector2 p);
    void DrawPortals(Opal::Graphics& g);
    void DrawBricks(Opal::Graphics& g, int layer);
    // DrawBrick, with the pass's prepared brick pictures when there is one.
    void DrawBrickWith(Opal::Graphics& g, const MatchBrick& brick, Opal::Vector2 position, float angle, float scaleX,
                       float scaleY, int layer, Opal::Image* box1, PreparedBricks* prepared) const;
    void DrawBrickBody(Opal::Graphics& g, const MatchBrick& brick, Opal::Vector2 position, const Opal::Transform& local,
                       const Opal::Transform& placing, Opal::Vector2 displacement, PreparedBricks* prepared) const;
    void DrawGrounds(Opal::Graphics& g);
    void DrawGroundBase(Opal::Graphics& g, int column, int row, const CellLook& look);
    void DrawGroundEdges(Opal::Graphics& g, int column, int row, int pass);
    void DrawCrack(Opal::Graphics& g, int column, int row, const CellLook& look);
    void DrawWalls(Opal::Graphics& g);
    void DrawMarks(Opal::Graphics& g);
    void DrawArrows(Opal::Graphics& g);
    void DrawSelection(Opal::Graphics& g);
    // Blocking ground hides a cell's tile, brick and walls.
    static bool Covered(const BoardCell& cell) { return cell.ground.GetLevel(true) >= 1; }
    const CellLook& Look(int column, int row) const
    {
        return m_cells[size_t(row) * size_t(m_columns) + size_t(column)];
    }

    const MatchBoard& m_board;
    BoardImageSource& m_images;
    int m_columns = 0;
    int m_gridType = 1;
    DrawCallback m_callback;
    Pictures m_pictures;
    std::vector<CellLook> m_cells;
    const std::vector<PathArrows>* m_paths = nullptr;
    std::vector<Opal::ImageVertex> m_fill;
    std::vector<Opal::ImageVertex> m_band;
    PreparedBricks m_prepared;
};
