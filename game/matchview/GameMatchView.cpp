#include "game/matchview/GameMatchView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "game/board/BoardEffectLayer.h"
#include "game/bonuses/GameBonuses.h"
#include "game/effects/GfxLayer.h"
#include "game/grid/Grid.h"
#include "game/gridview/GridLayout.h"
#include "game/screens/AppSwitches.h"
#include "sources/opal/shell/UpdateFrameScope.h"

GameMatchView::GameMatchView()
{
    SetName(kName);
}

GameMatchView::~GameMatchView()
{
    // Effects that hold the board's bricks let go of them first; then the
    // layer (if it still lives) gives the painter back before it goes.
    m_match.GetBoard().EndLife();
    LendPainter(false);
    // The painter and outline read the board the driver owns; the widget is
    // a borrowed child.
    m_painter.reset();
    m_outline.reset();
    if (m_gridLayout)
        RemoveChild(m_gridLayout.get());
}

void GameMatchView::SetLibrary(Opal::ImageLibrary* library)
{
    m_library = library;
    m_images = std::make_unique<LibraryBoardImages>(library);
}

BoardEffectLayer* GameMatchView::FindEffectLayer()
{
    OpalAnimation::DisplayObject* screen = FindParentOfType("ScreenWidget");
    OpalAnimation::DisplayObject* layer = screen != nullptr ? screen->FindChild(kEffectLayerName) : nullptr;
    return dynamic_cast<BoardEffectLayer*>(layer);
}

void GameMatchView::Init()
{
    if (m_initialised)
        return;
    m_initialised = true;
    BoardEffectLayer* effects = FindEffectLayer();
    if (effects == nullptr)
        KLog::print("GameMatch: the screen holds no effect layer \"%s\"; the board cannot start levels",
                    kEffectLayerName);
    if (!m_images)
        m_images = std::make_unique<LibraryBoardImages>(m_library);
    m_match.Init(effects);
    // Every board the program makes has its bonus table; the bonuses run
    // their effects on the board's effect layer.
    if (auto* layer = dynamic_cast<GfxLayer*>(effects))
        InstallBonuses(m_match, *layer);
    m_match.AddListener(this);
}

bool GameMatchView::StartLevel(LevelMap& map, const LevelInfo& info, const std::vector<int32_t>& colours,
                               const BoardStats* stats, uint8_t ignored, bool newLevel)
{
    if (!m_initialised)
        Init();
    if (m_match.GetEffects() == nullptr) {
        KLog::print("GameMatch::StartLevel: refused, no effect layer \"%s\"", kEffectLayerName);
        return false;
    }
    // The painter reads the board the driver is about to rebuild.
    LendPainter(false);
    m_painter.reset();
    m_outline.reset();
    // The level's swap controller plays the way the window takes input.
    m_match.SetTouchMode(IsTouchMode());
    const bool ok = m_match.StartLevel(map, info, colours, stats, ignored, newLevel);
    ReplaceGridLayout();
    TakeGridSize();
    if (ok)
        RebuildPictures();
    FitToScreen();
    UpdateScreenOrigin();
    return ok;
}

void GameMatchView::ReplaceGridLayout()
{
    if (m_gridLayout) {
        RemoveChild(m_gridLayout.get());
        m_gridLayout.reset();
    }
    const Grid* grid = m_match.GetBoard().GetGrid();
    if (grid == nullptr)
        return;
    m_gridLayout = std::make_unique<GridLayout>(grid, this);
    m_gridLayout->SetVisible(visible);
    if (m_paused) {
        m_gridLayout->SetDisabled(true);
        m_gridLayout->SetAllowMouse(false);
    }
    AddChild(m_gridLayout.get(), false);
}

void GameMatchView::SetLayoutFit(float scale, float maxWidth, float maxHeight)
{
    m_layoutScale = scale;
    m_maxWidth = maxWidth;
    m_maxHeight = maxHeight;
    SetScaleX(scale);
    SetScaleY(scale);
}

void GameMatchView::TakeGridSize()
{
    if (!m_gridLayout)
        return;
    SetWidth(m_gridLayout->GetWidth());
    SetHeight(m_gridLayout->GetHeight());
}

Opal::RectF GameMatchView::DrawnRect(bool openOnly) const
{
    const MatchBoard& board = m_match.GetBoard();
    const Grid* grid = board.GetGrid();
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    bool any = false;
    for (int r = 0; r < board.GetRows(); ++r) {
        for (int c = 0; c < board.GetColumns(); ++c) {
            if (openOnly && !board.IsOpenCell(c, r, true))
                continue;
            const Opal::RectF cell =
                m_painter ? m_painter->GetCellDrawnRect(c, r) : grid->GetCellOutline(c, r).ComputeBounds();
            left = any ? std::min(left, cell.x) : cell.x;
            top = any ? std::min(top, cell.y) : cell.y;
            right = any ? std::max(right, cell.x + cell.width) : cell.x + cell.width;
            bottom = any ? std::max(bottom, cell.y + cell.height) : cell.y + cell.height;
            any = true;
        }
    }
    if (!any && openOnly)
        return DrawnRect(false);
    return {left, top, right - left, bottom - top};
}

