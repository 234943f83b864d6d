// The grounds' part of the board painter: earth or solid stone with its
// detail, buried bonus, gold and glint and stones (pass 0), side edges
// (pass 1), top and bottom edges, lava with its fire and the crack of a
// breaking ground (pass 2).

#include <algorithm>

#include "engine/math/FastMath.h"
#include "engine/math/Transform.h"
#include "game/board/BoardLayers.h"
#include "game/board/MatchBoard.h"
#include "game/boardview/BoardPainter.h"
#include "sources/opal/graphics/Image.h"

namespace {

// Additive drawing (source alpha, one) of the drawing context.
constexpr int kAdditive = 1;

// The picture drawn additively with the current alpha times `factor`.
void DrawGlow(Opal::Graphics& g, Opal::Image* image, Opal::Vector2 p, float factor)
{
    if (!image)
        return;
    // The mode and colour changes stay between the push and the pop, so later draws keep their own
    // blending. The null test comes before the push, so each push has its pop.
    g.PushState();
    g.SetDrawMode(kAdditive);
    Opal::Color c = g.color;
    c.a *= factor;
    g.SetColor(c);
    g.DrawImage(image, p.x, p.y, true);
    g.PopState();
}

}  // namespace

// Each pass covers the whole board before the next begins, so the edges and lava of one cell lie
// over the bases of its neighbours, whichever is visited first. Cells of level 0 are skipped in
// each pass, and a lava cell draws nothing until pass 2.
void BoardPainter::DrawGrounds(Opal::Graphics& g)
{
    for (int pass = 0; pass <= 2; ++pass) {
        for (int r = 0; r < m_board.GetRows(); ++r) {
            for (int c = 0; c < m_columns; ++c) {
                const MatchGround& ground = m_board.GetBoardCell(c, r).ground;
                if (ground.GetLevel(true) == 0)
                    continue;
                const CellLook& look = Look(c, r);
                const bool lava = ground.GetFlags() & GroundFlag::Lava;
                if (lava) {
                    if (pass == 2) {
                        const Opal::Vector2 p = Look(c, r).centre;
                        if (look.lava)
                            g.DrawImage(look.lava, p.x, p.y, true);
                        // The cell's own clock value is added to the ground's, so cells with
                        // different values glow out of step.
                        const float clock = look.groundClock + ground.GetClock();
                        DrawGlow(g, look.fire, p, 0.6f * (0.4f + 0.5f * FastSin(look.glintSpeed * clock)));
                        DrawCrack(g, c, r, look);
                    }
                    continue;
                }
                if (pass == 0)
                    DrawGroundBase(g, c, r, look);
                DrawGroundEdges(g, c, r, pass);
                // Gold and buried grounds had their crack in pass 0, beneath their contents;
                // drawing it here too would cover those contents and double the crack's alpha.
                if (pass == 2 && !(ground.GetFlags() & (GroundFlag::Gold | GroundFlag::BuriedBonus)))
                    DrawCrack(g, c, r, look);
            }
        }
    }
}

