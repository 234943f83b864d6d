// The level editor's life, modes, keys, buttons, update and board events.

#include "tools/editor/screen/EditorScreen.h"

#include <algorithm>

#include "engine/math/Random.h"
#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "engine/window/KKeyCodes.h"
#include "game/bonusbutton/BonusButton.h"
#include "game/bonuses/BonusNames.h"
#include "game/effects/GfxLayer.h"
#include "game/effects/GfxUtility.h"
#include "game/gridview/GridLayout.h"
#include "game/match/GameMatch.h"
#include "game/matchview/GameMatchObject.h"
#include "game/matchview/GameMatchView.h"
#include "game/profile/ProfileManager.h"
#include "game/screens/AppSwitches.h"
#include "game/screens/LayoutPruning.h"
#include "game/screens/StringCompare.h"
#include "services/gamefront/GameAnalytics.h"
#include "sources/opal/Animation/controls/Checkbox.h"
#include "sources/opal/Animation/controls/CheckboxGroup.h"
#include "sources/opal/Animation/drawables/CustomDrawLayer.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "sources/opal/sound/GameSound.h"
#include "tools/editor/panel/EditorPanel.h"

namespace {

bool Is(const KString& a, const char* b)
{
    return Opal::StringCompare(a, b) == 0;
}

}  // namespace

// The manager is given this screen to report to: hits go in through Register, and OnCombo and
// OnComboEnd come back.
EditorScreen::EditorScreen() : m_combos(std::make_unique<ComboManager>(this)) {}

EditorScreen::~EditorScreen()
{
    if (m_entered && m_view != nullptr)
        m_view->GetMatch().RemoveListener(this);
    // Destroyed while entered: the grid layout leaves the layer that lists it
    // before either goes, and the layer stops calling this screen.
    if (m_gridLayout)
        if (OpalAnimation::DisplayObject* parent = m_gridLayout->GetParent())
            parent->RemoveChild(m_gridLayout.get());
    if (auto* layer = dynamic_cast<OpalAnimation::CustomDrawLayer*>(FindChild("Grid")))
        layer->SetCallback(nullptr);
}

GameMatch* EditorScreen::GetMatch() const
{
    return m_view != nullptr ? &m_view->GetMatch() : nullptr;
}

// ---- entering and leaving

void EditorScreen::FindLayoutParts()
{
    // Collects raw pointers into the loaded layout; OnCleanup drops them before the children are
    // removed. The grid listener is attached after InitAll, so the "rect" choice the panel makes
    // there does not reach OnCheckboxChanged and rebuild a grid before a level is loaded.
    m_panel = dynamic_cast<EditorPanel*>(FindChildOfType(EditorPanel::kTypeName));
    if (m_panel != nullptr && m_panel->GetGridTypeGroup() != nullptr)
        m_panel->GetGridTypeGroup()->SetListener(this);

    m_bonusButtons.clear();
    ObjectList buttons;
    GetChildrenOfType("ButtonBonus", buttons, true);
    for (OpalAnimation::DisplayObject* object : buttons)
        if (auto* button = dynamic_cast<BonusButton*>(object)) {
            button->SetCount(100);
            button->SetDropTarget(this);
            m_bonusButtons.push_back(button);
        }
    m_draggedBonus = 0;
    m_effects = dynamic_cast<GfxLayer*>(FindChild("GfxScreen"));

    m_view = nullptr;
    if (auto* holder = dynamic_cast<GameMatchObject*>(FindChildOfType("GameMatchObject"))) {
        holder->Init();
        m_view = holder->GetBoard();
    }
    if (m_view != nullptr) {
        m_view->GetMatch().AddListener(this);
        // A paused board object is what IsEditMode tests, so the screen starts out in edit mode.
        PauseBoardObject(true);
    }
}

