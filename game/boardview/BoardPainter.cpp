/*
 * Draws a match board in layered passes from pictures and random looks that are fixed at
 * construction. The constructor fills the shared pictures and then one look per cell; SetOutline
 * adds the shape's triangles, and SetPaths and SetDrawCallback add optional drawing. Draw then
 * runs the passes from back to front, reading levels, flags and animation times from the board
 * each frame. The tile pass also surveys the cells, and its result decides which of the sparser
 * passes run. Passes that change the context's colour or mode put it back before they return.
 */
#include "game/boardview/BoardPainter.h"

#include <algorithm>
#include <cmath>

#include "engine/math/FastMath.h"
#include "engine/math/Transform.h"
#include "game/board/BoardImageNames.h"
#include "game/board/BoardLayers.h"
#include "game/board/MatchBoard.h"
#include "game/board/PathArrows.h"
#include "game/boardview/BoardImageSource.h"
#include "game/grid/Grid.h"
#include "game/kinds/BrickKinds.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/shell/AppRandom.h"

namespace {

constexpr float kPi = FastMathConstants::kPi;
constexpr float kTwoPi = FastMathConstants::kTwoPi;
// Additive drawing (source alpha, one) of the drawing context.
constexpr int kAdditive = 1;

}  // namespace

// LoadPictures must come first, because MakeCellLooks measures the earth picture it stores. Both
// use the grid type, which the initialiser list has already set.
BoardPainter::BoardPainter(const MatchBoard& board, BoardImageSource& images)
    : m_board(board), m_images(images), m_columns(board.GetColumns()), m_gridType(board.GetGridType())
{
    LoadPictures();
    MakeCellLooks();
}

// An empty name means that there is no picture and never reaches the source. The null result is
// stored like any other, so drawing code has to test for it.
Opal::Image* BoardPainter::Get(const std::string& name)
{
    return name.empty() ? nullptr : m_images.GetImage(name);
}

void BoardPainter::LoadPictures()
{
    Pictures& p = m_pictures;
    const int type = m_gridType;
    for (int level = 1; level <= 4; ++level)
        p.tile[size_t(level)] = Get(CellImageName(type, level));
    p.highlight = Get(CellHighlightImageName(type, 1));
    p.hit = Get(CellHighlightImageName(type, 2));
    p.selector = Get(CellSelectorImageName(type));
    p.fallerMark = Get("BOARD_RECT_FALLER_MARK");
    p.teleport = Get("BOARD_TELEPORT");
    p.shadow = Get("BOARD_SHADOW");
    p.arrow = Get("BOARD_PATH_ARROW");
    // The array size sets the range, kinds 1 to 51. Butterflies go into their own arrays of nine
    // at kind - 10, so IsButterflyKind may accept only kinds 10 to 18; their entries in the brick
    // and buried arrays stay null.
    for (int32_t kind = 1; kind < int32_t(p.brick.size()); ++kind) {
        if (IsButterflyKind(kind)) {
            const ButterflyImageNames n = GetButterflyImageNames(kind);
            const size_t i = size_t(kind - 10);
            p.butterflyBody[i] = Get(n.body);
            p.butterflyWing[i] = Get(n.wing);
            p.butterflyShadow[i] = Get(n.shadow);
            continue;
        }
        p.brick[size_t(kind)] = Get(BrickImageName(kind));
        p.buried[size_t(kind)] = Get(GroundBonusImageName(kind));
    }
    for (int32_t colour = 1; colour < int32_t(p.sack.size()); ++colour)
        p.sack[size_t(colour)] = Get(SackImageName(colour));
    p.locker1 = Get(BrickOverlayImageName(BrickFlag::Locker1, type, 0));
    p.locker2 = Get(BrickOverlayImageName(BrickFlag::Locker2, type, 0));
    // The box flags are successive bits, so level 3 asks for Box1 shifted by 2. Level 1 is left
    // out because each cell keeps its own picture for it in CellLook::box1.
    for (int level = 2; level <= 4; ++level)
        p.boxTop[size_t(level)] = Get(BrickOverlayImageName(BrickFlag::Box1 << (level - 1), type, 0));
    p.bow = Get(BrickOverlayImageName(BrickFlag::Bonus, type, 0));
    p.chain1 = Get(BrickOverlayImageName(BrickFlag::Chain1, type, 0));
    p.chain2 = Get(BrickOverlayImageName(BrickFlag::Chain2, type, 0));
    p.ice1 = Get(BrickOverlayImageName(BrickFlag::Ice1, type, 0));
    p.ice2 = Get(BrickOverlayImageName(BrickFlag::Ice2, type, 0));
    p.iceBacking = Get(BrickOverlayImageName(BrickFlag::Ice1, type, 1));
    // These slots are the same for every cell. Slots 1 to 6 and 9 are looked up per cell in
    // MakeCellLooks, and slot 8 is kept apart as the two crack pictures.
    for (int slot : {0, 7, 10, 11, 12, 13, 14, 15})
        p.ground[size_t(slot)] = Get(GroundImageName(type, slot, 0));
    p.crack = Get(GroundImageName(type, 8, 0));
    p.crackMarked = Get(GroundImageName(type, 8, GroundFlag::Gold));
    for (int wallType = 1; wallType <= 2; ++wallType)
        p.wall[size_t(wallType)] = Get(WallImageName(type, wallType));
}