void BoardPainter::DrawGroundBase(Opal::Graphics& g, int column, int row, const CellLook& look)
{
    const MatchGround& ground = m_board.GetBoardCell(column, row).ground;
    const int level = ground.GetLevel(true);
    const int32_t flags = ground.GetFlags();
    const Opal::Vector2 p = Look(column, row).centre;
    const bool buried = flags & GroundFlag::BuriedBonus;
    const bool gold = flags & GroundFlag::Gold;
    // Levels 4 and up take slot 7, lower ones the earth in slot 0.
    if (Opal::Image* base = m_pictures.ground[level >= 4 ? 7 : 0])
        g.DrawImage(base, p.x, p.y, true);
    // An angle of exactly zero means no detail at all, not an unturned one.
    if (look.detailAngle != 0.0f && level < 4 && !buried && look.detail) {
        Opal::Transform t;
        t.RotateRadFast(look.detailAngle);
        g.DrawImageTransformed(look.detail, t, p.x + look.detailOffset.x, p.y + look.detailOffset.y, true);
    }
    if (gold || buried) {
        // The crack goes down before the bonus and the gold so that both stay readable on top of
        // it.
        DrawCrack(g, column, row, look);
        if (buried && level < 3) {
            const int32_t kind = m_board.GetBrick(column, row).GetKind(false);
            // The kind indexes the table directly, so both bounds are tested before the picture is
            // looked up.
            if (kind > 0 && kind < int32_t(m_pictures.buried.size()) && m_pictures.buried[size_t(kind)])
                g.DrawImage(m_pictures.buried[size_t(kind)], p.x, p.y, true);
        }
    }
    if (gold && level < 3) {
        if (look.gold)
            g.DrawImage(look.gold, p.x, p.y, true);
        const float clock = look.groundClock + ground.GetClock();
        // The sine is mapped to 0..1 first, so the glint's factor swings between 0 and 0.25 and is
        // 0.125 at the middle of the beat.
        DrawGlow(g, look.glint, p, 0.25f * (0.5f + 0.5f * FastSin(look.glintSpeed * clock)));
    }
    // The stones come last and so lie over gold in a level 2 ground; level 1 has none.
    if (level == 2 && look.stonesA)
        g.DrawImage(look.stonesA, p.x, p.y, true);
    if (level == 3 && look.stonesB)
        g.DrawImage(look.stonesB, p.x, p.y, true);
}

void BoardPainter::DrawGroundEdges(Opal::Graphics& g, int column, int row, int pass)
{
    const Opal::Vector2 p = Look(column, row).centre;
    const Opal::Vector2 origin = m_board.GetCellOrigin(column, row);
    Opal::Image* earth = m_pictures.ground[0];
    // The earth picture's size sets where the far edges lie, so they meet the drawn base; the
    // grid's cell size only stands in when that picture is absent.
    const float cellW = earth ? float(earth->GetWidth()) : float(m_board.GetGrid()->GetCellWidth());
    const float cellH = earth ? float(earth->GetHeight()) : float(m_board.GetGrid()->GetCellHeight());
    for (int slot : GetGroundEdgeSlots(m_board, column, row, pass)) {
        Opal::Image* edge = m_pictures.ground[size_t(slot)];
        if (!edge)
            continue;
        if (slot == 12 || slot == 15) {
            // Side edges hang from the cell's top corner.
            const float x = slot == 15 ? origin.x : origin.x + cellW - float(edge->GetWidth());
            g.DrawImage(edge, x, origin.y, false);
        } else {
            // The other edges are centred on the cell's top line (slots up to 11) or bottom line,
            // so half of each picture reaches into the neighbouring row.
            const float y = slot <= 11 ? origin.y : origin.y + cellH;
            g.DrawImage(edge, p.x, y, true);
        }
    }
}

void BoardPainter::DrawCrack(Opal::Graphics& g, int column, int row, const CellLook& look)
{
    const MatchGround& ground = m_board.GetBoardCell(column, row).ground;
    if (!ground.IsBreaking())
        return;
    Opal::Image* crack = (ground.GetFlags() & 14) ? m_pictures.crackMarked : m_pictures.crack;
    if (!crack)
        return;
    // Fades in and grows for a quarter second, then stays.
    const float t = ground.GetBreakTime();
    float alpha = 1.0f;
    float scale = 1.0f;
    if (t < 0.25f) {
        // Both ramps end at 1 when t is 0.25, so nothing jumps there: at 0.1 s the alpha is 0.4
        // and the scale 0.94.
        alpha = 4.0f * t;
        scale = 0.9f + 0.4f * t;
    }
    const Opal::Color saved = g.color;
    Opal::Color c = saved;
    // Multiplying keeps a fade already set on the context; the saved colour goes back after the
    // draw.
    c.a *= alpha;
    g.SetColor(c);
    Opal::Transform tr;
    tr.Scale(scale, scale);
    tr.RotateRadFast(look.crackAngle);
    const Opal::Vector2 p = Look(column, row).centre;
    g.DrawImageTransformed(crack, tr, p.x, p.y, true);
    g.SetColor(saved);
}