void EditorScreen::OnInit()
{
    m_entered = true;
    // OnCleanup removes all children, so the layout is opened again on the next entry; children
    // that are already there are kept.
    if (GetChildCount() == 0) {
        OpenFile(kLayout);
        LoadLibrary(true);
    }
    // Without blur in the settings the screen keeps what the blur held and
    // drops the blur itself; the editor has no render target of its own.
    ApplyPerformanceSettings(this, KString());
    InitAll();
    FindLayoutParts();
    Play("Setup");
    m_fastUpdate = false;
    // m_endStep follows a test game: 0 while it runs, 1 after it has ended but the board may still
    // be busy, 2 when there is nothing left to do. OnUpdate acts on 0 and 1, so 2 is the idle
    // value before the first game.
    m_endStep = 2;
    m_combos->Reset();
    Opal::OpalAppBase* app = Opal::GetApp();
    const Opal::Properties* settings = app != nullptr ? app->GetSettings() : nullptr;
    // A hand-edited setting could hold anything: no level below 0.
    const int level = std::max(0, settings != nullptr ? int(settings->GetIntegerOr("EditorLevel", 0)) : 0);
    const bool loaded = LoadLevel(level);
    RebuildGrid(!loaded);
    Opal::FadeOutMusic(0.01f);
    GameAnalytics::LogEvent("Editor_Enter");
    KLog::print("Editor: entered on level %d of set '%s'", m_level, Files().GetFolder().c_str());
}

void EditorScreen::OnCleanup()
{
    // The order matters: the board stops reporting first, the level is saved while the map and
    // panel still exist, then the grid parts go, and the layout and its library come last.
    ClearEffects();
    if (m_view != nullptr)
        m_view->GetMatch().RemoveListener(this);
    m_combos->Reset();
    // Only a level that was changed is written: entering and leaving never
    // turns an empty scratch map into a level file.
    if (m_map && IsEdited())
        SaveLevel(m_level);
    else
        StoreEditorLevelSetting(m_level);
    // The layout object is owned here but listed by its parent, so it must leave that list before
    // reset destroys it.
    if (m_gridLayout) {
        if (OpalAnimation::DisplayObject* parent = m_gridLayout->GetParent())
            parent->RemoveChild(m_gridLayout.get());
        m_gridLayout.reset();
    }
    if (auto* layer = dynamic_cast<OpalAnimation::CustomDrawLayer*>(FindChild("Grid")))
        layer->SetCallback(nullptr);
    m_grid.reset();
    m_map.reset();
    m_hasSaved = false;
    m_panel = nullptr;
    m_view = nullptr;
    m_effects = nullptr;
    m_bonusButtons.clear();
    RemoveAllChildren(true);
    ResetLibrary();
    // Test games play the player's levels: the editor leaves no game in
    // progress behind. The editor opens only in developer mode; outside it
    // the profile is never touched.
    if (IsDeveloperMode()) {
        ProfileManager::SetGameSave(nullptr);
        ProfileManager::SetGameLevelFails(0);
        ProfileManager::SetGameLevelContinues(0);
    }
    GameAnalytics::LogEvent("Editor_Exit");
    m_entered = false;
}

// ---- modes

bool EditorScreen::IsEditMode() const
{
    return m_view == nullptr || m_view->IsPaused();
}

void EditorScreen::PauseBoardObject(bool paused)
{
    // The cast selects DisplayObject's one-argument SetPaused, which this screen uses to switch
    // between editing and playing. The board's own two-argument SetPaused serves to hold a running
    // game, during a bonus drag or at its end.
    if (m_view != nullptr)
        static_cast<OpalAnimation::DisplayObject*>(m_view)->SetPaused(paused);
}

void EditorScreen::SwitchToGame()
{
    // Auto play and fast update are switched off both here and in SwitchToEdit, so neither carries
    // over from one mode to the other.
    if (GameMatch* match = GetMatch())
        match->SetAutoPlay(false);
    m_fastUpdate = false;
    SaveLevel(m_level);
    StartTestGame();
    Play("SwitchEditorGame");
    KLog::print("Editor: level %d plays", m_level);
}

void EditorScreen::SwitchToEdit()
{
    m_draggedBonus = 0;
    if (m_view != nullptr) {
        // A drag or a finished game may still hold the board; the hold is released here so that
        // the next test game does not start with it.
        m_view->SetPaused(false, false);
        m_view->GetMatch().SetAutoPlay(false);
    }
    m_fastUpdate = false;
    PauseBoardObject(true);
    Play("SwitchGameEditor");
    ClearEffects();
    KLog::print("Editor: back to editing level %d", m_level);
}

