#include "game/boardview/BoardPainter.h"

#include "game/board/BoardImageNames.h"
#include "game/board/BoardLayers.h"
#include "game/board/MatchBoard.h"
#include "game/boardview/BoardImageSource.h"
#include "game/kinds/BrickKinds.h"
#include "sources/opal/graphics/Graphics.h"
#include "engine/math/Transform.h"
#include "sources/opal/graphics/Image.h"

BoardPainter::BoardPainter(const MatchBoard& board, BoardImageSource& images) : m_board(board), m_images(images)
{
    const int type = board.GetGridType();
    m_cells.resize(size_t(board.GetColumns()) * size_t(board.GetRows()));
    for (CellPictures& p : m_cells)
        p.box1 = BrickOverlayImageName(BrickFlag::Box1, type, 0);
}

Opal::Image* BoardPainter::Get(const std::string& name)
{
    return name.empty() ? nullptr : m_images.GetImage(name);
}

bool BoardPainter::Covered(int column, int row) const
{
    return m_board.GetGroundLevel(column, row, true) >= 1;
}

void BoardPainter::Draw(Opal::Graphics& g)
{
    DrawTiles(g);
    DrawPortals(g);
    if (m_callback)
        m_callback(g, 1);
    DrawBricks(g, 1);
    DrawGrounds(g);
    DrawWalls(g);
    DrawMarks(g);
    DrawSelection(g);
    DrawBricks(g, 0);
    if (m_callback)
        m_callback(g, 10);
}

void BoardPainter::DrawTiles(Opal::Graphics& g)
{
    const int type = m_board.GetGridType();
    for (int r = 0; r < m_board.GetRows(); ++r) {
        for (int c = 0; c < m_board.GetColumns(); ++c) {
            const int level = m_board.GetBoardCell(c, r).cell.GetLevel();
            if (level < 1 || Covered(c, r))
                continue;
            const Opal::Vector2 p = m_board.GetCellCenter(c, r);
            if (Opal::Image* tile = Get(CellImageName(type, 1)))
                g.DrawImage(tile, p.x, p.y, true);
            if (level >= 2) {
                if (Opal::Image* puzzle = Get(CellImageName(type, level)))
                    g.DrawImage(puzzle, p.x, p.y, true);
            }
        }
    }
}

void BoardPainter::DrawPortals(Opal::Graphics& g)
{
    for (int r = 0; r < m_board.GetRows(); ++r) {
        for (int c = 0; c < m_board.GetColumns(); ++c) {
            const MatchCell& cell = m_board.GetBoardCell(c, r).cell;
            if (cell.GetLevel() < 1)
                continue;
            Opal::Image* portal = Get("BOARD_TELEPORT");
            const Opal::Vector2 p = m_board.GetCellCenter(c, r);
            if (portal && cell.GetTeleportIn() > 0)
                g.DrawImage(portal, p.x, p.y + 25.0f, true);
            if (portal && cell.GetTeleportOut() >= 1)
                g.DrawImageScaled(portal, p.x, p.y - 25.0f, 1.0f, -1.0f, true);
        }
    }
}

void BoardPainter::DrawBricks(Opal::Graphics& g, int layer)
{
    const int type = m_board.GetGridType();
    for (int r = 0; r < m_board.GetRows(); ++r) {
        for (int c = 0; c < m_board.GetColumns(); ++c) {
            if (m_board.GetBoardCell(c, r).cell.GetLevel() < 1 || Covered(c, r))
                continue;
            const MatchBrick& b = m_board.GetBrick(c, r);
            const BrickDrawState d = b.GetDrawState();
            if (!d.visible)
                continue;
            const int32_t flags = b.GetFlags();
            std::vector<std::string> names;
            if (layer == 1) {
                const int locker = GetLockerLevel(flags);
                const int box = GetBoxLevel(flags);
                if (locker > 0) {
                    names.push_back(
                        BrickOverlayImageName(locker == 2 ? BrickFlag::Locker2 : BrickFlag::Locker1, type, 0));
                } else if (box > 0) {
                    names.push_back(m_cells[size_t(r) * size_t(m_board.GetColumns()) + size_t(c)].box1);
                    if (box >= 2)
                        names.push_back(BrickOverlayImageName(BrickFlag::Box1 << (box - 1), type, 0));
                    else if (flags & BrickFlag::Bonus)
                        names.push_back(BrickOverlayImageName(BrickFlag::Bonus, type, 0));
                }
            } else {
                if ((flags & (BrickFlag::Boxes | BrickFlag::Lockers)) || b.GetKind(true) == 0)
                    continue;
                if (GetFrozenLevel(flags) == 1)
                    names.push_back(BrickOverlayImageName(BrickFlag::Ice1, type, 1));
                names.push_back(b.GetSack() ? SackImageName(b.GetSack()) : BrickImageName(b.GetKind(true)));
                if (flags & BrickFlag::Chain2)
                    names.push_back(BrickOverlayImageName(BrickFlag::Chain2, type, 0));
                if (flags & BrickFlag::Chain1)
                    names.push_back(BrickOverlayImageName(BrickFlag::Chain1, type, 0));
                if (flags & BrickFlag::Ice2)
                    names.push_back(BrickOverlayImageName(BrickFlag::Ice2, type, 0));
                else if (flags & BrickFlag::Ice1)
                    names.push_back(BrickOverlayImageName(BrickFlag::Ice1, type, 0));
            }
            if (names.empty())
                continue;
            g.PushState();
            Opal::Color colour = g.color;
            colour.a *= d.alpha;
            g.SetColor(colour);
            for (const std::string& name : names) {
                if (Opal::Image* image = Get(name))
                    g.DrawImageScaled(image, d.position.x, d.position.y, d.scaleX, d.scaleY, true);
            }
            g.PopState();
        }
    }
}

