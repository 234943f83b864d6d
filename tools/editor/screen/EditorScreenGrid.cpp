// The level editor's own grid: building it, painting and erasing cells, and
// drawing the edited map over it.

#include <cmath>
#include <cstdio>

#include "game/board/MatchGround.h"
#include "game/grid/Grid.h"
#include "game/gridview/GridDraw.h"
#include "game/gridview/GridLayout.h"
#include "game/kinds/BrickKinds.h"
#include "sources/opal/Animation/drawables/CustomDrawLayer.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/font/GraphicsText.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"
#include "tools/editor/map/EditorPainter.h"
#include "tools/editor/panel/EditorPanel.h"
#include "tools/editor/screen/EditorScreen.h"

namespace {

constexpr float kSquareCell = 60.0f;
constexpr float kHexCell = 34.0f;

}  // namespace

void EditorScreen::RebuildGrid(bool reset)
{
    const int gridType = m_panel != nullptr ? m_panel->GetLevelInfo().GetParam(LevelParam::GridType) : 1;
    if (auto* layer = dynamic_cast<OpalAnimation::CustomDrawLayer*>(FindChild("Grid"))) {
        layer->SetCallback(std::make_unique<OpalAnimation::MakeCustomDrawLayerCallback<EditorScreen>>(
            this, &EditorScreen::DrawOverlay));
        if (m_gridLayout) {
            if (OpalAnimation::DisplayObject* parent = m_gridLayout->GetParent())
                parent->RemoveChild(m_gridLayout.get());
            m_gridLayout.reset();
        }
        m_grid = CreateGrid(gridType, kColumns, kRows, gridType == 1 ? kSquareCell : kHexCell);
        m_gridLayout = std::make_unique<GridLayout>(m_grid.get(), this);
        layer->AddChild(m_gridLayout.get(), false);
        layer->SetWidth(m_gridLayout->GetWidth());
        layer->SetHeight(m_gridLayout->GetHeight());
    } else if (!m_grid) {
        // Without the layer the map is still edited (tests, broken layouts).
        m_grid = CreateGrid(gridType, kColumns, kRows, gridType == 1 ? kSquareCell : kHexCell);
    }
    if (reset || !m_map) {
        m_map = std::make_unique<LevelMap>();
        m_map->Resize(kColumns, kRows);
    }
}

int EditorScreen::EdgeUnderPointer() const
{
    if (m_edgeQuery)
        return m_edgeQuery();
    Opal::WidgetManager* manager = GetWidgetManager();
    if (manager == nullptr || !m_gridLayout || !m_grid)
        return GridNone;
    const Opal::PointF local =
        m_gridLayout->GlobalToLocal(Opal::PointF(float(manager->GetLastMouseX()), float(manager->GetLastMouseY())));
    return m_grid->HitTestEdge(float(int(local.x)), float(int(local.y)));
}

void EditorScreen::PaintCell(int column, int row)
{
    if (m_panel == nullptr || !m_map || !m_grid)
        return;
    EditorPainter painter(*m_map, *m_grid);
    const PaintOutcome outcome = painter.PaintCell(column, row, m_panel->GetBrush(), EdgeUnderPointer());
    if (outcome.nextTeleportIn >= 0)
        m_panel->SetTeleportInValue(outcome.nextTeleportIn);
    if (outcome.teleportIdsExhausted)
        m_panel->ShowNotice("Teleport ids end at 20 (50 is the exit for any entrance)");
}

void EditorScreen::EraseCell(int column, int row)
{
    if (m_panel == nullptr || !m_map || !m_grid)
        return;
    EditorPainter(*m_map, *m_grid).EraseCell(column, row, m_panel->GetBrush(), EdgeUnderPointer());
}

namespace {

class OverlayPen {
public:
    OverlayPen(Opal::Graphics& g, EditorScreen& screen) : m_g(g), m_screen(screen), m_alpha(g.color.a) {}