void BoardPainter::MakeCellLooks()
{
    const int type = m_gridType;
    Opal::Image* earth = m_pictures.ground[0];
    const float earthW = earth ? float(earth->GetWidth()) : 0.0f;
    const float earthH = earth ? float(earth->GetHeight()) : 0.0f;
    // Row-major, with the same index as Look. The table is sized once, so the board must keep its
    // dimensions while this painter lives.
    m_cells.resize(size_t(m_columns) * size_t(m_board.GetRows()));
    for (int r = 0; r < m_board.GetRows(); ++r) {
        for (int c = 0; c < m_columns; ++c) {
            CellLook& look = m_cells[size_t(r) * size_t(m_columns) + size_t(c)];
            // The flags are read only here: a flag cleared later does not change which pictures
            // the cell holds.
            const int32_t groundFlags = m_board.GetBoardCell(c, r).ground.GetFlags();
            look.centre = m_board.GetCellCenter(c, r);
            look.box1 = Get(BrickOverlayImageName(BrickFlag::Box1, type, 0));
            // The lava's fire and the gold's glint follow the variant just
            // drawn for the lava and the gold.
            look.lava = Get(GroundImageName(type, 1, groundFlags));
            look.fire = Get(GroundImageName(type, 2, groundFlags));
            look.gold = Get(GroundImageName(type, 3, groundFlags));
            look.glint = Get(GroundImageName(type, 4, groundFlags));
            look.stonesA = Get(GroundImageName(type, 5, groundFlags));
            look.stonesB = Get(GroundImageName(type, 6, groundFlags));
            look.detail = Get(GroundImageName(type, 9, groundFlags));
            look.portalPhase = Opal::OpalRandFloat(64.0f);
            // A draw of 0 leaves the detail unturned and takes no angle from the generator.
            look.detailAngle = Opal::OpalRandInt(3) != 0 ? Opal::OpalRandFloat(kTwoPi) : 0.0f;
            const float dx = Opal::OpalRandFloat(earthW / 4.0f);
            // Size and sign are drawn separately, so an earth picture 80 wide shifts the detail by
            // up to 20 to either side. Without an earth picture the range is zero.
            look.detailOffset.x = Opal::OpalRandInt(2) == 1 ? -dx : dx;
            const float dy = Opal::OpalRandFloat(earthH / 4.0f);
            look.detailOffset.y = Opal::OpalRandInt(2) == 1 ? -dy : dy;
            look.groundClock = Opal::OpalRandFloat(100.0f);
            look.glintSpeed = 3.0f + Opal::OpalRandFloat(3.0f);
            const float crack = Opal::OpalRandFloat(kTwoPi);
            // Marked grounds (bonus, gold, lava) keep their crack upright.
            look.crackAngle = (groundFlags & 14) ? 0.0f : crack;
        }
    }
}

