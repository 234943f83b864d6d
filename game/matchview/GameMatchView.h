#pragma once

// The display side of one level's board: the child named "GameMatch" of the
// layout's board object (GameMatchObject). It owns the level driver
// (GameMatch, logic only) and shows it: it draws the board's shadow band
// and every drawing pass through BoardPainter, runs the driver once per
// logic step, keeps the grid layout widget over the grid and forwards its
// cell events to the driver, and passes visibility, input and pausing on.
//
// The board's effects go to the display object named "GfxBoard" below the
// nearest "ScreenWidget" ancestor, which must be an effect layer: a screen
// without one cannot start levels (StartLevel refuses with a log line).
// Effects work in the board's pixels, so that layer is kept over the board
// (same place and scale on the screen) at every start and update. When it
// is the game's GfxLayer, Init installs the bonus table through it.
// Update thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "game/board/PathArrows.h"
#include "game/boardview/BoardPainter.h"
#include "game/boardview/LibraryBoardImages.h"
#include "game/grid/GridListener.h"
#include "game/match/GameMatchListener.h"
#include "game/matchview/BoardShake.h"
#include "game/match/GameMatch.h"
#include "game/outline/BoardOutline.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/graphics/Graphics.h"

class BoardEffectLayer;
class GridLayout;
class LevelMap;

class GameMatchView : public OpalAnimation::DisplayObject, public GridListener, public GameMatchListener {
public:
    static constexpr const char* kName = "GameMatch";
    static constexpr const char* kEffectLayerName = "GfxBoard";
    // Ancestors that bound the board on small and high-density screens.
    static constexpr const char* kFitAreaName = "GameRTT";
    static constexpr const char* kFitScreenName = "_screen";
    static constexpr float kMaxSmallDeviceScale = 1.5f;
    static constexpr float kHighDensityScale = 1.1f;

    GameMatchView();
    ~GameMatchView() override;
    GameMatchView(const GameMatchView&) = delete;

    // Borrowed; where the board's pictures come from.
    void SetLibrary(Opal::ImageLibrary* library);
    // Once: finds the effect layer and initialises the driver. Later calls
    // do nothing.
    void Init() override;
    // How the layout shows the board: at `scale`, or smaller where the
    // board's drawn extent would cover more than maxWidth x maxHeight of the
    // parent (0 or less: no bound in that direction). Takes the scale at
    // once; each level start fits the board again (FitToScreen).
    void SetLayoutFit(float scale, float maxWidth, float maxHeight);
    // Starts a level on the driver, then lays the grid widget over the new
    // grid, takes the grid's size, builds the outline and the painter, and
    // fits the board to the screen (FitToScreen), which gives the parent
    // the board's drawn size and re-evaluates the parent's layout.
    [[nodiscard]] bool StartLevel(LevelMap& map, const LevelInfo& info, const std::vector<int32_t>& colours,
                                  const BoardStats* stats, uint8_t ignored, bool newLevel);

    // One batch: colourising on, white with the current alpha, the shadow
    // band and hole fill, then the board's passes; while the board shakes,
    // through its lean and shrink about the board's middle.
    void Draw(Opal::Graphics* graphics) override;
    // The driver's logic step while shown.
    void OnUpdate(float dt) override;
    // Hiding also hides the grid widget and the driver.
    void SetVisible(bool flag) override;
    // Turning input back on lets the next step resolve the board.
    void SetMouseVisible(bool flag) override;
    // Hide input disables the grid widget and takes it out of pointer
    // searches; stop freezes the board clock.
    void SetPaused(bool hideInput, bool stop);

    GameMatch& GetMatch() { return m_match; }
    const GameMatch& GetMatch() const { return m_match; }
    GridLayout* GetGridLayout() const { return m_gridLayout.get(); }
    // The effect layer while it lives.
    BoardEffectLayer* GetEffectLayer() const { return m_match.GetEffects(); }
    BoardPainter* GetPainter() const { return m_painter.get(); }
    // The cell's centre on the screen; a negative column or row is the
    // centre cell.
    Opal::Vector2 GetCellPosition(int column, int row);

    // --- GridListener: the grid widget's cell events go to the driver.
    void OnCellEnter(int column, int row) override { m_match.OnCellEnter(column, row); }
    void OnCellLeave(int column, int row) override { m_match.OnCellLeave(column, row); }
    void OnCellLeavePressed(int column, int row) override { m_match.OnCellLeavePressed(column, row); }
    void OnCellDown(int column, int row, int /*clickCode*/) override { m_match.OnCellDown(column, row); }
    void OnCellDrag(int fromColumn, int fromRow, int toColumn, int toRow) override
    {
        m_match.OnCellDrag(fromColumn, fromRow, toColumn, toRow);
    }
    void OnCellUp(int column, int row) override { m_match.OnCellUp(column, row); }

    // --- GameMatchListener: the big bombs shake the board.
    void OnBonusFired(int column, int row, int bonusId) override;
    const BoardShake& GetShake() const { return m_shake; }

private:
    // The display object's own pause is not the board's: through the view
    // only the board's pause above is called.
    using OpalAnimation::DisplayObject::SetPaused;
    BoardEffectLayer* FindEffectLayer();
    void ReplaceGridLayout();
    void TakeGridSize();
    // Scales and places the board in its parent and gives the parent its
    // size: the drawn extent of the whole grid (every cell's tile pictures,
    // BoardPainter::GetCellDrawnRect) at the board's scale, the open cells'
    // drawn extent centred in it. A layout then centres the parent by its
    // size and sees exactly what is drawn. The scale is the layout's
    // (SetLayoutFit); on a small or high-density screen the board is instead
    // scaled to the height of its "GameRTT" ancestor (at most 1.5 on a small
    // device, 1.1 otherwise) and the screen's shadow layers are laid out
    // again; either way made smaller where the open cells' drawn extent
    // would pass the layout's bounds.
    void FitToScreen();
    // The scale on a small or high-density screen, or none elsewhere or
    // without the ancestors that bound the board.
    std::optional<float> ScreenFitScale(float usedHeight);
    // The drawn extent of the open cells (openOnly; the whole grid when none
    // is open) or of every cell, in board pixels; the grid's cells alone
    // before the board has its painter.
    Opal::RectF DrawnRect(bool openOnly) const;
    void RebuildPictures();
    // Lends the painter to the effect layer (for the bricks effects hold), or
    // takes it back.
    void LendPainter(bool lend);
    // Tells the driver where the board lies on the screen and moves the
    // board's effect layer over the board.
    void UpdateScreenOrigin();
    void FollowBoard(Opal::PointF origin, Opal::PointF unit);
    // One set of arrows per conveyor path, boosted as the path moves and
    // stopped while it is blocked.
    void BuildArrows();
    void UpdateArrows(float dt);

    GameMatch m_match;
    std::unique_ptr<GridLayout> m_gridLayout;
    std::unique_ptr<LibraryBoardImages> m_images;
    std::unique_ptr<BoardOutline> m_outline;
    std::unique_ptr<BoardPainter> m_painter;
    std::vector<PathArrows> m_arrows;
    std::vector<int> m_pending;
    BoardShake m_shake;
    Opal::ImageLibrary* m_library = nullptr;
    // The layout's scale and bounds (SetLayoutFit).
    float m_layoutScale = 1.0f;
    float m_maxWidth = 0.0f;
    float m_maxHeight = 0.0f;
    // The middle of the open cells' drawn extent, in board pixels: what the
    // shake leans about and towards.
    Opal::Vector2 m_middle;
    bool m_initialised = false;
    bool m_paused = false;
};