void BoardPainter::DrawGrounds(Opal::Graphics& g)
{
    const int type = m_board.GetGridType();
    for (int pass = 0; pass <= 2; ++pass) {
        for (int r = 0; r < m_board.GetRows(); ++r) {
            for (int c = 0; c < m_board.GetColumns(); ++c) {
                const MatchGround& ground = m_board.GetBoardCell(c, r).ground;
                const int level = ground.GetLevel(true);
                if (level == 0)
                    continue;
                const Opal::Vector2 p = m_board.GetCellCenter(c, r);
                const Opal::Vector2 origin = m_board.GetCellOrigin(c, r);
                const bool lava = ground.GetFlags() & GroundFlag::Lava;
                if (pass == 0 && !lava) {
                    if (Opal::Image* base = Get(GroundImageName(type, level >= 4 ? 7 : 0, 0)))
                        g.DrawImage(base, p.x, p.y, true);
                }
                if (pass == 2 && lava) {
                    if (Opal::Image* image = Get(GroundImageName(type, 1, 0)))
                        g.DrawImage(image, p.x, p.y, true);
                }
                for (int slot : GetGroundEdgeSlots(m_board, c, r, pass)) {
                    Opal::Image* edge = Get(GroundImageName(type, slot, 0));
                    if (!edge)
                        continue;
                    if (slot == 12 || slot == 15) {
                        // Side edges hang from the cell's top corner.
                        const float x =
                            slot == 15 ? origin.x
                                       : origin.x + float(m_board.GetGrid()->GetCellWidth()) - float(edge->GetWidth());
                        g.DrawImage(edge, x, origin.y, false);
                    } else {
                        const float y = slot <= 11 ? origin.y : origin.y + float(m_board.GetGrid()->GetCellHeight());
                        g.DrawImage(edge, p.x, y, true);
                    }
                }
            }
        }
    }
}

void BoardPainter::DrawWalls(Opal::Graphics& g)
{
    const int type = m_board.GetGridType();
    for (int r = 0; r < m_board.GetRows(); ++r) {
        for (int c = 0; c < m_board.GetColumns(); ++c) {
            if (Covered(c, r) || m_board.HasLocker(c, r))
                continue;
            for (const WallPlacement& w : GetWallPlacements(m_board, c, r)) {
                Opal::Image* image = Get(WallImageName(type, w.wallType));
                if (!image)
                    continue;
                Opal::Transform t;
                t.RotateRadFast(w.angle);
                g.DrawImageTransformed(image, t, w.position.x, w.position.y, true);
            }
        }
    }
}

void BoardPainter::DrawMarks(Opal::Graphics& g)
{
    const int type = m_board.GetGridType();
    for (int r = 0; r < m_board.GetRows(); ++r) {
        for (int c = 0; c < m_board.GetColumns(); ++c) {
            const MatchCell& cell = m_board.GetBoardCell(c, r).cell;
            if (cell.GetLevel() < 1 || !(cell.GetFlags() & CellFlag::Highlight))
                continue;
            const Opal::Vector2 p = m_board.GetCellCenter(c, r);
            if (Opal::Image* mark = Get(CellHighlightImageName(type, 1)))
                g.DrawImage(mark, p.x, p.y, true);
        }
    }
}

void BoardPainter::DrawSelection(Opal::Graphics& g)
{
    int c = 0;
    int r = 0;
    if (!m_board.IsSelectionShown() || !m_board.GetSelected(c, r) || !m_board.IsInside(c, r))
        return;
    const Opal::Vector2 p = m_board.GetCellCenter(c, r);
    if (Opal::Image* selector = Get(CellSelectorImageName(m_board.GetGridType())))
        g.DrawImage(selector, p.x, p.y, true);
}