// The vertices are copied, so the outline need not outlive this call, and a second call replaces
// the earlier shape. The band is built from the shadow picture's size; without that picture
// DrawShape leaves the band out.
void BoardPainter::SetOutline(const BoardOutline& outline)
{
    auto copy = [](const std::vector<OutlineVertex>& from, std::vector<Opal::ImageVertex>& to) {
        to.clear();
        to.reserve(from.size());
        for (const OutlineVertex& v : from)
            to.push_back({v.x, v.y, v.u, v.v, v.argb});
    };
    copy(outline.GetFillVertices(), m_fill);
    Opal::Image* shadow = m_pictures.shadow;
    copy(outline.BuildShadowBand(shadow ? float(shadow->GetWidth()) : 0.0f, shadow ? float(shadow->GetHeight()) : 0.0f),
         m_band);
}

void BoardPainter::LayerSurvey::Add(const BoardCell& boardCell)
{
    // Each test is what the layer's own pass asks of a cell before it draws
    // anything there, or less.
    const MatchCell& cell = boardCell.cell;
    // The blocking level is asked for, because breaking ground already has a plain level of 0 but
    // must still be drawn until its break ends.
    grounds |= boardCell.ground.GetLevel(true) != 0;
    walls |= boardCell.walls != 0;
    // A flag raised for nothing only costs an idle pass, while a missed one drops the layer for
    // the whole frame. If a pass such as DrawPortals or DrawMarks starts to accept more cells,
    // this test must accept them too.
    if (cell.GetLevel() >= 1) {
        portals |= cell.GetTeleportIn() > 0 || cell.GetTeleportOut() >= 1;
        marks |= (cell.GetFlags() & CellFlag::Highlight) != 0;
        overlays |= boardCell.brick && (boardCell.brick->GetFlags() & (BrickFlag::Boxes | BrickFlag::Lockers)) != 0;
    }
}

// Joins the extents of all the tile pictures whatever the cell's present level, so the result does
// not change as the cell loses its layers. Without a grid the rectangle is empty.
Opal::RectF BoardPainter::GetCellDrawnRect(int column, int row) const
{
    const Grid* grid = m_board.GetGrid();
    if (grid == nullptr)
        return {};
    const Opal::Vector2 centre = m_board.GetCellCenter(column, row);
    float left = centre.x;
    float top = centre.y;
    float right = centre.x;
    float bottom = centre.y;
    bool pictured = false;
    for (const Opal::Image* tile : m_pictures.tile) {
        if (tile == nullptr)
            continue;
        pictured = true;
        // As a picture drawn centred is placed: half its size, rounded down,
        // to the left of and above the point.
        const float w = float(tile->GetWidth());
        const float h = float(tile->GetHeight());
        // For a tile 75 wide centred at x = 100 the half is rounded down to 37, so it covers 63 to
        // 138.
        left = std::min(left, centre.x - std::floor(w * 0.5f));
        right = std::max(right, centre.x - std::floor(w * 0.5f) + w);
        top = std::min(top, centre.y - std::floor(h * 0.5f));
        bottom = std::max(bottom, centre.y - std::floor(h * 0.5f) + h);
    }
    // Without tile pictures nothing is drawn but the hole fill, along the
    // cell's outline.
    if (!pictured)
        return grid->GetCellOutline(column, row).ComputeBounds();
    return {left, top, right - left, bottom - top};
}