std::optional<float> GameMatchView::ScreenFitScale(float usedHeight)
{
    // Only small and high-density screens grow the board to the space the
    // gameplay layout leaves for it.
    const bool small = IsSmallDevice();
    if (!small && !IsRetinaDisplay())
        return std::nullopt;
    OpalAnimation::DisplayObject* area = FindParentByName(kFitAreaName);
    const OpalAnimation::DisplayObject* screen = FindParentByName(kFitScreenName);
    if (area == nullptr || screen == nullptr || usedHeight <= 0.0f)
        return std::nullopt;
    if (small)
        return std::min(area->GetHeight() / usedHeight * 0.95f, kMaxSmallDeviceScale);
    if ((area->GetHeight() - 80.0f) / usedHeight * 0.95f > kHighDensityScale)
        return kHighDensityScale;
    return 1.0f;
}

void GameMatchView::FitToScreen()
{
    if (m_match.GetBoard().GetGrid() == nullptr)
        return;
    const Opal::RectF whole = DrawnRect(false);
    const Opal::RectF used = DrawnRect(true);
    m_middle = Opal::Vector2(used.x + used.width * 0.5f, used.y + used.height * 0.5f);
    const std::optional<float> screenScale = ScreenFitScale(used.height);
    float scale = screenScale.value_or(m_layoutScale);
    // What is drawn must fit: the open cells.
    if (m_maxWidth > 0.0f && used.width * scale > m_maxWidth)
        scale = m_maxWidth / used.width;
    if (m_maxHeight > 0.0f && used.height * scale > m_maxHeight)
        scale = m_maxHeight / used.height;
    SetScaleX(scale);
    SetScaleY(scale);
    // The parent's box is the whole grid's drawn extent at this scale; the
    // open cells' middle lies at its middle. The board scales about its
    // rotation centre (its own middle unless set), not about its corner.
    const Opal::PointF pivot = GetRotationCenter(false);
    SetX(whole.width * scale * 0.5f - pivot.x - scale * (m_middle.x - pivot.x));
    SetY(whole.height * scale * 0.5f - pivot.y - scale * (m_middle.y - pivot.y));
    if (OpalAnimation::DisplayObject* parent = GetParent()) {
        parent->SetWidth(whole.width * scale);
        parent->SetHeight(whole.height * scale);
        parent->EvaluateLayout(false);
    }
    if (!screenScale)
        return;
    OpalAnimation::DisplayObject* screen = FindParentByName(kFitScreenName);
    ObjectList shadows;
    screen->GetChildrenOfType("ShadowLayer", shadows, true);
    for (OpalAnimation::DisplayObject* shadow : shadows)
        shadow->EvaluateLayout(false);
}

void GameMatchView::RebuildPictures()
{
    if (!m_images)
        m_images = std::make_unique<LibraryBoardImages>(m_library);
    m_outline = std::make_unique<BoardOutline>(m_match.GetBoard());
    m_painter = std::make_unique<BoardPainter>(m_match.GetBoard(), *m_images);
    m_painter->SetOutline(*m_outline);
    BuildArrows();
    m_painter->SetPaths(&m_arrows);
    LendPainter(true);
}

void GameMatchView::LendPainter(bool lend)
{
    if (BoardEffectLayer* fx = m_match.GetEffects())
        fx->SetBrickPainter(lend ? m_painter.get() : nullptr);
}

void GameMatchView::UpdateScreenOrigin()
{
    const Opal::PointF origin = LocalToGlobal(Opal::PointF(0.0f, 0.0f));
    const Opal::PointF unit = LocalToGlobal(Opal::PointF(1.0f, 1.0f));
    m_match.SetScreenMapping({origin.x, origin.y}, {unit.x - origin.x, unit.y - origin.y});
    FollowBoard(origin, unit);
}