std::vector<int32_t> EditorScreen::TestColours(int bricksCount, int gridType)
{
    static constexpr int32_t kOrder[] = {1, 2, 3, 5, 6, 7, 8, 9};
    // A count of 0 picks the default, 5 colours on grid type 1 and 6 on the others: count 0 on
    // grid type 2 gives 1, 2, 3, 5, 6, 7. A negative count gives an empty list, and a count above
    // 8 is cut to the 8 entries of kOrder.
    const size_t n = bricksCount != 0 ? size_t(std::max(bricksCount, 0)) : (gridType == 1 ? 5u : 6u);
    return std::vector<int32_t>(std::begin(kOrder), std::begin(kOrder) + std::min<size_t>(n, std::size(kOrder)));
}

void EditorScreen::StartTestGame()
{
    if (m_panel == nullptr || m_view == nullptr || !m_map)
        return;
    LevelInfo info = m_panel->GetLevelInfo();
    info.SetParam(LevelParam::Number, m_level);
    CompleteLevelInfo(info);
    m_colours = TestColours(info.GetParam(LevelParam::BricksCount), info.GetParam(LevelParam::GridType));
    // Play works on a copy, so nothing it does to the map reaches the painted one.
    LevelMap copy = *m_map;
    if (!m_view->StartLevel(copy, info, m_colours, nullptr, 0, true))
        KLog::print("Editor: the test game of level %d could not start", m_level);
    PauseBoardObject(false);
    m_endStep = 0;
}

// ---- input

bool EditorScreen::IsShiftHeld() const
{
    if (m_shiftQuery)
        return m_shiftQuery();
    return KSystem::isKeyDown(K_VK_L_SHIFT) || KSystem::isKeyDown(K_VK_R_SHIFT);
}

void EditorScreen::OnButtonClickedByName(const KString& name)
{
    if (Is(name, "Exit")) {
        (void)ReplaceWith("MainMenu");
    } else if (Is(name, "Play")) {
        SwitchToGame();
    } else if (Is(name, "Edit")) {
        SwitchToEdit();
    } else if (Is(name, "Save")) {
        // Shift changes Save on level 0 alone; on other levels it saves as usual.
        if (m_level == 0 && IsShiftHeld())
            ShowInsertWindow();
        else
            SaveCurrentLevel(true);
    } else if (Is(name, "Open")) {
        ShowOpenWindow();
    } else if (Is(name, "New")) {
        NewLevel();
    } else if (Is(name, "LevelNext")) {
        LevelNext();
    } else if (Is(name, "LevelPrev")) {
        LevelPrev();
    } else if (Is(name, "Computer")) {
        if (GameMatch* match = GetMatch()) {
            match->SetAutoPlay(!match->IsAutoPlay());
            KLog::print("Editor: the computer plays: %s", match->IsAutoPlay() ? "on" : "off");
        }
    } else if (Is(name, "FastUpdate")) {
        m_fastUpdate = !m_fastUpdate;
        KLog::print("Editor: fast update %s", m_fastUpdate ? "on" : "off");
    }
}

void EditorScreen::LevelNext()
{
    // Saving comes first so that a swap works with the current edits. With shift held on level 3,
    // levels 3 and 4 trade places and 4 is loaded, so the editor follows the level it was showing;
    // a failed swap stays on 3.
    const int n = m_level;
    SaveCurrentLevel(false);
    if (IsShiftHeld() && !SwapLevels(n, n + 1))
        return;
    (void)LoadLevel(n + 1);
}

void EditorScreen::LevelPrev()
{
    const int n = m_level;
    if (n > 0) {
        SaveCurrentLevel(false);
        if (!IsShiftHeld())
            (void)LoadLevel(n - 1);
        else if (SwapLevels(n, n - 1))
            (void)LoadLevel(n - 1);
        return;
    }
    // Level 0 has nothing before it and wraps to the last entry of the level list, ignoring shift.
    // With an empty list it returns before saving.
    const std::vector<int> levels = Files().ListLevels();
    if (levels.empty())
        return;
    SaveCurrentLevel(false);
    (void)LoadLevel(levels.back());
}