void BoardPainter::Draw(Opal::Graphics& g)
{
    // Most boards have no grounds, portals, walls, marks or covered bricks:
    // the tiles' pass over the cells notes which have any, which spares the
    // others those layers' own passes.
    DrawShape(g);
    // The survey is taken anew each frame and must precede the passes that depend on it. The order
    // of the calls below is the stacking order, so moving one changes what covers what; overlays,
    // for instance, go in before grounds and brick bodies.
    const LayerSurvey survey = DrawTiles(g);
    if (survey.portals)
        DrawPortals(g);
    if (m_callback)
        m_callback(g, 1);
    if (survey.overlays)
        DrawBricks(g, 1);
    if (survey.grounds)
        DrawGrounds(g);
    if (survey.walls)
        DrawWalls(g);
    if (survey.marks)
        DrawMarks(g);
    DrawArrows(g);
    DrawSelection(g);
    // The board's glint sweeps over the brick bodies.
    BoardGlint* glint = m_board.GetGlint();
    // Begin and End must enclose the body pass alone, or the glint would take in other layers as
    // well.
    if (glint != nullptr)
        glint->Begin(&g);
    DrawBricks(g, 0);
    if (glint != nullptr)
        glint->End(&g);
    if (m_callback)
        m_callback(g, 10);
}

void BoardPainter::DrawShape(Opal::Graphics& g)
{
    // Both draw calls take a number of triangles, hence the division of the vertex count by three.
    if (!m_fill.empty())
        g.DrawTriangles(m_fill.data(), int(m_fill.size() / 3));
    if (!m_band.empty() && m_pictures.shadow)
        g.DrawImageTriangles(m_pictures.shadow, m_band.data(), int(m_band.size() / 3));
}

BoardPainter::LayerSurvey BoardPainter::DrawTiles(Opal::Graphics& g)
{
    // The tiles' quads are worked out once for the pass, not once per cell,
    // and go into the batch together between the cells' other drawing.
    Opal::PreparedImage tiles[5];
    // Slot 0 stays unprepared, since cells below level 1 are skipped before any tile is queued.
    for (size_t level = 1; level < 5; ++level)
        tiles[level] = g.PrepareImage(m_pictures.tile[level], true);
    Opal::PreparedQueue queue;
    LayerSurvey survey;
    for (int r = 0; r < m_board.GetRows(); ++r) {
        for (int c = 0; c < m_columns; ++c) {
            const BoardCell& boardCell = m_board.GetBoardCell(c, r);
            // Must stay ahead of the skip below: covered cells draw no tile, yet they are the very
            // cells that call for the ground pass.
            survey.Add(boardCell);
            const MatchCell& cell = boardCell.cell;
            const int level = cell.GetLevel();
            if (level < 1 || Covered(boardCell))
                continue;
            const Opal::Vector2 p = Look(c, r).centre;
            // The plain tile goes under every puzzled one: a level 3 cell queues tiles 1 and 3.
            queue.Add(g, tiles[1], p.x, p.y);
            if (level >= 2 && level <= 4)
                queue.Add(g, tiles[size_t(level)], p.x, p.y);
            if (cell.GetAnimations() & (CellAnim::Shimmer | CellAnim::Hit))
                DrawCellFlashes(g, c, r, p, queue);
            if (cell.GetFlags() & CellFlag::FallerExit) {
                // The marks are drawn directly, so the waiting tiles must go out first or they
                // would land on top of the marks.
                queue.Flush(g);
                DrawFallerMarks(g, cell.GetClock(), p);
            }
        }
    }
    // Tiles queued since the last flush are still waiting here; without this call they would be
    // missing from the frame.
    queue.Flush(g);
    return survey;
}

