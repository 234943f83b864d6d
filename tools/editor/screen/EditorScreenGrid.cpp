// The level editor's own grid: building it, painting and erasing cells, and
// drawing the edited map over it.

#include <cmath>
#include <cstdio>

#include "game/grid/Grid.h"
#include "game/gridview/GridDraw.h"
#include "game/gridview/GridLayout.h"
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

const char* BrickImage(int kind, char* buffer, size_t size)
{
    switch (kind) {
    case 24: return "EDITOR_FLUIDS";
    case 25: return "EDITOR_MAGNET";
    case 26: return "EDITOR_ROW";
    case 27: return "EDITOR_COL";
    case 34: return "EDITOR_BRICK_LAVA";
    case 35: return "EDITOR_BRICK_FALLER";
    case 36: return "EDITOR_BRICK_SKULL";
    case 39: return "EDITOR_BRICK_STATUE";
    case 40: return "EDITOR_BRICK_EMPTY";
    case 41: return "EDITOR_BRICK_BUTTERFLY";
    case 42: return "EDITOR_BRICK_COLOR";
    default: break;
    }
    if (kind >= 1 && kind <= 4)
        std::snprintf(buffer, size, "EDITOR_BRICK%d", kind);
    else if (kind >= 10 && kind <= 18)
        std::snprintf(buffer, size, "EDITOR_BRICK_BUTTERFLY%d", kind - 9);
    else if (kind >= 20 && kind <= 23)
        std::snprintf(buffer, size, "EDITOR_BOMB%d", kind - 19);
    else if (kind >= 30 && kind <= 33)
        std::snprintf(buffer, size, "EDITOR_BRICK_STONE%d", kind - 29);
    else
        return nullptr;
    return buffer;
}

}  // namespace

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
    const int type = grid.GetGridType();

    for (int c = 0; c < m_map->GetWidth(); ++c)
        for (int r = 0; r < m_map->GetHeight(); ++r) {
            const LevelCell& cell = *m_map->CellAt(c, r);
            const Opal::Vector2 centre = grid.GetCellCenter(c, r);
            const float cx = centre.x, cy = centre.y;
            static constexpr float kCellColours[4][3] = {
                {0.5f, 0.5f, 0.5f}, {0.2f, 0.5f, 1.0f}, {0.0f, 0.0f, 0.8f}, {0.2f, 0.5f, 0.5f}};
            if (cell.cellLevel >= 1 && cell.cellLevel <= 4) {
                const float* rgb = kCellColours[cell.cellLevel - 1];
                pen.Colour(rgb[0], rgb[1], rgb[2]);
                FillGridCell(g, grid, c, r);
            }
            if (cell.groundType > 0) {
                pen.Colour(1.0f, 0.75f, 0.0f);
                pen.Square(cx, cy, 40.0f);
            }
            if (cell.groundFlags & 8) {
                pen.Colour(1.0f, 0.3f, 0.0f);
                pen.Square(cx, cy, 40.0f);
            }
            char name[48];
            if (const char* image = BrickImage(cell.kind, name, sizeof name))
                pen.Image(image, cx, cy);
            if (cell.sack == 10) {
                pen.Image("EDITOR_BRICK_SACK", cx + 15, cy + 15, 0.6f);
            } else if (cell.sack >= 1 && cell.sack <= 4) {
                std::snprintf(name, sizeof name, "EDITOR_BRICK_SACK%d", cell.sack);
                pen.Image(name, cx + 15, cy + 15, 0.6f);
            }
            if (cell.brickFlags & 256) {
                pen.Colour(0.5f, 0.0f, 0.0f);
                pen.Square(cx, cy, 12.0f);
            } else if (cell.brickFlags & 128) {
                pen.Colour(1.0f, 0.0f, 0.0f);
                pen.Square(cx, cy, 12.0f);
            }
            if (cell.brickFlags & 2)
                pen.Image("EDITOR_FLAGS_CHAIN1", cx, cy);
            if (cell.brickFlags & 4)
                pen.Image("EDITOR_FLAGS_CHAIN2", cx, cy);
            if (cell.brickFlags & 1024)
                pen.Image("EDITOR_FROZEN2", cx, cy);
            else if (cell.brickFlags & 512)
                pen.Image("EDITOR_FROZEN1", cx, cy);
            static constexpr int kBoxFlags[4] = {8, 16, 32, 64};
            for (int i = 0; i < 4; ++i)
                if (cell.brickFlags & kBoxFlags[i]) {
                    pen.Colour(1.0f, 0.0f, 0.0f);
                    pen.Outline(cx, cy, 24.0f + 8.0f * float(i));
                }
            if (cell.cellFlags & 4)
                pen.Image("EDITOR_FLAGS_LOCKED", cx, cy);
            static constexpr float kGroundMarks[3][4] = {{-16, 10, 0, 0}, {-16, 10, -3, 0}, {-18, 12, -8, 2}};
            if (cell.groundType >= 2 && cell.groundType <= 4) {
                pen.Colour(0.5f, 0.5f, 0.5f);
                for (int i = 0; i < cell.groundType; ++i)
                    g.FillRect(cx + kGroundMarks[cell.groundType - 2][i], cy - 15, 6, 6);
            }
            if (cell.groundFlags & 4) {
                pen.Colour(1.0f, 0.5f, 0.0f);
                g.FillRect(cx - 5, cy + 5, 10, 10);
            }
        }

    const float w = float(grid.GetCellWidth());
    const float h = float(grid.GetCellHeight());
    for (int c = 0; c < m_map->GetWidth(); ++c)
        for (int r = 0; r < m_map->GetHeight(); ++r) {
            const int walls = m_map->CellAt(c, r)->walls;
            const Opal::Vector2 o = grid.GetCellOrigin(c, r);
            const Opal::Vector2 centre = grid.GetCellCenter(c, r);
            auto bar = [&pen, walls](int wall, int bamboo) {
                if (walls & wall)
                    pen.Colour(1.0f, 0.0f, 0.0f);
                else if (walls & bamboo)
                    pen.Colour(1.0f, 1.0f, 0.0f);
                else
                    return false;
                return true;
            };
            if (type == Grid::kSquare) {
                if (bar(1, 8))
                    g.FillRect(o.x + w - 3, o.y + 10, 6, h - 20);
                if (bar(2, 16))
                    g.FillRect(o.x + 10, o.y + h - 3, w - 20, 6);
            } else if (type == Grid::kHexPointy) {
                if (bar(1, 8))
                    g.FillRect(o.x + w - 3, o.y + 20, 6, h - 20);
                for (int side = 0; side < 2; ++side) {
                    if (!(side == 0 ? bar(2, 16) : bar(4, 32)))
                        continue;
                    Opal::Transform t;
                    t.RotateRad(side == 0 ? -float(M_PI) / 3 : float(M_PI) / 3);
                    t.Translate(centre.x + (side == 0 ? 14.0f : -14.0f), centre.y + (side == 0 ? 26.0f : 25.0f));
                    g.PushTransform(t);
                    g.FillRect(-3, -14, 6, 28);
                    g.PopTransform();
                }
            }
        }

    for (int c = 0; c < m_map->GetWidth(); ++c)
        for (int r = 0; r < m_map->GetHeight(); ++r) {
            const LevelCell& cell = *m_map->CellAt(c, r);
            const Opal::Vector2 centre = grid.GetCellCenter(c, r);
            const float cx = centre.x, cy = centre.y;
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
            if (cell.pathIndex > 0) {
                pen.Image("EDITOR_PATH", cx - 20, cy - 20, 0.5f);
                std::snprintf(text, sizeof text, "%d:%d", cell.pathIndex, cell.pathCode);
                pen.SmallText(text, cx - 10, cy - 34);
            }
        }
    pen.Colour(1.0f, 1.0f, 1.0f);
    DrawGridLines(g, grid);
}
