#pragma once

// Draws a board through the drawing context, in passes over all cells in
// row-major order: cell tiles, portals, the draw callback's layer 1, brick
// overlays (lockers, boxes), grounds with their edges, walls, cell marks, the
// selection, brick bodies (with chains and ice), then the callback's layer
// 10. Cells under blocking ground show neither tile nor brick. A held brick
// is drawn by the effect that holds it, not here.
//
// Picture names come from the board image names; a picture that needs a
// random variant draws it once per cell at construction.

#include <functional>
#include <string>
#include <vector>

class BoardImageSource;
class MatchBoard;

namespace Opal {
class Graphics;
class Image;
}  // namespace Opal

class BoardPainter {
public:
    // (graphics, layer code 1 or 10).
    using DrawCallback = std::function<void(Opal::Graphics&, int)>;

    // Both borrowed; the board must be set up.
    BoardPainter(const MatchBoard& board, BoardImageSource& images);
    void SetDrawCallback(DrawCallback cb) { m_callback = std::move(cb); }
    void Draw(Opal::Graphics& g);

private:
    struct CellPictures {
        std::string box1;
        int gold = 1;
    };
    Opal::Image* Get(const std::string& name);
    void DrawTiles(Opal::Graphics& g);
    void DrawPortals(Opal::Graphics& g);
    void DrawBricks(Opal::Graphics& g, int layer);
    void DrawGrounds(Opal::Graphics& g);
    void DrawWalls(Opal::Graphics& g);
    void DrawMarks(Opal::Graphics& g);
    void DrawSelection(Opal::Graphics& g);
    bool Covered(int column, int row) const;

    const MatchBoard& m_board;
    BoardImageSource& m_images;
    DrawCallback m_callback;
    std::vector<CellPictures> m_cells;
};