void BoardPainter::DrawCellFlashes(Opal::Graphics& g, int column, int row, Opal::Vector2 p, Opal::PreparedQueue& tiles)
{
    const MatchCell& cell = m_board.GetBoardCell(column, row).cell;
    const int level = cell.GetLevel();
    const float shimmer = cell.GetAnimationTime(CellAnim::Shimmer);
    const float hit = cell.GetAnimationTime(CellAnim::Hit);
    Opal::Image* puzzle = level >= 2 && level <= 4 ? m_pictures.tile[size_t(level)] : nullptr;
    // The time is negative during the start delay, so the running bit alone is not enough. A
    // shimmer also needs a puzzled tile, as it redraws that same picture.
    const bool shimmers = (cell.GetAnimations() & CellAnim::Shimmer) && shimmer > 0.0f && puzzle;
    const bool hits = (cell.GetAnimations() & CellAnim::Hit) && hit > 0.0f && m_pictures.hit;
    // A flash still waiting to start draws nothing, and leaves the tiles'
    // queue and the drawing state as they are.
    if (!shimmers && !hits)
        return;
    // The queued tiles have to be drawn before the mode turns additive, both to keep their normal
    // look and to lie beneath the flash.
    tiles.Flush(g);
    const float alpha = g.color.a;
    g.PushState();
    g.SetColorizeImages(true);
    g.SetDrawMode(kAdditive);
    if (shimmers) {
        // Half a sine wave over the 0.5 s of a shimmer: the strength is greatest at 0.25 s, at
        // half the caller's alpha, and is back to zero at the end. The hit does the same over 0.4
        // s with its peak at 0.2 s.
        g.SetColor(Opal::Color(1.0f, 1.0f, 1.0f, alpha * 0.5f * FastSin(kTwoPi * shimmer)));
        g.DrawImage(puzzle, p.x, p.y, true);
    }
    if (hits) {
        g.SetColor(Opal::Color(0.6f, 0.6f, 0.6f, alpha * 0.5f * FastSin(kPi * hit / 0.4f)));
        g.DrawImage(m_pictures.hit, p.x, p.y, true);
    }
    g.PopState();
}

void BoardPainter::DrawFallerMarks(Opal::Graphics& g, float clock, Opal::Vector2 p)
{
    Opal::Image* mark = m_pictures.fallerMark;
    Opal::Image* tile = m_pictures.tile[1];
    if (!mark)
        return;
    // Four marks drift down below the cell and fade one after another.
    const float below = (tile ? float(tile->GetHeight()) * 0.5f : 0.0f) + float(mark->GetHeight()) * 0.5f;
    // The colour is changed directly, without pushing the state, so it is kept here and set again
    // after the loop. Each mark scales the caller's alpha and so fades along with the board.
    const Opal::Color saved = g.color;
    for (int d = 0; d < 4; ++d) {
        // The four marks are a quarter cycle apart. The weight is the cosine of the phase whose
        // sine gives the offset, so a mark shows only while it moves down from -12 to 12 and stays
        // hidden on its way back. At s = pi / 4 the offset is about 8.5 and the weight 0.71.
        const float s = 1.8f * clock + float(d) * FastMathConstants::kHalfPi;
        const float offset = 12.0f * FastSinPrecise(s);
        const float weight = FastSin(s + FastMathConstants::kHalfPi);
        if (weight <= 0.0f)
            continue;
        Opal::Color c = saved;
        c.a = saved.a * 0.3f * weight;
        g.SetColor(c);
        g.DrawImage(mark, p.x, p.y + below + offset, true);
    }
    g.SetColor(saved);
}

void BoardPainter::DrawPortals(Opal::Graphics& g)
{
    Opal::Image* portal = m_pictures.teleport;
    if (!portal)
        return;
    // At least one cel, so that the upper bound of the clamp below cannot fall under its lower
    // bound.
    const int cels = std::max(portal->GetCelCount(), 1);
    for (int r = 0; r < m_board.GetRows(); ++r) {
        for (int c = 0; c < m_columns; ++c) {
            const MatchCell& cell = m_board.GetBoardCell(c, r).cell;
            if (cell.GetLevel() < 1 || (cell.GetTeleportIn() <= 0 && cell.GetTeleportOut() < 1))
                continue;
            float a = 1.0f;
            const float pulse = cell.GetAnimationTime(CellAnim::PortalPulse);
            // The portal swells to 1.15 times its size at 0.1 s and is back to 1 at 0.2 s.
            if ((cell.GetAnimations() & CellAnim::PortalPulse) && pulse > 0.0f)
                a = 1.0f + 0.15f * FastSin(kPi * pulse / 0.2f);
            // The random phase of each cell keeps the portals from animating in step.
            const int cel =
                std::clamp(portal->GetAnimCel(int((Look(c, r).portalPhase + cell.GetClock()) * 100.0f)), 0, cels - 1);
            const Opal::Vector2 p = Look(c, r).centre;
            // A brick sinks into the portal at the bottom of the entrance cell
            // and comes out of the mirrored one at the top of the exit cell,
            // whose animation runs backwards.
            if (cell.GetTeleportIn() > 0) {
                Opal::Transform t;
                t.Scale(a, a);
                const Opal::RectD rect = portal->GetCelRect(cel);
                g.DrawImageTransformedRect(
                    portal, t, Opal::RectF(float(rect.x), float(rect.y), float(rect.width), float(rect.height)), p.x,
                    p.y + 25.0f, true);
            }
            // A separate test rather than an else, since one cell can be both entrance and exit
            // and then shows both portals.
            if (cell.GetTeleportOut() >= 1) {
                Opal::Transform t;
                t.Scale(a, -a);
                // Counts the cels from the far end: with 8 cels, cel 2 becomes cel 5. The negative
                // vertical scale above does the mirroring.
                const Opal::RectD rect = portal->GetCelRect(cels - cel - 1);
                g.DrawImageTransformedRect(
                    portal, t, Opal::RectF(float(rect.x), float(rect.y), float(rect.width), float(rect.height)), p.x,
                    p.y - 25.0f, true);
            }
        }
    }
}