    Opal::Graphics& Graphics() { return m_g; }
    void Colour(float r, float g, float b) { m_g.SetColor(Opal::Color(r, g, b, m_alpha)); }
    void Square(float cx, float cy, float side) { m_g.FillRect(cx - side / 2, cy - side / 2, side, side); }
    void Outline(float cx, float cy, float side) { m_g.DrawRect(cx - side / 2, cy - side / 2, side, side); }
    void Image(const char* name, float cx, float cy, float scale = 1.0f)
    {
        Opal::SharedItem<Opal::Image> image = m_screen.GetImage(name);
        if (image.Get() == nullptr)
            return;
        Colour(1.0f, 1.0f, 1.0f);
        m_g.DrawImageScaled(image.Get(), cx, cy, scale, scale, true);
    }
    void SmallText(const char* text, float x, float y)
    {
        Colour(1.0f, 1.0f, 1.0f);
        m_g.PushTransform(Opal::Transform(x, y, 0.6f, 0.6f));
        Opal::DrawString(m_g, text, 0.0f, 0.0f, -1);
        m_g.PopTransform();
    }

private:
    Opal::Graphics& m_g;
    EditorScreen& m_screen;
    float m_alpha;
};

// The editor has pictures for the first four colour slots only.
constexpr int32_t kEditorColourSlots = 4;
// A sack of no given colour (the panel's plain "sack").
constexpr int32_t kAnySack = 10;

const char* BrickImage(int kind, char* buffer, size_t size)
{
    switch (kind) {
    case BrickKind::Fluids: return "EDITOR_FLUIDS";
    case BrickKind::Magnet: return "EDITOR_MAGNET";
    case BrickKind::Row: return "EDITOR_ROW";
    case BrickKind::Column: return "EDITOR_COL";
    case BrickKind::Lava: return "EDITOR_BRICK_LAVA";
    case BrickKind::Faller: return "EDITOR_BRICK_FALLER";
    case BrickKind::Skull: return "EDITOR_BRICK_SKULL";
    // The editor paints a statue as its last part.
    case BrickKind::Statue3: return "EDITOR_BRICK_STATUE";
    case BrickKind::Placeholder: return "EDITOR_BRICK_EMPTY";
    case BrickKind::AnyButterfly: return "EDITOR_BRICK_BUTTERFLY";
    case BrickKind::AnyColour: return "EDITOR_BRICK_COLOR";
    default: break;
    }
    if (kind >= BrickKind::ColourFirst && kind < BrickKind::ColourFirst + kEditorColourSlots)
        std::snprintf(buffer, size, "EDITOR_BRICK%d", kind);
    else if (IsButterflyKind(kind))
        std::snprintf(buffer, size, "EDITOR_BRICK_BUTTERFLY%d", kind - BrickKind::ButterflyFirst + 1);
    else if (kind >= BrickKind::Bomb1 && kind <= BrickKind::Bomb4)
        std::snprintf(buffer, size, "EDITOR_BOMB%d", kind - BrickKind::Bomb1 + 1);
    else if (IsStoneKind(kind))
        std::snprintf(buffer, size, "EDITOR_BRICK_STONE%d", kind - BrickKind::Stone1 + 1);
    else
        return nullptr;
    return buffer;
}

// The cell layer: levels 1..4 fill the cell in their own colour.
void DrawCellLevel(OverlayPen& pen, const Grid& grid, int column, int row, const LevelCell& cell)
{
    static constexpr float kCellColours[4][3] = {
        {0.5f, 0.5f, 0.5f}, {0.2f, 0.5f, 1.0f}, {0.0f, 0.0f, 0.8f}, {0.2f, 0.5f, 0.5f}};
    if (cell.cellLevel < 1 || cell.cellLevel > 4)
        return;
    const float* rgb = kCellColours[cell.cellLevel - 1];
    pen.Colour(rgb[0], rgb[1], rgb[2]);
    FillGridCell(pen.Graphics(), grid, column, row);
}

// Ground under the brick: orange for any ground, red over it for lava.
void DrawGround(OverlayPen& pen, const LevelCell& cell, float cx, float cy)
{
    if (cell.groundType > 0) {
        pen.Colour(1.0f, 0.75f, 0.0f);
        pen.Square(cx, cy, 40.0f);
    }
    if (cell.groundFlags & GroundFlag::Lava) {
        pen.Colour(1.0f, 0.3f, 0.0f);
        pen.Square(cx, cy, 40.0f);
    }
}

void DrawBrick(OverlayPen& pen, const LevelCell& cell, float cx, float cy)
{
    char name[48];
    if (const char* image = BrickImage(cell.kind, name, sizeof name))
        pen.Image(image, cx, cy);
}

// A sack, small in the lower right corner.
void DrawSack(OverlayPen& pen, const LevelCell& cell, float cx, float cy)
{
    if (cell.sack == kAnySack) {
        pen.Image("EDITOR_BRICK_SACK", cx + 15, cy + 15, 0.6f);
    } else if (cell.sack >= 1 && cell.sack <= 4) {
        char name[48];
        std::snprintf(name, sizeof name, "EDITOR_BRICK_SACK%d", cell.sack);
        pen.Image(name, cx + 15, cy + 15, 0.6f);
    }
}

// The blockers over the brick in the order they stack: the locker (a small
// square, darker for its second level), chains, ice, box outlines (one
// larger for each level) and the lock of a cell that never holds a brick.
void DrawBlockers(OverlayPen& pen, const LevelCell& cell, float cx, float cy)
{
    if (cell.brickFlags & BrickFlag::Locker2) {
        pen.Colour(0.5f, 0.0f, 0.0f);
        pen.Square(cx, cy, 12.0f);
    } else if (cell.brickFlags & BrickFlag::Locker1) {
        pen.Colour(1.0f, 0.0f, 0.0f);
        pen.Square(cx, cy, 12.0f);
    }
    if (cell.brickFlags & BrickFlag::Chain1)
        pen.Image("EDITOR_FLAGS_CHAIN1", cx, cy);
    if (cell.brickFlags & BrickFlag::Chain2)
        pen.Image("EDITOR_FLAGS_CHAIN2", cx, cy);
    if (cell.brickFlags & BrickFlag::Ice2)
        pen.Image("EDITOR_FROZEN2", cx, cy);
    else if (cell.brickFlags & BrickFlag::Ice1)
        pen.Image("EDITOR_FROZEN1", cx, cy);
    static constexpr int32_t kBoxFlags[4] = {BrickFlag::Box1, BrickFlag::Box2, BrickFlag::Box3, BrickFlag::Box4};
    for (int i = 0; i < 4; ++i)
        if (cell.brickFlags & kBoxFlags[i]) {
            pen.Colour(1.0f, 0.0f, 0.0f);
            pen.Outline(cx, cy, 24.0f + 8.0f * float(i));
        }
    if (cell.cellFlags & kCellFlagNoBrick)
        pen.Image("EDITOR_FLAGS_LOCKED", cx, cy);
}

// Ground levels 2..4 as that many grey marks along the top, and the gold the
// ground hides as an orange mark below the centre.
void DrawGroundMarks(OverlayPen& pen, const LevelCell& cell, float cx, float cy)
{
    static constexpr float kGroundMarks[3][4] = {{-16, 10, 0, 0}, {-16, 10, -3, 0}, {-18, 12, -8, 2}};
    Opal::Graphics& g = pen.Graphics();
    if (cell.groundType >= 2 && cell.groundType <= 4) {
        pen.Colour(0.5f, 0.5f, 0.5f);
        for (int i = 0; i < cell.groundType; ++i)
            g.FillRect(cx + kGroundMarks[cell.groundType - 2][i], cy - 15, 6, 6);
    }
    if (cell.groundFlags & GroundFlag::Gold) {
        pen.Colour(1.0f, 0.5f, 0.0f);
        g.FillRect(cx - 5, cy + 5, 10, 10);
    }
}

// Picks the colour of one side's wall (red) or bamboo wall (yellow); false
// when the side has neither.
bool WallColour(OverlayPen& pen, int32_t walls, int32_t wall, int32_t bamboo)
{
    if (walls & wall)
        pen.Colour(1.0f, 0.0f, 0.0f);
    else if (walls & bamboo)
        pen.Colour(1.0f, 1.0f, 0.0f);
    else
        return false;
    return true;
}

// The walls a cell keeps as bars along its sides: right and lower on a
// square grid, right, lower right and lower left on pointy-top hexagons.
void DrawWalls(OverlayPen& pen, const Grid& grid, int column, int row, int32_t walls)
{
    Opal::Graphics& g = pen.Graphics();
    const float w = float(grid.GetCellWidth());
    const float h = float(grid.GetCellHeight());
    const Opal::Vector2 o = grid.GetCellOrigin(column, row);
    const int type = grid.GetGridType();
    if (type == Grid::kSquare) {
        if (WallColour(pen, walls, EditorWall::Right, EditorWall::BambooRight))
            g.FillRect(o.x + w - 3, o.y + 10, 6, h - 20);
        if (WallColour(pen, walls, EditorWall::Lower, EditorWall::BambooLower))
            g.FillRect(o.x + 10, o.y + h - 3, w - 20, 6);
    } else if (type == Grid::kHexPointy) {
        if (WallColour(pen, walls, EditorWall::Right, EditorWall::BambooRight))
            g.FillRect(o.x + w - 3, o.y + 20, 6, h - 20);
        const Opal::Vector2 centre = grid.GetCellCenter(column, row);
        for (int side = 0; side < 2; ++side) {
            const bool lowerRight = side == 0;
            if (!(lowerRight ? WallColour(pen, walls, EditorWall::Lower, EditorWall::BambooLower)
                             : WallColour(pen, walls, EditorWall::LowerLeft, EditorWall::BambooLowerLeft)))
                continue;
            Opal::Transform t;
            t.RotateRad(lowerRight ? -float(M_PI) / 3 : float(M_PI) / 3);
            t.Translate(centre.x + (lowerRight ? 14.0f : -14.0f), centre.y + (lowerRight ? 26.0f : 25.0f));
            g.PushTransform(t);
            g.FillRect(-3, -14, 6, 28);
            g.PopTransform();
        }
    }
}

// Teleport entrance below the centre and exit above it, with their ids (an
// exit that takes from any entrance shows none).
void DrawTeleports(OverlayPen& pen, const LevelCell& cell, float cx, float cy)
{
    char text[32];
    if (cell.teleportIn > 0) {
        pen.Image("EDITOR_TELEPORT_IN", cx, cy + 20, 0.5f);
        std::snprintf(text, sizeof text, "%d", cell.teleportIn);
        pen.SmallText(text, cx + 6, cy + 7);
    }
    if (cell.teleportOut > 0) {
        pen.Image("EDITOR_TELEPORT_OUT", cx, cy - 20, 0.5f);
        if (cell.teleportOut != kTeleportAnyExit) {
            std::snprintf(text, sizeof text, "%d", cell.teleportOut);
            pen.SmallText(text, cx + 6, cy - 34);
        }
    }
}

// A path cell's mark with "path:order" in the upper left.
void DrawPathMark(OverlayPen& pen, const LevelCell& cell, float cx, float cy)
{
    if (cell.pathIndex <= 0)
        return;
    char text[32];
    pen.Image("EDITOR_PATH", cx - 20, cy - 20, 0.5f);
    std::snprintf(text, sizeof text, "%d:%d", cell.pathIndex, cell.pathCode);
    pen.SmallText(text, cx - 10, cy - 34);
}

}  // namespace