void EditorScreen::StepPanelValue(int d)
{
    if (m_panel == nullptr)
        return;
    const EditorBrush b = m_panel->GetBrush();
    // The brush decides which slider moves: teleport entrance first, then exit, then path. A part
    // whose value is below 1 is passed over.
    if (b.teleportIn >= 1) {
        const int next = m_panel->GetTeleportInValue() + d;
        if (next > kMaxTeleportId)
            m_panel->ShowNotice("Teleport ids end at 20");
        m_panel->SetTeleportInValue(std::min(next, kMaxTeleportId));
    } else if (b.teleportOut >= 1) {
        // Any exit sits between the last id and the first. Up from any exit gives 1; down gives 50
        // - 1 = 49, which the minimum cuts to 20. Down from 1 gives 0, which reads as any exit
        // again, and up from 20 stays at 20.
        if (d > 0 && m_panel->GetTeleportOutValue() == kTeleportAnyExit)
            m_panel->SetTeleportOutValue(1);
        else
            m_panel->SetTeleportOutValue(std::min(m_panel->GetTeleportOutValue() + d, kMaxTeleportId));
    } else if (b.pathIndex > 0) {
        m_panel->SetPathValue(m_panel->GetPathValue() + d);
    }
}

void EditorScreen::ToggleBackground()
{
    OpalAnimation::DisplayObject* green = FindChild("GreenBackground");
    OpalAnimation::DisplayObject* back = FindChild("BackGame");
    if (green == nullptr || back == nullptr)
        return;
    // One flag drives both, so just one of the two is switched on afterwards, even if both were on
    // before.
    const bool wasVisible = green->IsVisibleInTree();
    green->SetVisible(!wasVisible);
    back->SetVisible(wasVisible);
}

void EditorScreen::KeyDown(int keyCode)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the editor runs on the update thread only");
    GameMatch* match = GetMatch();
    switch (keyCode) {
    case K_VK_LEFT:
        // LevelPrev wraps from level 0 to the last level, so the guard makes the left key stop at
        // 0.
        if (m_level > 0)
            LevelPrev();
        break;
    case K_VK_RIGHT:
        LevelNext();
        // If the level is 0 after LevelNext, LevelPrev takes its wrap branch and loads the last
        // listed level.
        if (m_level == 0)
            LevelPrev();
        break;
    case K_VK_RETURN:
        if (IsEditMode())
            SwitchToGame();
        else
            SwitchToEdit();
        break;
    case K_VK_A + 2:  // C
        if (match != nullptr)
            (void)match->ChainRandomBrick();
        break;
    case K_VK_A + 6:  // G
        ToggleBackground();
        break;
    case K_VK_A + 11:  // L
        if (match != nullptr)
            (void)match->ApplyBonus(-1, -1, 12, 0.0f);
        break;
    case K_VK_A + 12:  // M
        if (!Files().GetFolder().empty())
            ShowMoveWindow();
        break;
    case K_VK_A + 16:  // Q
        StepPanelValue(-1);
        break;
    case K_VK_A + 22:  // W
        StepPanelValue(+1);
        break;
    case K_VK_A + 19:  // T
        ShowLabel("gfx_label_spectacular", 500.0f, 400.0f);
        break;
    case K_VK_0 + 1:
        if (m_panel != nullptr)
            m_panel->SelectKeepPreset();
        break;
    case K_VK_0 + 2:
        if (m_panel != nullptr)
            m_panel->SelectEmptyPreset();
        break;
    case K_VK_DEL:
        if (m_level > 0)
            ShowRemoveWindow();
        break;
    default: break;
    }
}

void EditorScreen::OnCheckboxChanged(Opal::Checkbox* checkbox, bool state)
{
    if (!state || checkbox == nullptr)
        return;
    if (Is(checkbox->GetName(), "rect") || Is(checkbox->GetName(), "hex"))
        RebuildGrid(false);
}

void EditorScreen::OnCellDown(int column, int row, int button)
{
    // Cleared on each press, so a stroke after an erase paints again. OnCellDrag continues with
    // this mode and does not look at a button.
    m_eraseMode = false;
    if (button == 1) {
        PaintCell(column, row);
        KLog::print("Editor: cell (%d, %d) painted", column, row);
    } else if (button == -1) {
        EraseCell(column, row);
        m_eraseMode = true;
        KLog::print("Editor: cell (%d, %d) erased", column, row);
    }
}

