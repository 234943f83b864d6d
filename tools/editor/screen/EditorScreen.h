#pragma once

// The level editor, registered as the screen "Editor" and reached from the
// main menu's "Editor" button in developer mode. Its layout
// ("screens/editor/layout") holds the settings panel ("EditorPanel"), the
// board ("GameMatchObject") with its effect layer "GfxBoard", the
// custom-draw layer "Grid" on which the editor grid is painted, the effects
// layer "GfxScreen", the bonus buttons, the level labels ("LevelNumber",
// "LevelInfo") and the buttons the screen compares. All but the effects
// layer lie inside the blur "BlurShader" that the level dialogs (WindowBase)
// switch on behind them when the graphics level allows.
//
// Edit mode (the board's display object paused): the developer paints the
// panel's brush on a 13 x 10 grid of its own (left button), erases (right
// button) and manages the numbered level files of the editor's level set.
// Game mode: "Play" (or Enter) saves the level and starts it on the real
// board, with bonuses, combos and end detection; "Edit" returns.
//
// The level files go through EditorLevelFiles (one root rule, renames that
// never replace, renumberings that undo themselves). Leaving saves the level
// when it was edited, and touches the player's profile only in developer
// mode. Update thread only; nothing is locked.

#include <functional>
#include <memory>
#include <vector>

#include "game/bonusbutton/BonusDropTarget.h"
#include "game/grid/GridListener.h"
#include "game/level/LevelInfo.h"
#include "game/level/LevelMap.h"
#include "game/match/ComboManager.h"
#include "game/match/GameMatchListener.h"
#include "game/screens/ScreenWidgetStretch.h"
#include "tools/editor/files/EditorLevelFiles.h"

class BonusButton;
class EditorPanel;
class GameMatch;
class GameMatchView;
class GfxLayer;
class Grid;
class GridLayout;
class WindowController;

namespace Opal {
class Graphics;
}

class EditorScreen : public ScreenWidgetStretch,
                     public GridListener,
                     public BonusDropTarget,
                     public GameMatchListener,
                     public ComboListener {
public:
    static constexpr const char* kName = "Editor";
    static constexpr const char* kLayout = "screens/editor/layout";
    static constexpr int kColumns = 13;
    static constexpr int kRows = 10;
    // The board runs this much faster with fast update on.
    static constexpr float kFastFactor = 20.0f;

    EditorScreen();
    ~EditorScreen() override;

    // --- entering and leaving
    void OnInit() override;
    void OnCleanup() override;

    // --- input and update
    void Update(float dt) override;
    void OnUpdate(float dt) override;
    void KeyDown(int keyCode) override;
    void OnButtonClickedByName(const KString& name) override;
    void OnCheckboxChanged(Opal::Checkbox* checkbox, bool state) override;

    // --- modes
    bool IsEditMode() const;
    void SwitchToGame();
    void SwitchToEdit();
    void StartTestGame();

    // --- the grid and painting
    void RebuildGrid(bool reset);
    void PaintCell(int column, int row);
    void EraseCell(int column, int row);
    void DrawOverlay(Opal::Graphics* graphics);

    // --- level files
    [[nodiscard]] bool LoadLevel(int level);
    void SaveLevel(int level);
    void SaveCurrentLevel(bool ask);
    void NewLevel();
    void ShowOpenWindow();
    void ShowInsertWindow();
    void ShowMoveWindow();
    void ShowRemoveWindow();
    [[nodiscard]] bool SwapLevels(int a, int b);
    void UpdateLevelLabels();
    void CompleteLevelInfo(LevelInfo& info) const;
    // The level set the editor works in (checked; "" is the main set).
    EditorLevelFiles Files() const;

    // --- GridListener
    void OnCellDown(int column, int row, int button) override;
    void OnCellDrag(int fromColumn, int fromRow, int column, int row) override;

    // --- BonusDropTarget
    void BeginDrag(const KString& name) override;
    void DragOver(const KString& name, int x, int y) override;
    bool DropAt(const KString& name, int x, int y) override;
    void EndDrag(const KString& name) override;
    void PutBack(const KString& name) override;
    void OnNoBonusLeft(const KString& name) override;
    void OnBonusLocked(const KString& name) override;

    // --- GameMatchListener
    void OnSwapMatched(int column, int row, int32_t kind, int cellsMatched) override;
    void OnBonusFired(int column, int row, int bonusId) override;
    void OnMatch(int column, int row, int32_t kind, int size) override;
    void OnWrongSwap(int column, int row) override;
    void OnBrickLanded() override;
    void OnCellSelected(int column, int row) override;

    // --- ComboListener
    void OnCombo(int id, int count, int column, int row, int required) override;
    void OnComboEnd(int id, int count, int column, int row) override;

    // --- state, for tests
    int GetLevelNumber() const { return m_level; }
    const LevelMap* GetMap() const { return m_map.get(); }
    EditorPanel* GetPanel() const { return m_panel; }
    GameMatch* GetMatch() const;
    GameMatchView* GetBoardView() const { return m_view; }
    const Grid* GetGrid() const { return m_grid.get(); }
    GridLayout* GetGridLayout() const { return m_gridLayout.get(); }
    int GetEndStep() const { return m_endStep; }
    bool IsFastUpdate() const { return m_fastUpdate; }
    const std::vector<int32_t>& GetColours() const { return m_colours; }
    // Replaces the shift-key query (tests); null restores the keyboard's.
    void SetShiftQuery(std::function<bool()> query) { m_shiftQuery = std::move(query); }
    // The grid edge to paint walls on; by default the one under the pointer.
    void SetEdgeQuery(std::function<int()> query) { m_edgeQuery = std::move(query); }
    // The colours a test game of a level with that brick count gets.
    static std::vector<int32_t> TestColours(int bricksCount, int gridType);

private:
    void FindLayoutParts();
    bool IsShiftHeld() const;
    int EdgeUnderPointer() const;
    void Play(const char* listName);
    void Sound(const char* name, float interval = 0.1f);
    void ShowLabel(const char* label, float x, float y);
    void ClearEffects();
    void PauseBoardObject(bool paused);
    void LevelNext();
    void LevelPrev();
    void StepPanelValue(int d);
    void ToggleBackground();
    // Whether the map or the panel's settings differ from the last load or save.
    bool IsEdited() const;
    void RememberSaved();
    void StoreEditorLevelSetting(int level);
    void ShiftAndSave(int after);

    EditorPanel* m_panel = nullptr;  // not owned
    std::unique_ptr<Grid> m_grid;
    std::unique_ptr<GridLayout> m_gridLayout;
    std::unique_ptr<LevelMap> m_map;
    std::vector<int32_t> m_colours;
    bool m_eraseMode = false;
    GameMatchView* m_view = nullptr;  // not owned
    int m_draggedBonus = 0;
    GfxLayer* m_effects = nullptr;  // not owned
    bool m_fastUpdate = false;
    int m_level = 0;
    std::unique_ptr<ComboManager> m_combos;
    int m_endStep = 2;
    std::vector<BonusButton*> m_bonusButtons;  // not owned
    bool m_entered = false;
    // What the files hold for the level shown (after its load or save).
    LevelMap m_savedMap;
    LevelInfo m_savedInfo;
    bool m_hasSaved = false;
    std::function<bool()> m_shiftQuery;
    std::function<int()> m_edgeQuery;
};