// Three passes over the map, so that walls lie over every cell and the ids
// of teleports and paths over every wall; the grid lines go on top.
void EditorScreen::DrawOverlay(Opal::Graphics* graphics)
{
    if (graphics == nullptr || !m_map || !m_grid)
        return;
    Opal::Graphics& g = *graphics;
    OverlayPen pen(g, *this);
    g.SetColorizeImages(true);
    Opal::SharedItem<Opal::Font> font = GetFont("DEFAULT");
    g.SetFont(font.Get());
    const Grid& grid = *m_grid;

    for (int c = 0; c < m_map->GetWidth(); ++c)
        for (int r = 0; r < m_map->GetHeight(); ++r) {
            const LevelCell& cell = *m_map->CellAt(c, r);
            const Opal::Vector2 centre = grid.GetCellCenter(c, r);
            DrawCellLevel(pen, grid, c, r, cell);
            DrawGround(pen, cell, centre.x, centre.y);
            DrawBrick(pen, cell, centre.x, centre.y);
            DrawSack(pen, cell, centre.x, centre.y);
            DrawBlockers(pen, cell, centre.x, centre.y);
            DrawGroundMarks(pen, cell, centre.x, centre.y);
        }
    for (int c = 0; c < m_map->GetWidth(); ++c)
        for (int r = 0; r < m_map->GetHeight(); ++r)
            DrawWalls(pen, grid, c, r, m_map->CellAt(c, r)->walls);
    for (int c = 0; c < m_map->GetWidth(); ++c)
        for (int r = 0; r < m_map->GetHeight(); ++r) {
            const LevelCell& cell = *m_map->CellAt(c, r);
            const Opal::Vector2 centre = grid.GetCellCenter(c, r);
            DrawTeleports(pen, cell, centre.x, centre.y);
            DrawPathMark(pen, cell, centre.x, centre.y);
        }
    pen.Colour(1.0f, 1.0f, 1.0f);
    DrawGridLines(g, grid);
}