void EditorScreen::OnCellDrag(int, int, int column, int row)
{
    if (m_eraseMode)
        EraseCell(column, row);
    else
        PaintCell(column, row);
}

// ---- update

void EditorScreen::Update(float dt)
{
    // Scales the time and not the number of updates, so a fast frame is one larger step.
    ScreenWidgetStretch::Update(m_fastUpdate ? dt * kFastFactor : dt);
}

void EditorScreen::OnUpdate(float dt)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the editor runs on the update thread only");
    ScreenWidgetStretch::OnUpdate(dt);
    GameMatch* match = GetMatch();
    if (match != nullptr && !IsEditMode()) {
        // The end is noticed once per game, since the step moves on at once. Goals met on the very
        // last move count as a win, because failed looks at completion and not at the limit.
        if (m_endStep == 0 && (match->IsLevelComplete(false, false) || match->IsLimitReached())) {
            m_endStep = 1;
            const bool failed = !match->IsLevelComplete(false, false);
            m_view->SetPaused(true, false);
            ShowLabel("gfx_label_lastmove", GetWidth() / 2 + 20, GetHeight() / 2 - 20);
            Opal::PlaySound("UI_SFX_TEST", 0.1f);
            Play("GameEditorPing");
            if (IsDeveloperMode())
                ProfileManager::SetGameLevelSeconds(ProfileManager::GetGameLevelSeconds() +
                                                    match->GetStats().GetSeconds());
            if (failed && match->GetLevel() != nullptr)
                GameAnalytics::LogLevelFailed(match->GetStats(), *match->GetLevel());
            KLog::print("Editor: the test game of level %d ended (%s)", m_level, failed ? "limit reached" : "won");
        } else if (m_endStep == 1 && !match->IsBusy(true)) {
            // Reached on a later update, when the board has settled. The branch needs IsEditMode
            // to be false, so the hold set at the end of the game must not show up in IsPaused.
            m_endStep = 2;
            m_view->SetPaused(false, false);
        }
    }
    m_combos->Update(dt);
}

// ---- board events and combos

void EditorScreen::OnSwapMatched(int column, int row, int32_t, int)
{
    // Combo ids on this screen: 0 swap match, 1 match, 2 wrong swap, 3 fired bonus. OnCombo
    // answers 1 and 2 and OnComboEnd answers 3; 0 is registered without a reaction here.
    m_combos->Register(0, column, row);
}

void EditorScreen::OnMatch(int column, int row, int32_t, int)
{
    m_combos->Register(1, column, row);
}

void EditorScreen::OnWrongSwap(int column, int row)
{
    m_combos->Register(2, column, row);
    Sound("BOARD_SWAP_ITEM_WRONG");
}

void EditorScreen::OnBonusFired(int column, int row, int)
{
    m_combos->Register(3, column, row);
}

void EditorScreen::OnBrickLanded()
{
    // Landed bricks can change what lies under a resting mouse, so the preview is refreshed as if
    // it had moved. DragOver returns at once when no bonus is dragged.
    if (Opal::WidgetManager* manager = GetWidgetManager())
        DragOver(KString(), manager->GetLastMouseX(), manager->GetLastMouseY());
    if (m_view != nullptr && m_view->IsVisibleInTree() && !m_fastUpdate)
        Opal::PlaySound("BOARD_BRICK_LANDED", 0.08f);
}

void EditorScreen::OnCellSelected(int, int)
{
    Sound("BOARD_SWAP_ITEM_SELECT");
}

void EditorScreen::OnCombo(int id, int count, int column, int row, int required)
{
    GameMatch* match = GetMatch();
    if (match == nullptr)
        return;
    // A reported wrong-swap combo chains a random brick. The label for matches needs count to
    // equal required exactly, so with required at 3 it shows at a count of 3 and not again at 4.
    if (id == 2) {
        (void)match->ChainRandomBrick();
    } else if (id == 1 && count == required && !match->IsInputLocked()) {
        const Opal::Vector2 at = match->GetCellPosition(column, row);
        ShowLabel(Opal::Rand(2) == 0 ? "gfx_label_master" : "gfx_label_fantastic", at.x, at.y);
    }
}