void GameMatchView::FollowBoard(Opal::PointF origin, Opal::PointF unit)
{
    // The board's effects run in the board's own pixels: the layer that
    // shows them lies exactly over the board, wherever the layout put it,
    // and so does the layer their bursts above the panels ("GfxTopmost")
    // start on. The distortion layer ("GfxWaves") is left where the layout
    // put it, unscaled over the picture its ripples bend: its effects reach
    // it through GfxLayer::AddRipple, which carries the board's points onto
    // it through the screen.
    auto* layer = dynamic_cast<OpalAnimation::DisplayObject*>(m_match.GetEffects());
    if (layer == nullptr || layer == this)
        return;
    // Runs every update: the layers are listed without the heap.
    std::array<OpalAnimation::DisplayObject*, 2> layers{layer};
    std::size_t count = 1;
    if (auto* board = dynamic_cast<GfxLayer*>(layer))
        if (GfxLayer* topmost = board->FindLayer("GfxTopmost"); topmost != nullptr && topmost != board)
            layers[count++] = topmost;
    for (std::size_t i = 0; i < count; ++i) {
        OpalAnimation::DisplayObject* each = layers[i];
        OpalAnimation::DisplayObject* parent = each->GetParent();
        if (parent == nullptr)
            continue;
        const Opal::PointF at = parent->GlobalToLocal(origin);
        const Opal::PointF one = parent->GlobalToLocal(unit);
        each->SetX(at.x);
        each->SetY(at.y);
        each->SetScaleX(one.x - at.x);
        each->SetScaleY(one.y - at.y);
    }
}

Opal::Vector2 GameMatchView::GetCellPosition(int column, int row)
{
    if (!m_gridLayout)
        return {};
    // Through the widget, so that the board's scale and place count.
    if (column < 0 || row < 0) {
        column = m_match.GetBoard().GetColumns() / 2;
        row = m_match.GetBoard().GetRows() / 2;
    }
    return m_gridLayout->GetCellScreenPosition(column, row);
}

void GameMatchView::Draw(Opal::Graphics* graphics)
{
    if (graphics == nullptr || !m_painter)
        return;
    graphics->BeginBatch();
    graphics->PushState();
    graphics->SetColorizeImages(true);
    Opal::Color white(1.0f, 1.0f, 1.0f, graphics->color.a);
    graphics->SetColor(white);
    if (m_shake.IsActive()) {
        Opal::Transform t;
        const float s = m_shake.GetScale();
        t.MakeScaleAround(s, s, m_middle.x, m_middle.y);
        t.Translate(m_shake.GetOffset().x, m_shake.GetOffset().y);
        graphics->PushTransform(t);
        m_painter->Draw(*graphics);
        graphics->PopTransform();
    } else {
        m_painter->Draw(*graphics);
    }
    graphics->PopState();
    graphics->EndBatch();
}

void GameMatchView::OnUpdate(float dt)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the board view runs on the update thread only");
    if (!visible)
        return;
    UpdateScreenOrigin();
    m_match.Update(dt);
    m_shake.Update(dt);
    UpdateArrows(dt);
}

void GameMatchView::OnBonusFired(int column, int row, int bonusId)
{
    const float strength = BoardShake::StrengthOf(bonusId);
    const MatchBoard& board = m_match.GetBoard();
    if (strength <= 0.0f || !board.IsInside(column, row))
        return;
    const Opal::Vector2 blast = board.GetCellCenter(column, row);
    m_shake.Start(m_middle - blast, strength);
}

void GameMatchView::BuildArrows()
{
    m_arrows.clear();
    m_pending.clear();
    const MatchBoard& board = m_match.GetBoard();
    for (const GameMatch::BoardPath& path : m_match.GetPaths()) {
        if (path.steps.empty())
            continue;
        std::vector<Opal::Vector2> points;
        for (const GameMatch::PathStep& step : path.steps)
            points.push_back(board.GetCellCenter(step.from.column, step.from.row));
        const GridCell last = path.steps.back().to;
        const bool closed = last == path.steps.front().from;
        if (!closed)
            points.push_back(board.GetCellCenter(last.column, last.row));
        m_arrows.emplace_back(points, closed);
        m_pending.push_back(path.pending);
    }
}

void GameMatchView::UpdateArrows(float dt)
{
    const std::vector<GameMatch::BoardPath>& paths = m_match.GetPaths();
    for (size_t i = 0; i < m_arrows.size() && i < paths.size(); ++i) {
        // The arrows jump ahead as the path's bricks take a step.
        if (paths[i].pending < m_pending[i])
            m_arrows[i].Boost();
        m_pending[i] = paths[i].pending;
        m_arrows[i].stopped = paths[i].blocked;
        m_arrows[i].Update(dt);
    }
}

void GameMatchView::SetVisible(bool flag)
{
    DisplayObject::SetVisible(flag);
    m_match.SetVisible(flag);
    if (m_gridLayout)
        m_gridLayout->SetVisible(flag);
}

void GameMatchView::SetMouseVisible(bool flag)
{
    DisplayObject::SetMouseVisible(flag);
    m_match.SetMouseVisible(flag);
}

void GameMatchView::SetPaused(bool hideInput, bool stop)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the board view runs on the update thread only");
    m_paused = hideInput;
    m_match.SetPaused(hideInput, stop);
    if (m_gridLayout) {
        m_gridLayout->SetDisabled(hideInput);
        m_gridLayout->SetAllowMouse(!hideInput);
    }
}
