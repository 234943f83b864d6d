#pragma once

// The screen on which one level is played, registered as "Gameplay": the
// level screen of game/screens/LevelScreen.h, which whoever changes to it
// hands the level number; it reads the number on entry. Its layout
// ("screens/gameplay/layout", "layout_small" on small devices) holds
// the board ("GameMatchObject"), the board's effect layers, the top panel,
// the bonus panel ("BonusPanel" with its "ButtonBonus" buttons), the screen
// effect layer "GfxScreen" and the "Exit" button.
//
// A level starts from its level file, or resumes from the game in progress
// the profile keeps ("gameSave"), checked in full first (StoredGame.h); a
// stored game that fails is logged, left in the profile, and the level
// starts afresh. A level whose file is missing or refused by the reader
// shows no board and no top panel: at the first tick the window "WindowLevelDamaged" (or,
// when the layout lacks it, the program's message box) tells the player,
// and its closing goes back to the main menu. Leaving the screen after at least one move stores the game
// in progress; leaving after a win, a final failure or through the screen's
// own exits discards it.
//
// Per update the screen watches for the level's end (LevelOutcome.h): six
// quiet updates after the level is complete or its limit reached it pays a
// win (coins earned on the board, a star, the next level) and opens
// "WindowCompleted", or opens the failure window: "WindowFailedBonus" with
// a paid continue while the player can pay (or the store sells coins),
// else the final "WindowFailed", which costs a heart while the store is
// active. The bonus panel's drags, purchases and advice, the combo labels
// and the board's sounds are here too.
//
// Teardown: leaving clears every effect layer of the screen before
// anything else (effects call back into the board and the panel as they
// die), then the board's listeners, then the children; the destructor does
// the same for a screen destroyed while entered.
//
// Update thread only (the thread that updates the widgets).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "game/bonusbutton/BonusDropTarget.h"
#include "game/gameplay/LevelOutcome.h"
#include "game/match/ComboManager.h"
#include "game/match/GameMatchListener.h"
#include "game/screens/LevelScreen.h"
#include "game/screens/ScreenWidgetStretch.h"

class BonusPanelButtons;
class GameMatch;
class GameMatchView;
class GfxLayer;
struct SavedGame;