void EditorScreen::OnComboEnd(int id, int, int column, int row)
{
    static const char* const kLabels[] = {"gfx_label_spectacular", "gfx_label_terrific", "gfx_label_boom",
                                          "gfx_label_fantastic"};
    GameMatch* match = GetMatch();
    if (id == 3 && match != nullptr && !match->IsInputLocked()) {
        const Opal::Vector2 at = match->GetCellPosition(column, row);
        ShowLabel(kLabels[Opal::Rand(4)], at.x, at.y);
    }
}

// ---- bonuses

void EditorScreen::BeginDrag(const KString& name)
{
    // A name that gives id 0 means no drag: the board is not held, and DragOver and DropAt do
    // nothing.
    m_draggedBonus = BonusIdFromName(name.c_str());
    if (m_view != nullptr)
        m_view->SetPaused(m_draggedBonus != 0, false);
    Opal::PlaySound("GAME_BONUS_TAKE", 0.1f);
}

void EditorScreen::DragOver(const KString&, int x, int y)
{
    // The first preview call below, with no bonus and a point of (-1, -1), clears the old preview
    // before the new one is set, as EndDrag does at the end.
    GameMatch* match = GetMatch();
    if (match == nullptr || m_draggedBonus == 0)
        return;
    (void)match->PreviewBonusAtPoint(-1.0f, -1.0f, 0, false);
    (void)match->PreviewBonusAtPoint(float(x), float(y), m_draggedBonus, true);
}

bool EditorScreen::DropAt(const KString&, int x, int y)
{
    GameMatch* match = GetMatch();
    // Reports whether the bonus took effect. The id stays set here; EndDrag clears it and releases
    // the board.
    return match != nullptr && m_draggedBonus != 0 && match->ApplyBonusAtPoint(float(x), float(y), m_draggedBonus);
}

void EditorScreen::EndDrag(const KString&)
{
    if (GameMatch* match = GetMatch())
        (void)match->PreviewBonusAtPoint(-1.0f, -1.0f, 0, false);
    m_draggedBonus = 0;
    if (m_view != nullptr)
        m_view->SetPaused(false, false);
}

void EditorScreen::PutBack(const KString& name)
{
    EndDrag(name);
    Opal::PlaySound("GAME_BONUS_PUT", 0.1f);
}

void EditorScreen::OnNoBonusLeft(const KString& name)
{
    // The editor never runs out: a finished stock is refilled for nothing.
    for (BonusButton* button : m_bonusButtons) {
        if (!Is(button->GetName(), name.c_str()))
            continue;
        button->SetCount(3);
        // The flash is centred across the button, with y 10 less than its middle: a corner at
        // (100, 200) and a size of 80 by 60 give (140, 220).
        const Opal::PointF corner = button->LocalToGlobal(Opal::PointF(0.0f, 0.0f));
        if (m_effects != nullptr)
            m_effects->AddGfx(std::make_unique<GfxPyroSystem>("coin_flash", corner.x + button->GetWidth() / 2,
                                                              corner.y + button->GetHeight() / 2 - 10));
        Opal::PlaySound("GAME_BONUS_BOUGHT", 0.1f);
        return;
    }
}

void EditorScreen::OnBonusLocked(const KString&) {}

// ---- helpers

void EditorScreen::Play(const char* listName)
{
    (void)PlayMutatorList(this, listName, false, false);
}

void EditorScreen::Sound(const char* name, float interval)
{
    Opal::Library* library = GetScreenLibrary();
    // A negative id, as from a missing library, plays nothing.
    const int id = library != nullptr ? library->GetSample(name) : -1;
    if (id >= 0)
        Opal::PlaySoundById(id, interval);
}

void EditorScreen::ShowLabel(const char* label, float x, float y)
{
    Opal::Library* library = GetScreenLibrary();
    if (m_effects == nullptr || library == nullptr)
        return;
    m_effects->AddGfx(m_effects->GetFactory().Object(*library, label, "GfxShowLabel", Opal::Vector2(x, y)));
}

void EditorScreen::ClearEffects()
{
    // OnCleanup calls this before it nulls m_effects, so the layer is still emptied on the way
    // out.
    if (m_effects != nullptr)
        m_effects->ClearAllLayers(true);
}