void BoardPainter::DrawWalls(Opal::Graphics& g)
{
    for (int r = 0; r < m_board.GetRows(); ++r) {
        for (int c = 0; c < m_columns; ++c) {
            // Most cells have no wall: they skip the placement work.
            const BoardCell& cell = m_board.GetBoardCell(c, r);
            // Besides cells under blocking ground, a cell with a locker shows no walls of its own.
            if (cell.walls == 0 || Covered(cell) || m_board.HasLocker(c, r))
                continue;
            for (const WallPlacement& w : GetWallPlacements(m_board, c, r)) {
                // The type is used as an index into an array of three, so anything outside 1 and 2
                // draws nothing.
                Opal::Image* image = w.wallType >= 1 && w.wallType <= 2 ? m_pictures.wall[size_t(w.wallType)] : nullptr;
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
    Opal::Image* mark = m_pictures.highlight;
    if (!mark)
        return;
    for (int r = 0; r < m_board.GetRows(); ++r) {
        for (int c = 0; c < m_columns; ++c) {
            const MatchCell& cell = m_board.GetBoardCell(c, r).cell;
            // Covered is not asked here, so a highlighted cell shows its mark over its ground too.
            if (cell.GetLevel() < 1 || !(cell.GetFlags() & CellFlag::Highlight))
                continue;
            const Opal::Vector2 p = Look(c, r).centre;
            g.DrawImage(mark, p.x, p.y, true);
        }
    }
}

void BoardPainter::DrawArrows(Opal::Graphics& g)
{
    Opal::Image* arrow = m_pictures.arrow;
    // The path list is borrowed and may be unset. It is read every frame, so it must stay alive
    // for as long as it is set here.
    if (!m_paths || !arrow)
        return;
    const Opal::Color saved = g.color;
    for (const PathArrows& path : *m_paths) {
        for (const PathArrows::Arrow& a : path.GetArrows()) {
            // White at the caller's alpha times the arrow's own, so that the fades at the ends of
            // an open path combine with a fade of the whole board.
            Opal::Color c(1.0f, 1.0f, 1.0f, saved.a * a.alpha);
            g.SetColor(c);
            Opal::Transform t;
            t.RotateRadFast(a.rotation);
            g.DrawImageTransformed(arrow, t, a.position.x, a.position.y, true);
        }
    }
    g.SetColor(saved);
}

void BoardPainter::DrawSelection(Opal::Graphics& g)
{
    int c = 0;
    int r = 0;
    // The order of the tests matters: GetSelected fills in the column and row that IsInside then
    // checks, before they are used to find a centre.
    if (!m_board.IsSelectionShown() || !m_board.GetSelected(c, r) || !m_board.IsInside(c, r))
        return;
    const Opal::Vector2 p = m_board.GetCellCenter(c, r);
    if (Opal::Image* selector = m_pictures.selector)
        g.DrawImage(selector, p.x, p.y, true);
}