class GameplayScreen : public ScreenWidgetStretch,
                       public GameMatchListener,
                       public ComboListener,
                       public BonusDropTarget,
                       public LevelScreen {
public:
    static constexpr const char* kLayout = "screens/gameplay/layout";
    static constexpr const char* kSmallLayout = "screens/gameplay/layout_small";
    // The start window opens at this tick of a fresh level, hints at 50.
    static constexpr int kStartWindowTick = 60;
    static constexpr int kHintTick = 50;
    // After a replay neither runs again.
    static constexpr int kReplayTick = 100;
    // Where the count goes when a hint window closes: the next hint is
    // looked for 30 ticks later.
    static constexpr int kHintClosedTick = 20;
    // The window that tells the player a level cannot start.
    static constexpr const char* kLevelRefusedDialog = "WindowLevelDamaged";

    GameplayScreen();
    ~GameplayScreen() override;

    // --- entering and leaving
    void OnInit() override;
    void OnCleanup() override;

    // --- per update
    void OnUpdate(float dt) override;
    void Tick() override;
    void MouseDown(int x, int y) override;
    using ScreenWidgetStretch::MouseDown;
    void OnButtonClickedByName(const KString& name) override;

    // --- a level
    // Starts the level of the level number: the stored game unless
    // restarting, else its file (a replay keeps the colours).
    void Start(bool restart);
    // Resumes the game in progress; false, touching nothing, when there is
    // none or it does not check out.
    [[nodiscard]] bool ResumeStoredGame();
    void StoreGameInProgress();
    // Plays "Leave" and changes to the main menu at the next update.
    void LeaveToMainMenu();
    // The number of the level on this screen, taken on entry from the one
    // handed since the last entry (without one, the level Play would start).
    int GetLevelNumber() const { return m_level; }
    void SetLevelNumber(int level) override { m_handedLevel = level; }
    // The profile's next level +1, and its version 0.
    static void AdvanceLevel();
    // The town the town screen opens on after a win.
    static void SelectTownAfterLevel();
    // What a win of `level` writes to the profile: the board's coins and a
    // star, the next level (in developer mode, with the level switch, the
    // editor's next level instead), the level's failures, continues and
    // seconds cleared; logged. Win calls it, and so may a test that plays
    // the level without the screen.
    static void RecordWin(int level, int coins);

    // --- bonuses
    void GiveBonusWithFly(const KString& bonusName, int amount);
    void ShowCoinsBought();
    void ShowBonusPanelHints();
    void OfferBonusAdvice();
    void OpenBonusAdvice(const KString& bonusName, bool buy);
    // Which bonus the advice after repeated failures offers, and whether to
    // buy it; an empty name offers nothing.
    static KString ChooseBonusAdvice(int levelFails, int coins, bool storeActive, bool& buy);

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
    void OnMatchCollapsed(int column, int row, int32_t kind, int size, bool bySwap) override;
    void OnBrickLanded() override;
    void OnCellSelected(int column, int row) override;

    // --- ComboListener
    void OnCombo(int id, int count, int column, int row, int required) override;
    void OnComboEnd(int id, int count, int column, int row) override;

    // --- state, for the application and tests
    GameMatchView* GetBoardView() const { return m_view; }
    GameMatch* GetMatch() const;
    const LevelOutcome& GetOutcome() const { return m_outcome; }
    bool IsResumed() const { return m_resumed; }
    // The level's file was missing or refused: no board, back to the menu.
    bool IsLevelRefused() const { return m_levelRefused; }
    // What the message box says when the layout has no window for it.
    static KString LevelRefusedText(int level);
    bool WillDiscardOnLeave() const { return m_discardOnLeave; }
    int GetDraggedBonus() const { return m_draggedBonus; }
    BonusPanelButtons* GetBonusPanel() const { return m_panel.get(); }
    ComboManager& GetComboManager() { return *m_combos; }
    // Whether a hint window is open; the level's end waits for it to close.
    void SetHintQuery(std::function<bool()> query) { m_hintShowing = std::move(query); }

private:
    void LoadLayout();
    void FindLayoutParts();
    void TearDown();
    void LeaveTo(const char* screenName);
    void StartFromFile(bool restart);
    // Tells the player the level cannot start, then leaves for the menu.
    void ShowLevelRefused();
    void ApplyAssists();
    // The developer's unattended run: the computer plays.
    void StartComputerPlayer();
    void PauseBoard(bool hideInput, bool stop);
    void ResumeBoard();
    // Plays a list of the screen's library on the screen.
    void Play(const char* listName);
    // Appends a wait for the screen's running mutators and then the step.
    void AfterScreenMutators(std::function<void()> step);
    // The note that `needed` coins are missing (needed against owned).
    bool OpenNoCoins(int needed, std::function<void(const KString&)> onClosed);
    // A first-time hint through the hint windows; `then` runs when it has
    // closed (or at once when it cannot show).
    void ShowHint(const char* dialog, int id, std::function<void(const KString&)> then = nullptr);
    bool IsHintShowing() const;
    void ShowStartHints();
    void Sound(const char* name, float interval = 0.1f);

    // The level's end.
    void SettleOutcome(LevelEnd end);
    // Notes the level's completion in the log and counts the finale's time.
    void TimeFinale(bool complete, float dt);
    void Win();
    void Fail();
    void OnFailureClosed(const KString& result);
    void Replay();
    void Continue();
    void OnExit();

    // Bonus purchases.
    void OnBonusStoreClosing(const KString& bonusName, const KString& result);
    void OnBonusStoreClosed(const KString& bonusName, const KString& result);
    void OnAdviceClosed(const KString& bonusName, bool buy, const KString& result);
    // The praise label's name is one of the names made once below: a praise
    // comes with a combo, in the middle of play.
    void ShowPraise(const KString& label, int column, int row);
    // A copy of each praise label ready in the screen layer's clone pool
    // (at a level's start), so that the first praise of play takes no copy
    // from the heap.
    void ReadyPraise();

    int m_level = 1;
    std::optional<int> m_handedLevel;
    GameMatchView* m_view = nullptr;
    bool m_resumed = false;
    bool m_discardOnLeave = false;
    std::unique_ptr<BonusPanelButtons> m_panel;
    // Sample ids by the name literals the screen plays, looked up once per
    // screen (a missing one is logged once).
    std::map<const char*, int> m_sampleIds;
    int m_draggedBonus = 0;
    GfxLayer* m_effects = nullptr;
    std::unique_ptr<ComboManager> m_combos;
    LevelOutcome m_outcome;
    bool m_entered = false;
    KString m_leaveTo;
    // Whether the level counted a move at the last update (the log notes the
    // first).
    bool m_moved = false;
    // Game time since the level was complete, while it is (the log gives
    // the finale's length with the win).
    std::optional<float> m_finaleSeconds;
    bool m_levelRefused = false;
    bool m_refusalShown = false;
    std::function<bool()> m_hintShowing;
};
